// The services manager through the embedded engine: backup and restore with
// their output, online validation, sweep and properties, and failures of a
// running service raised where its output is read.
#include "EFBError.h"
#include "FBService.h"
#include "FBStatement.h"
#include "TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Carries over only the user and password: the database path is no part of the service login and
// goes into each request instead.
FBServiceParams embedded(const FBConnectParams &params)
{
    return {QString(), params.user, params.password};
}

// Reading the output is also how the call waits: the callback fills a local list, and callers use
// the files the service wrote as soon as this returns.
QStringList runService(const FBServiceParams &params, const FBServiceRequest &request)
{
    FBService service(params);
    service.start(request);
    QStringList lines;
    service.readLines([&](const QString &line) { lines << line; });
    return lines;
}

// Fetches one row in a read transaction of its own and gives its first column as text, so numbers
// are compared as strings such as "2".
QString scalar(FBDatabase &db, const QString &sql)
{
    FBTransaction transaction(&db, FBTransaction::readParams());
    FBStatement statement(&db, &transaction);
    statement.setSQL(sql);
    statement.execute();
    EXPECT_TRUE(statement.fetch());
    return statement.asString(0).trimmed();
}

} // namespace

TEST(FBServiceTest, BacksUpAndRestoresWithVerboseOutput)
{
    TestDatabase test{TestDatabase::Empty};
    test.run({"create table T (ID integer, NAME varchar(20))", "insert into T values (1, 'один')",
              "insert into T values (2, 'два')"});
    const QString archive = test.path() + ".fbk";
    const QString restored = test.path() + ".restored.gdb";
    const QStringList backup = runService(embedded(test.params()), FBBackupRequest(test.path(), archive, 0));
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_FALSE(backup.filter("T").isEmpty()) << backup.join('\n').toStdString();

    FBRestoreOptions options;
    options.pageBuffers = 4096;
    options.pageSize = 8192;
    const QStringList restore = runService(embedded(test.params()), FBRestoreRequest(archive, restored, options));
    EXPECT_FALSE(restore.isEmpty());
    FBDatabase copy;
    FBConnectParams params = test.params();
    params.path = restored;
    copy.attach(params);
    // The count and the Cyrillic name show that both the rows and their text survived the trip. Of
    // the two restore options, only the page buffers are read back.
    EXPECT_EQ(scalar(copy, "select count(*) from T"), "2");
    EXPECT_EQ(scalar(copy, "select NAME from T where ID = 1"), "один");
    EXPECT_EQ(scalar(copy, "select MON$PAGE_BUFFERS from MON$DATABASE"), "4096");
    copy.drop();
}

// The engine tells a service that failed at once already at its start, or
// else where its output is read: callers meet the failure either way.
TEST(FBServiceTest, AFailureOfTheServiceReachesItsCallerAtItsStartOrItsOutput)
{
    TestDatabase test{TestDatabase::Empty};
    // Made outside the checked block, so that a failure to open the services manager does not pass
    // for the expected one.
    FBService service(embedded(test.params()));
    EXPECT_THROW(
        {
            service.start(FBBackupRequest(test.path(), "/nonexistent-folder/x.fbk", 0));
            service.readLines([](const QString &) {});
        },
        EFBError);
}

TEST(FBServiceTest, PropertiesSetTheWriteModeAndTheSweepInterval)
{
    TestDatabase test{TestDatabase::Empty};
    // The test's own attachment is given up first, so the service works on a database that nothing
    // here holds open.
    test.db().detach();
    // Synchronous writes read back as 1, asynchronous as 0. With two different modes in turn, the
    // second round must change the setting whatever the database began with.
    for (const auto &[mode, expected] : {std::pair{isc_spb_prp_wm_sync, "1"}, {isc_spb_prp_wm_async, "0"}}) {
        FBService service(embedded(test.params()));
        service.start(FBPropertiesRequest(test.path()).byte(isc_spb_prp_write_mode, quint8(mode)));
        // One service object runs both requests, so the first has to be finished before the second
        // starts.
        service.waitUntilDone();
        service.start(FBPropertiesRequest(test.path()).number(isc_spb_prp_sweep_interval, 0));
        service.waitUntilDone();
        FBDatabase db;
        db.attach(test.params());
        EXPECT_EQ(scalar(db, "select MON$FORCED_WRITES from MON$DATABASE"), expected);
        EXPECT_EQ(scalar(db, "select MON$SWEEP_INTERVAL from MON$DATABASE"), "0");
        // Detached again for the next round's service and for the sweep after the loop.
        db.detach();
    }
    // The sweep has no result to compare: it passes if neither its start nor its output throws.
    runService(embedded(test.params()), FBRepairRequest(test.path(), isc_spb_rpr_sweep_db));
}

TEST(FBServiceTest, TheAttachmentReportsItsFileName)
{
    TestDatabase test{TestDatabase::Empty};
    // Asked through the live attachment, the name must equal the path used to attach, character
    // for character.
    EXPECT_EQ(ReadDatabaseId(test.db()).fileName, test.path());
}
