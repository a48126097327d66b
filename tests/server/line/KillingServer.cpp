// A Server core that ends its own process at a chosen journal commit, as a
// kill placed there would: the kill tests' hook, built with the tests only.
//   killing-server DATABASE after|before|asked N
// after: the process ends right after the Nth journal row is committed (its
// mark not yet written); before: right before the Nth commit (the row
// inserted, not committed), its day number, milliseconds and event on the
// standard output; asked: as before, once the panel has answered
// the request for its next record that goes out beside that commit (the
// panel has moved past the uncommitted record). N 0: it runs until it is
// terminated. The panel is always asked for its next record beside a
// commit, the road on which a record can be ahead of its row.
#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int EndedAtCommit = 3;
constexpr int NeverAsked = 4;
constexpr int AskedWaitMs = 10000;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Server"));
    if (argc != 4)
        return 2;
    const QString endedAt = QString::fromLocal8Bit(argv[2]);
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
    core.Cycle().SetAskAhead(TPollCycle::TAskAhead::Always);
    std::atomic<bool> asked = false;
    if (endedAt == QLatin1String("after")) {
        core.Recorder().SetRecordTimeHook([count](qint64) { count(); });
    } else if (endedAt == QLatin1String("asked")) {
        core.Cycle().SetNextAskedHook([&asked] { asked = true; });
        auto mark = dm.BeforeJournalCommit;
        dm.BeforeJournalCommit = [&, mark](const TJournalEvent &row, const QDateTime &moment) {
            asked = false;
            mark(row, moment);
            if (commits + 1 != endAt) {
                ++commits;
                return;
            }
            QElapsedTimer waited;
            waited.start();
            while (!asked && waited.elapsed() < AskedWaitMs)
                QThread::yieldCurrentThread();
            if (!asked)
                _exit(NeverAsked);
            count();
        };
    } else {
        auto mark = dm.BeforeJournalCommit;
        dm.BeforeJournalCommit = [mark, count, &commits, endAt](const TJournalEvent &row, const QDateTime &moment) {
            mark(row, moment);
            if (commits + 1 == endAt) {
                std::printf("%d %d %d\n", GetDayNumber(moment.date()), GetMilliseconds(moment.time()), row.event);
                std::fflush(stdout);
            }
            count();
        };
    }
    core.Start();
    return app.exec();
}
