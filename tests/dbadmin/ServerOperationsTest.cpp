// The operations through the database server's services interface, with the
// engine embedded in the test and, where the test environment names one, a
// Firebird server on loopback: backup and restore (into a new file, and over
// the database only after success), validation findings, sweep and write
// mode, and the tuning of firebird.conf.
#include "ArchiveChecksum.h"
#include "DemoSite.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ServerOperations.h"
#include "StatusList.h"
#include "TemplateDatabase.h"
#include "BasmarTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/file.h>

namespace {

// Rows in every table of the database.
QMap<QString, int> rowCounts(FBDatabase &database)
{
    // One read transaction spans the list of tables and all the counts.
    FBTransaction transaction(&database, FBTransaction::readParams());
    transaction.start();
    FBStatement tables(&database, &transaction);
    // Views and system tables are left out. TRIM takes off the blanks that pad the name, which
    // would otherwise end up inside the quoted identifier below.
    tables.setSQL(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                 "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
    tables.execute();
    QStringList names;
    while (tables.fetch())
        names << tables.asString(0);
    tables.close();
    QMap<QString, int> counts;
    FBStatement count(&database, &transaction);
    for (const QString &name : std::as_const(names)) {
        // The quotes keep a name exactly as the system table holds it; without them Firebird would
        // fold it to upper case.
        count.setSQL(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name));
        count.execute();
        count.fetch();
        counts[name] = count.asInt(0);
        count.close();
    }
    transaction.commit();
    return counts;
}

// Counts through an attachment of its own and closes it before returning, so a test that has
// detached its database can look into the file and still restore over it afterwards.
QMap<QString, int> rowCountsOf(const FBConnectParams &params)
{
    FBDatabase database;
    database.attach(params);
    const QMap<QString, int> counts = rowCounts(database);
    database.detach();
    return counts;
}

// Breaks an archive roughly enough for the engine itself to notice. The ASSERT macros need a void
// function, and a failed one leaves only this helper, not the test that called it.
void truncateToHalf(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
}

// Names of the temporary restore files in the database's folder, sorted by name as QDir does by
// default. An empty list means that a restore, finished or failed, cleaned up after itself.
QStringList leftoversBeside(const QString &database)
{
    return QDir(QFileInfo(database).path()).entryList({QStringLiteral("restore-*")});
}

// Gives each test its own filled database, a service target pointing at it and an archive name
// beside it. The database starts attached through db, so a test that restores over it has to
// detach first and attach again before it queries; restoring into another file needs neither.
class ServerOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillDemoSite(db.db());
        target = ServiceTargetOf(db.db());
        archive = db.path() + QStringLiteral(".fbk");
    }

    TemplateDatabase db;
    TServiceTarget target;
    QString archive;
    TStatusList status;
};

// A local database gives an empty host, which stands for the engine inside this process; the
// server test at the end expects a host name in the same field.
TEST_F(ServerOperations, TheTargetOfALocalFileIsThisProcesssEngine)
{
    EXPECT_TRUE(target.service.host.isEmpty());
    EXPECT_EQ(target.databaseName, db.path());
    EXPECT_EQ(target.service.user, QStringLiteral("SYSDBA"));
}

TEST_F(ServerOperations, BackupThenRestoreIntoANewFileKeepsEveryTable)
{
    const QMap<QString, int> before = rowCounts(db.db());
    // Guards the comparison below: with an empty journal, equal counts would prove little.
    ASSERT_GT(before.value("EVENTS"), 0);
    BackupDatabase(target, archive, status);
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));
    EXPECT_GT(status.Lines().size(), 10) << "the server's verbose output is copied";

    // Only the database name differs from the fixture's target, so the restore creates a second
    // file and the attached original is left alone.
    TServiceTarget fresh = target;
    fresh.databaseName = db.path() + QStringLiteral(".new.gdb");
    status.Clear();
    RestoreDatabase(fresh, archive, status);
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));
    // The same login and options as the fixture's, pointed at the restored file.
    FBConnectParams params = db.params();
    params.path = fresh.databaseName;
    EXPECT_EQ(rowCountsOf(params), before);
    EXPECT_TRUE(leftoversBeside(db.path()).isEmpty());
}

