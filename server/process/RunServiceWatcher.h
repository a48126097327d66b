#pragma once
#include "ServiceInstaller.h"

#include <QStringList>

// The Server's service mode ("-SERVICE"); arguments with the program file
// first (the program that runs is always this program's own file). With
// "-INSTALL" or "-UNINSTALL" it installs or removes the service, telling the
// outcome unless "-SILENT", and returns; otherwise it watches a Server
// process until SIGTERM or SIGINT stops it. Returns the exit code. A
// QCoreApplication must exist.
int RunServiceWatcher(const QStringList &arguments,
                      const TServiceInstaller &installer = TServiceInstaller::ForThisUser());
