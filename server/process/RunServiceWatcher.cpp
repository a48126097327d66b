/*
 * Runs one of two jobs by the switches: installing or removing the service and returning at once,
 * or watching a Server process inside the event loop until a signal ends it.
 */
#include "RunServiceWatcher.h"

#include "ServiceWatcher.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Installs or removes the service; the outcome is told unless -SILENT.
int installOrRemove(const QStringList &arguments, bool remove, const TServiceInstaller &installer)
{
    QString error;
    const TServiceSite site = TServiceSite::OfThisProcess(TServiceSite::DatabaseOf(arguments));
    // The arguments go along whole; remove only selects the text printed below. An error is
    // printed even with -SILENT.
    if (!RunAsService(arguments, site, &error, installer)) {
        QTextStream(stderr) << "Server: " << error << '\n';
        return 1;
    }
    if (!HasServiceSwitch(arguments, QStringLiteral("SILENT")))
        QTextStream(stdout) << (remove ? QStringLiteral("Сервер в качестве службы успешно удален.")
                                       : QStringLiteral("Сервер в качестве службы успешно установлен."))
                            << '\n';
    return 0;
}

} // namespace

int RunServiceWatcher(const QStringList &arguments, const TServiceInstaller &installer)
{
    const QStringList own = arguments.mid(1);
    const bool remove = HasServiceSwitch(own, QStringLiteral("UNINSTALL"));
    if (remove || HasServiceSwitch(own, QStringLiteral("INSTALL")))
        return installOrRemove(own, remove, installer);

    // The watched process runs this very program file.
    TServiceWatcher watcher(QCoreApplication::applicationFilePath(), TServiceWatcher::WatchedArguments(own));
    // Set up before Start, so a signal during the start is handled too. Being declared after the
    // watcher, it is destroyed first, while the watcher its handler refers to still exists.
    TTerminationSignals stop([&watcher] {
        watcher.Stop();
        QCoreApplication::quit();
    });
    watcher.Start();
    return QCoreApplication::exec();
}