// Two restores over the same file: one from a good archive, which must bring back the deleted
// journal, and one from a broken archive, which must change nothing.
TEST_F(ServerOperations, ARestoreReplacesTheDatabaseOnlyAfterItSucceeded)
{
    BackupDatabase(target, archive, status);
    // The rows go after the backup, so any event found later can only have come from the archive.
    db.run({"DELETE FROM EVENTS"});
    db.db().detach();
    RestoreDatabase(target, archive, status);
    db.db().attach(db.params());
    EXPECT_GT(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 0) << "the archive's journal is back";
    // The restored file is expected to have 8192-byte pages and a cache of 4096 pages.
    EXPECT_EQ(db.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").toInt(), 8192);
    EXPECT_EQ(db.scalar("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE").toInt(), 4096);

    db.run({"DELETE FROM EVENTS"});
    // Counted with EVENTS empty again, so a restore that slipped through would show as a different
    // number of events.
    const QMap<QString, int> before = rowCounts(db.db());
    db.db().detach();
    truncateToHalf(archive);
    // Without its checksum file (an archive from elsewhere) only the engine tells the damage.
    ForgetArchiveChecksum(archive);
    status.Clear();
    EXPECT_THROW(RestoreDatabase(target, archive, status), EFBError);
    // value() gives an empty string for an index out of range, so this check holds even when the
    // failed restore wrote no line at all.
    EXPECT_NE(status.Lines().value(status.Lines().size() - 1), QStringLiteral("OK"));
    EXPECT_EQ(rowCountsOf(db.params()), before) << "a broken archive leaves the database as it was";
    EXPECT_TRUE(leftoversBeside(db.path()).isEmpty());
}

// A program still attached would go on writing into the replaced file and
// lose its rows: the restore names it and leaves the database as it was,
// open to that program; once it has gone the same restore goes through.
TEST_F(ServerOperations, ARestoreWhileAnotherAttachmentIsOpenIsRefusedAndTheDatabaseStays)
{
    // Unlike in the test above, the fixture stays attached while the restore is tried.
    BackupDatabase(target, archive, status);
    db.run({"DELETE FROM EVENTS"}); // the fixture's attachment: a program that did not close
    status.Clear();
    try {
        RestoreDatabase(target, archive, status);
        FAIL() << "restored under an open attachment";
    } catch (const std::runtime_error &refusal) {
        // The refusal has to say that other connections are still working, name the user who holds
        // one, and state that the database was not changed.
        EXPECT_THAT(refusal.what(), ::testing::HasSubstr("ещё работают другие подключения"));
        EXPECT_THAT(refusal.what(), ::testing::HasSubstr("SYSDBA"));
        EXPECT_THAT(refusal.what(), ::testing::HasSubstr("База данных не изменена."));
    }
    EXPECT_TRUE(leftoversBeside(db.path()).isEmpty());
    // EVENTS was emptied above, so this single row makes the later count exactly 1; the archive's
    // journal would make it larger.
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (1, 1, 3)"});
    // Reading through a new attachment opens the file by its name again, which shows that the row
    // went into the file now in place and not into a replaced one.
    db.db().detach();
    db.db().attach(db.params());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 1) << "the program's write is in the database";

    db.db().detach();
    RestoreDatabase(target, archive, status);
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));
    db.db().attach(db.params());
    EXPECT_GT(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 1) << "the archive's journal is back";
    // MON$SHUTDOWN_MODE is 0 for a database that is online, so the restore must not leave it shut
    // down for other programs.
    EXPECT_EQ(db.scalar("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").toInt(), 0) << "online";
}

