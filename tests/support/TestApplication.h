#pragma once
// The application object of a test program. The test main makes it before the
// first case: a QCoreApplication, or for the GUI tests (gardix_add_test's GUI
// option) a QApplication on the offscreen platform, unless QT_QPA_PLATFORM
// names another one.
#include <QStringList>

// Makes this process the program started with these arguments: the test's
// application gives way to a new one whose command line is the program's name
// followed by the arguments, as a start-up reads it. Only in a process that
// ends with the case (a death test's statement): what the old application
// held is gone.
void StartAsProgram(const QString &program, const QStringList &arguments);
