// A stand-in for a Server process in the process tests: it reports to the
// parent named by -s the way a polling Server does (its start moment each
// cycle, its line speeds and a status text at start) and ends on SIGTERM.
// Words: IGNORE_TERM (SIGTERM is ignored), EXIT_AT_ONCE (ends with code 3),
// SILENT_CHILD (sends no reports). With -SERVICE it is the service watcher
// of itself, as the Server is. When GARDIX_FAKE_END_MARKS names a folder, a
// request to end leaves a file named by the process id there.
#include "AppState.h"
#include "ParentLink.h"
#include "ParentReports.h"
#include "RunServiceWatcher.h"
#include "ServerCommandLine.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("EXIT_AT_ONCE")))
        return 3;
    if (arguments.contains(QStringLiteral("-SERVICE")))
        return RunServiceWatcher(app.arguments());
    AppStartMoment = QDateTime::currentDateTime();
    TTerminationSignals termination([] {
        if (const QString marks = qEnvironmentVariable("GARDIX_FAKE_END_MARKS"); !marks.isEmpty()) {
            QFile mark(QDir(marks).filePath(QString::number(QCoreApplication::applicationPid())));
            mark.open(QIODevice::WriteOnly);
        }
        QCoreApplication::quit();
    });
    if (arguments.contains(QStringLiteral("IGNORE_TERM")))
        std::signal(SIGTERM, SIG_IGN);

    const TServerCommandLine line = ParseServerCommandLine(arguments);
    TParentLink link(line.hostWindow.value_or(0));
    link.WatchParent(200);
    QTimer cycle;
    if (link.IsHosted() && !arguments.contains(QStringLiteral("SILENT_CHILD"))) {
        link.SendStatus(QStringLiteral("Контроллер %1 на порту %2").arg(line.controllerTag).arg(line.comPort));
        link.SendToParent(115200, ReportSerialSpeed);
        link.SendToParent(9600, ReportNetSpeed);
        QObject::connect(&cycle, &QTimer::timeout, &link, [&link] { link.SendToParent(8, ReportStartMoment); });
        cycle.start(100);
    }
    return app.exec();
}