// The engine restores an archive with a flipped byte or its last byte cut
// without an error: the checksum written at the backup refuses it.
TEST_F(ServerOperations, ADamagedArchiveIsRefusedByItsChecksumAndTheDatabaseStays)
{
    BackupDatabase(target, archive, status);
    QFile sums(ArchiveChecksumPath(archive));
    ASSERT_TRUE(sums.open(QIODevice::ReadOnly));
    // The checksum file holds the digest, two spaces, the archive's name without its folder, and a
    // line break.
    EXPECT_EQ(QString::fromLatin1(sums.readAll()),
              ArchiveChecksum(archive) + QStringLiteral("  ") + QFileInfo(archive).fileName() + QLatin1Char('\n'))
        << "the form sha256sum -c reads";
    db.run({"DELETE FROM EVENTS"});
    // Taken after the delete, with no events, so that a restore of either damaged archive would be
    // visible in the counts.
    const QMap<QString, int> before = rowCounts(db.db());
    db.db().detach();
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The whole archive is kept in memory: both damaged forms are made from it, and it is written
    // back at the end.
    const QByteArray good = file.readAll();
    const struct
    {
        const char *damage;
        QByteArray bytes;
    } damaged[] = {{"one byte flipped", QByteArray(good).replace(good.size() / 2, 1, QByteArray(1, char(good.at(good.size() / 2) ^ 1)))},
                   {"last byte cut", good.left(good.size() - 1)}};
    for (const auto &archiveCase : damaged) {
        // Emptied before each write, so nothing of the previous case remains behind the new bytes.
        ASSERT_TRUE(file.resize(0));
        file.seek(0);
        file.write(archiveCase.bytes);
        // The restore opens the archive by its path, so bytes still in this QFile's buffer would
        // be missing from what it reads.
        file.flush();
        status.Clear();
        try {
            RestoreDatabase(target, archive, status);
            // ADD_FAILURE records the failure and lets the loop go on to the other case, where
            // FAIL would end the test.
            ADD_FAILURE() << archiveCase.damage << ": restored";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("поврежден"))) << error.what();
        }
        // The fixture is detached throughout the loop, and this helper detaches again, so the next
        // restore is not refused because of an open connection.
        EXPECT_EQ(rowCountsOf(db.params()), before) << archiveCase.damage;
    }
    // The good archive restores, and says it was checked.
    ASSERT_TRUE(file.resize(0));
    file.seek(0);
    file.write(good);
    // Closing writes out the buffer before the restore reads the archive.
    file.close();
    status.Clear();
    RestoreDatabase(target, archive, status);
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Контрольная сумма архива совпадает с записанной при архивировании.")));
    db.db().attach(db.params());
    EXPECT_GT(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 0);
}

// Three files lie beside the database: one with a 32-digit hexadecimal name that nobody holds, one
// of the same form under a lock, and one whose name has another form. Only the first may go.
TEST_F(ServerOperations, ARestoreRemovesTheFilesOfAKilledOneButNotOfOneRunning)
{
    BackupDatabase(target, archive, status);
    const QString folder = QFileInfo(db.path()).path() + '/';
    const QString killed = folder + QStringLiteral("restore-0123456789abcdef0123456789abcdef.gdb");
    const QString running = folder + QStringLiteral("restore-fedcba9876543210fedcba9876543210.gdb");
    const QString foreign = folder + QStringLiteral("restore-notours.gdb");
    for (const QString &path : {killed, running, foreign}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pages");
    }
    // The engine holds a lock on a database file it is writing.
    QFile held(running);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // A flock belongs to the open file, not to the process, so the lock taken through held also
    // stands against another open of the same file within this test. It lasts until held is closed
    // at the end.
    ASSERT_EQ(::flock(held.handle(), LOCK_SH), 0);
    // The restore goes to a new name in the same folder, which shows that the cleaning goes by
    // folder and not by the database being restored.
    TServiceTarget fresh = target;
    fresh.databaseName = db.path() + QStringLiteral(".new.gdb");
    RestoreDatabase(fresh, archive, status);
    // The order follows the sorting by name: "restore-fedcba..." comes before "restore-notours".
    EXPECT_EQ(leftoversBeside(db.path()),
              (QStringList{QFileInfo(running).fileName(), QFileInfo(foreign).fileName()}));
}

