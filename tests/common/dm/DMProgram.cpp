// Another program of the system on the same database: "dm_program <database>
// <application index> <user id>" connects its data module, writes its start
// entry (event 3), which registers it as an active user, prints "ready", and
// on commands from its standard input: "firm <name>" inserts a firm and
// announces the change, "journal <n>" writes n journal rows all asking for
// one moment, "out <event>" queues a command; end of input
// disconnects (removing its registration) and ends.
#include "AppState.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FBStatement.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return 2;
    PrepareEmbeddedFirebird();
    AppIndex = args[1].toInt();
    CurrentUserID = args[2].toInt();
    TDM dm;
    FBConnectParams params;
    params.path = args[0];
    params.user = QStringLiteral("SYSDBA");
    dm.Connect(params);
    TJournalEvent start;
    start.event = 3;
    AppStartMoment = dm.AddEvent(start);
    dm.TimerRefreshTables.start();
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer, int(n)).trimmed();
        if (line.startsWith(QLatin1String("firm "))) {
            FBTransaction transaction(&dm.Database);
            transaction.start();
            FBStatement insert(&dm.Database, &transaction);
            insert.setSQL(QStringLiteral("INSERT INTO FIRMS (NAME) VALUES (:NAME)"));
            insert.setParam(QStringLiteral("NAME"), line.mid(5));
            insert.execute();
            transaction.commit();
            dm.PutRefreshNumber(6, true);
        } else if (line.startsWith(QLatin1String("journal "))) {
            // Rows as fast as they go, all asking for the same second.
            const QDateTime moment = QDateTime::currentDateTime().addSecs(3600);
            for (int i = line.mid(8).toInt(); i > 0; --i) {
                TJournalEvent row;
                row.event = 5;
                row.moment = QDateTime(moment.date(), QTime(moment.time().hour(), 0));
                dm.AddEvent(row);
            }
        } else if (line.startsWith(QLatin1String("out "))) {
            dm.OutEvent(line.mid(4).toInt(), QVariant(), 0, 0);
        }
        out << "done" << Qt::endl;
    });
    const int result = app.exec();
    dm.Disconnect();
    return result;
}
