// A Server core that ends its own process at a chosen journal commit, as a
// kill placed there would: the kill tests' hook, built with the tests only.
//   killing-server DATABASE after|before N
// after: the process ends right after the Nth journal row is committed (its
// mark not yet written); before: right before the Nth commit (the row
// inserted, not committed). N 0: it runs until it is terminated.
#include "AppState.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "ServerCore.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

constexpr int EndedAtCommit = 3;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Server"));
    if (argc != 4)
        return 2;
    const bool afterCommit = QString::fromLocal8Bit(argv[2]) == QLatin1String("after");
    const int endAt = QString::fromLocal8Bit(argv[3]).toInt();
    PrepareEmbeddedFirebird();
    AppIndex = ServerAppIndex;
    TDM dm;
    FBConnectParams params;
    params.path = QString::fromLocal8Bit(argv[1]);
    params.user = QStringLiteral("SYSDBA");
    dm.Connect(params);
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1; // hosted: no start and end rows
    TServerCore core(dm, line);
    core.SetStatusSink([](const QString &text) {
        if (!text.isEmpty())
            qInfo("killing-server: %s", qPrintable(text));
    });
    int commits = 0;
    const auto count = [&commits, endAt] {
        if (++commits == endAt)
            _exit(EndedAtCommit);
    };
    if (afterCommit) {
        core.Recorder().SetRecordTimeHook([count](qint64) { count(); });
    } else {
        auto mark = dm.BeforeJournalCommit;
        dm.BeforeJournalCommit = [mark, count](const TJournalEvent &row, const QDateTime &moment) {
            mark(row, moment);
            count();
        };
    }
    core.Start();
    return app.exec();
}