TEST_F(ServerOperations, ABackupReplacesTheArchiveOnlyWhenItWentThrough)
{
    BackupDatabase(target, archive, status);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Neither the group nor others may read or write the archive.
    EXPECT_FALSE(QFile::permissions(archive) & others) << "the archive holds the whole database";
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    // A backup of a database that does not exist is sent to the same archive path, where the good
    // archive already lies.
    TServiceTarget missing = target;
    missing.databaseName = db.path() + QStringLiteral(".missing.gdb");
    EXPECT_THROW(BackupDatabase(missing, archive, status), EFBError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte: the earlier archive must survive the failed backup unchanged.
    EXPECT_EQ(file.readAll(), good);
    EXPECT_EQ(QDir(QFileInfo(archive).path()).entryList({QStringLiteral("*.part")}), QStringList())
        << "a failed backup's fresh file goes";
}

// Killed backups leave their parts beside the archive, however recent: the
// next backup removes them before it starts its own, so that at most one
// part is ever there; a file that only looks alike stays.
TEST_F(ServerOperations, ABackupRemovesTheKilledOnesPartsAndKeepsOnePartAtMost)
{
    // The part names are the archive's name, a dot, 32 hexadecimal digits and ".part"; the foreign
    // file has "notours" in place of the digits.
    const QString folder = QFileInfo(archive).path() + '/';
    const QString name = QFileInfo(archive).fileName();
    const QString foreign = folder + name + QStringLiteral(".notours.part");
    for (const QString &path : {folder + name + QStringLiteral(".0123456789abcdef0123456789abcdef.part"),
                                folder + name + QStringLiteral(".fedcba9876543210fedcba9876543210.part"), foreign}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pages of a killed backup");
    }
    const auto parts = [&] { return QDir(folder).entryList({name + QStringLiteral(".*.part")}); };
    int mostParts = 0;
    // The folder is counted each time the status list calls its listener, so the peak is seen
    // while the backup runs and not only after it.
    status.SetListener([&] { mostParts = std::max(mostParts, int(parts().size())); });
    BackupDatabase(target, archive, status);
    // Had the two killed parts still been there beside the backup's own and the foreign one, the
    // peak would have been 4.
    EXPECT_EQ(mostParts, 2) << "the backup's own part beside the foreign file";
    EXPECT_EQ(parts(), QStringList{QFileInfo(foreign).fileName()});
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));
}

// Runs once for each kind of page damage, each time on a fresh database.
class DamagedCopy : public ::testing::TestWithParam<TPageDamage>
{
protected:
    TemplateDatabase db;
    TStatusList status;
};

TEST_P(DamagedCopy, IsFoundByTheValidationAndAHealthyOneIsNot)
{
    // The marked rows have to be in the database before it is copied, since the damage is done to
    // them in the copy.
    AddMarkedRows(db);
    const TServiceTarget target = ServiceTargetOf(db.db());
    // Nobody has the file open while it is validated and then copied as a plain file.
    db.db().detach();
    // The healthy database comes first: without a clean result here, the findings in the copy
    // could not be put down to the damage.
    EXPECT_EQ(ValidateStructure(target, status), 0);
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Проверка структуры: ошибок не найдено.")))
        << status.Lines().join('\n').toStdString();
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));

    const QString copy = db.path() + QStringLiteral(".damaged.gdb");
    ASSERT_TRUE(QFile::copy(db.path(), copy));
    ASSERT_TRUE(DamageMarkedRows(copy, GetParam()));
    // The same service with another file name, so the two validations differ only in the database
    // they look at.
    TServiceTarget damaged = target;
    damaged.databaseName = copy;
    status.Clear();
    EXPECT_GT(ValidateStructure(damaged, status), 0);
    EXPECT_FALSE(status.Lines().filter(QStringLiteral("Проверка структуры: найдены ошибки")).isEmpty())
        << status.Lines().join('\n').toStdString();
    // This line comes from the engine's own output, which is copied into the status in English
    // beside the Russian summary.
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Summary of validation errors")));
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK")) << "findings do not fail the validation";
    QFile::remove(copy);
}

