// Backup and restore of a database with a large journal through the database
// manager's services road (the engine embedded in this process), against the
// command-line gbak on the same file in the same run, with the same settings
// (no garbage collection on backup; page size 8192 and 4096 page buffers on
// restore). Ratio = manager's time / gbak's time.
//   bench_backup [journal rows]   (default 2000000)
#include "DemoSite.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"
#include "ServerOperations.h"
#include "StatusList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <stdexcept>

namespace {

// Journal rows written by the engine itself: passages of the demo site's two
// people through its two readers, one every second from the day after the
// demo's own journal ends, so that no moment is taken twice.
void fillJournal(FBDatabase &db, int rows)
{
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE FIRSTDAY INTEGER; BEGIN "
        "SELECT COALESCE(MAX(D), 0) + 1 FROM EVENTS INTO :FIRSTDAY; "
        "WHILE (I < %1) DO BEGIN "
        "INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, COMMENTTYPE, COMMENT) "
        "VALUES (:FIRSTDAY + :I / 86400, MOD(:I, 86400) * 1000, 1 + MOD(:I, 2), 3, 100, 1 + MOD(:I / 2, 2), 1 + MOD(:I, 2), 1, "
        "0, 'Проход по карте'); I = I + 1; END END")
                                     .arg(rows));
    transaction.commit();
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed() / 1000.0;
}

void runGbak(const QStringList &arguments)
{
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), arguments);
    if (!gbak.waitForFinished(-1) || gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        throw std::runtime_error("gbak failed: " + gbak.readAllStandardError().toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    // gbak runs the same engine with the same root (firebird.conf) as this process.
    PrepareEmbeddedFirebird();
    FBDatabase db;
    FBConnectParams params;
    params.path = dir.filePath(QStringLiteral("bench.gdb"));
    params.user = QStringLiteral("SYSDBA");
    params.forcedWrites = false;
    CreateGardixDatabase(db, params);
    FillDemoSite(db);
    const double fill = seconds([&] { fillJournal(db, rows); });
    const TServiceTarget target = ServiceTargetOf(db);
    db.detach();

    TStatusList status;
    const QString ours = dir.filePath(QStringLiteral("manager.fbk"));
    const QString theirs = dir.filePath(QStringLiteral("gbak.fbk"));
    const double backup = seconds([&] { BackupDatabase(target, ours, status); });
    const double gbakBackup = seconds([&] { runGbak({"-b", "-g", "-user", "SYSDBA", params.path, theirs}); });

    TServiceTarget restoreTarget = target;
    restoreTarget.databaseName = dir.filePath(QStringLiteral("manager.gdb"));
    const double restore = seconds([&] { RestoreDatabase(restoreTarget, ours, status); });
    const double gbakRestore = seconds([&] {
        runGbak({"-c", "-use_all_space", "-p", "8192", "-bu", "4096", "-user", "SYSDBA", theirs,
                 dir.filePath(QStringLiteral("gbak.gdb"))});
    });

    const auto ratio = [](double a, double b) { return QString::number(a / qMax(0.001, b), 'f', 2); };
    out << "journal rows:                      " << rows << " (written in " << QString::number(fill, 'f', 1) << " s)\n"
        << "database file, MB:                 " << QFileInfo(params.path).size() / 1048576 << "\n"
        << "archive (manager / gbak), MB:      " << QFileInfo(ours).size() / 1048576 << " / "
        << QFileInfo(theirs).size() / 1048576 << "\n"
        << "backup  manager / gbak, s:         " << QString::number(backup, 'f', 2) << " / "
        << QString::number(gbakBackup, 'f', 2) << "   ratio " << ratio(backup, gbakBackup) << "\n"
        << "restore manager / gbak, s:         " << QString::number(restore, 'f', 2) << " / "
        << QString::number(gbakRestore, 'f', 2) << "   ratio " << ratio(restore, gbakRestore) << "\n"
        << "status lines of the manager's run: " << status.Lines().size() << "\n";
    return 0;
}