// The empty first argument leaves the test names without a prefix. The lambda names each case
// after its damage, and since GoogleTest takes only letters, digits and underscores there, the
// names are written as one word.
INSTANTIATE_TEST_SUITE_P(
    , DamagedCopy,
    ::testing::Values(TPageDamage{"APageThatClaimsToBeABlobPage", true, 0, QByteArray(1, char(8))},
                      // Repeat codes over the records: they unpack past their length.
                      TPageDamage{"RecordsThatUnpackPastTheirLength", false, -24, QByteArray(48, char(0x81))}),
    [](const auto &info) { return std::string(info.param.name); });

// Both write modes are set in turn on one database, so the second pass shows that the mode really
// changes from on to off and was not just found that way.
TEST_F(ServerOperations, PropertiesSetReadWriteNoAutomaticSweepAndTheWriteMode)
{
    db.db().detach();
    for (const bool forcedWrites : {true, false}) {
        status.Clear();
        SetDatabaseProperties(target, forcedWrites, status);
        const QString mode = forcedWrites ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // The whole status is compared, so the order counts as well: the sweep interval first,
        // then the write mode, each followed by its own OK.
        EXPECT_EQ(status.Lines(), (QStringList{"Оптимизация параметров базы данных...", "SET SWEEP INTERVAL = 0", "OK",
                                               "SET FORCED WRITES = " + mode, "OK"}));
        db.db().attach(db.params());
        // The values are read back from the database itself, since the status lines tell only what
        // was asked for.
        EXPECT_EQ(db.scalar("SELECT MON$FORCED_WRITES FROM MON$DATABASE").toInt(), forcedWrites ? 1 : 0);
        EXPECT_EQ(db.scalar("SELECT MON$SWEEP_INTERVAL FROM MON$DATABASE").toInt(), 0);
        EXPECT_EQ(db.scalar("SELECT MON$READ_ONLY FROM MON$DATABASE").toInt(), 0);
        // Detached again, so the next pass sets the properties with no attachment of the test
        // open.
        db.db().detach();
    }
}

TEST_F(ServerOperations, TheSweepSaysThatItDoesNotCompressTheFile)
{
    SweepDatabase(target, status);
    // An ASSERT, because the lines below are read by index and must exist.
    ASSERT_EQ(status.Lines().size(), 3);
    EXPECT_EQ(status.Lines()[0], QStringLiteral("Сборка мусора в базе данных (sweep)..."));
    EXPECT_EQ(status.Lines()[1], QStringLiteral("OK"));
    // The last line tells the operator that the sweep does not make the file smaller.
    EXPECT_TRUE(status.Lines()[2].contains(QStringLiteral("не уменьшается")));
}

TEST_F(ServerOperations, AMissingDatabaseRaisesTheServersError)
{
    TServiceTarget missing = target;
    missing.databaseName = db.path() + QStringLiteral(".missing.gdb");
    EXPECT_THROW(BackupDatabase(missing, archive, status), EFBError);
    // The failed backup must not leave an empty database under the missing name.
    EXPECT_FALSE(QFile::exists(missing.databaseName));
}

// The loopback server road: the same operations through a Firebird server.
TEST(ServerOperationsOnAServer, BackupRestoreAndCheckOfTheDatabaseThroughTheServer)
{
    // Checked before anything is prepared, so a machine without a server skips the test at no
    // cost.
    if (qEnvironmentVariableIsEmpty("GARDIX_TEST_SERVER"))
        GTEST_SKIP() << "no Firebird server named in GARDIX_TEST_SERVER";
    PrepareEmbeddedFirebird();
    // This copy is not owned by a fixture, so the test has to remove it itself at the end.
    const FBConnectParams params = TemplateDatabase::serverCopyOfTemplate(QStringLiteral("basmar"));
    FBDatabase database;
    database.attach(params);
    FillDemoSite(database);
    const QMap<QString, int> before = rowCounts(database);
    const TServiceTarget target = ServiceTargetOf(database);
    database.detach();
    EXPECT_EQ(target.service.host, qEnvironmentVariable("GARDIX_TEST_SERVER"));
    // The server writes the archive beside its database and the test cuts and deletes it by the
    // same path, which works only when both see the same file system.
    const QString archive = target.databaseName + QStringLiteral(".fbk");

    TStatusList status;
    BackupDatabase(target, archive, status);
    // Restores over the database the backup came from; it was detached above, as an open
    // connection would get the restore refused.
    RestoreDatabase(target, archive, status);
    EXPECT_EQ(status.Lines().last(), QStringLiteral("OK"));
    EXPECT_EQ(rowCountsOf(params), before);
    EXPECT_EQ(ValidateStructure(target, status), 0) << status.Lines().join('\n').toStdString();

    // The same broken archive is tried twice: first with its checksum file, then without it, when
    // only the engine can find the damage and the error has to be an EFBError.
    truncateToHalf(archive);
    EXPECT_THROW(RestoreDatabase(target, archive, status), std::runtime_error) << "the checksum tells it first";
    ForgetArchiveChecksum(archive);
    EXPECT_THROW(RestoreDatabase(target, archive, status), EFBError);
    EXPECT_EQ(rowCountsOf(params), before);
    EXPECT_TRUE(leftoversBeside(target.databaseName).isEmpty());
    // Firebird drops a database only through an attachment to it, so the test attaches once more
    // to delete its copy.
    database.attach(params);
    database.drop();
    QFile::remove(archive);
}

// Each case: firebird.conf lines before, after the tuning, and the lines it wrote.
struct ConfCase
{
    // Also the name of the test, so it is one word of letters.
    const char *name;
    QStringList before;
    // As long as the list before it in each case: lines are replaced in place, not added or taken
    // away.
    QStringList after;
    QStringList written;
};

// Tests the tuning on lists of lines alone, without a file.
class ConfRewrite : public ::testing::TestWithParam<ConfCase>
{
};

TEST_P(ConfRewrite, ReplacesTheCommentedLinesOfItsKeysAndNothingElse)
{
    QStringList written;
    EXPECT_EQ(TuneFirebirdConf(GetParam().before, &written), GetParam().after);
    EXPECT_EQ(written, GetParam().written);
}

// A line is changed only when the key stands right behind the hash: "#   DefaultDbCachePages =
// 2048" stays, while "  #DeadlockTimeout = 10  # seconds" becomes "DeadlockTimeout = 5", losing
// its indent and its trailing remark. A line counts as written even when the value stays equal:
// "1M" turns into 1048576, the same number of bytes. Active lines are left as they are, so a value
// chosen by hand survives the tuning.
INSTANTIATE_TEST_SUITE_P(
    , ConfRewrite,
    ::testing::Values(
        ConfCase{"AnActiveLineStaysACommentedOneBecomesActive",
                 {"DefaultDbCachePages = 512", "#SortMemBlockSize = 1048576", "#TempBlockSize = 1M"},
                 {"DefaultDbCachePages = 512", "SortMemBlockSize = 104857600", "TempBlockSize = 1048576"},
                 {"SortMemBlockSize = 104857600", "TempBlockSize = 1048576"}},
        ConfCase{"TheWholeLineIsReplacedWhereverTheKeyFollowsTheHash",
                 {"# DefaultDbCachePages is the number of pages of the cache.", "#   DefaultDbCachePages = 2048",
                  "  #DeadlockTimeout = 10  # seconds", "#RemoteAuxPort = 0"},
                 {"# DefaultDbCachePages is the number of pages of the cache.", "#   DefaultDbCachePages = 2048",
                  "DeadlockTimeout = 5", "RemoteAuxPort = 3051"},
                 {"DeadlockTimeout = 5", "RemoteAuxPort = 3051"}},
        ConfCase{"EveryCommentedLineOfAKeyIsReplaced",
                 {"#LockHashSlots = 8191", "#LockHashSlots = 1009"},
                 {"LockHashSlots = 30011", "LockHashSlots = 30011"},
                 {"LockHashSlots = 30011", "LockHashSlots = 30011"}},
        ConfCase{"KeysAreMatchedWhole", {"#MaxUnflushedWriteTimeout = 1"}, {"#MaxUnflushedWriteTimeout = 1"}, {}},
        ConfCase{"AKeyOnNoLineIsNotAdded", {"ServerMode = SuperClassic"}, {"ServerMode = SuperClassic"}, {}},
        ConfCase{"AnEmptyFileStaysEmpty", {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A firebird.conf of these lines in the folder.
QString writtenConf(const QTemporaryDir &dir, const QByteArray &lines)
{
    // An empty path tells the caller that the file could not be opened or fully written. The QFile
    // closes on return, so the content is on disk before ConfigureServer reads it.
    const QString path = dir.filePath(QStringLiteral("firebird.conf"));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size() ? path : QString();
}

TEST(ConfigureServer, KeepsTheOldFileAndWritesTheTunedOne)
{
    QTemporaryDir dir;
    const QByteArray original = "# Firebird settings\n#DefaultDbCachePages = 2048\nServerMode = SuperClassic\n";
    const QString path = writtenConf(dir, original);
    // Opened only after the tuning, so that it reads the new content under the old name.
    QFile file(path);
    TStatusList status;
    ConfigureServer(path, status);
    QFile backup(path + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), original);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A text that ends with a line break splits into one more, empty, element; the check of the
    // last line below relies on it.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"# Firebird settings", "DefaultDbCachePages = 2048", "ServerMode = SuperClassic"}));
    EXPECT_EQ(lines.last(), QString()) << "the file still ends with a line break";
    EXPECT_EQ(status.Lines().first(), QStringLiteral("Оптимизация параметров SQL-Сервера..."));
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Запись файла %1...OK").arg(path)));
    // One parameter is counted although its value was 2048 before and after: taking away the hash
    // is the change.
    EXPECT_EQ(status.Lines().last(), QStringLiteral("Настроено параметров: 1; прежний файл сохранён как %1.bak.").arg(path));
}

// The embedded engine's own file names only its server mode: the operator
// reads that there was nothing to tune, and the file is left as it was.
TEST(ConfigureServer, AFileWithNothingToTuneSaysSoAndStaysAsItIs)
{
    QTemporaryDir dir;
    const QByteArray original = "# Written by Gardix\nServerMode = SuperClassic\n";
    const QString path = writtenConf(dir, original);
    QFile file(path);
    TStatusList status;
    ConfigureServer(path, status);
    // A backup copy is made only when something is changed, so none may appear here.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_EQ(status.Lines().last(),
              QStringLiteral("В файле %1 нет параметров для настройки: настраивать нечего, файл не изменён.").arg(path));
}

// The path lies in an empty temporary folder. The error must come before a backup or a new
// firebird.conf is created there.
TEST(ConfigureServer, AMissingFileRaisesBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firebird.conf"));
    TStatusList status;
    EXPECT_THROW(ConfigureServer(path, status), std::runtime_error);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    EXPECT_FALSE(QFile::exists(path));
}

// The host in front of the path decides: none means the embedded engine's own folder, localhost
// means the system-wide Firebird configuration, and another host is refused with an error, because
// its file is not on this machine.
TEST(ConfigureServer, TheFileIsTheOneOfTheEngineOnThisMachine)
{
    EXPECT_EQ(ServerConfigurationPath(QStringLiteral("/data/site.gdb")),
              PrepareEmbeddedFirebird() + QStringLiteral("/firebird.conf"));
    EXPECT_EQ(ServerConfigurationPath(QStringLiteral("localhost:/data/site.gdb")),
              QStringLiteral("/etc/firebird/3.0/firebird.conf"));
    EXPECT_THROW(ServerConfigurationPath(QStringLiteral("server2:/data/site.gdb")), std::runtime_error);
}

} // namespace
