/*
 * Drives real attachments to Firebird, mostly embedded ones on temporary databases, to pin what
 * the wrapper promises beyond a plain connection. That covers the character sets of database and
 * attachment, signal handlers left alone, login texts checked for length, and transactions ended
 * by a detach. Single values are read through a helper that opens its own transaction, so it sees
 * only what was committed before. The server test runs only where the environment names a server
 * and a folder.
 */
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBService.h"
#include "FBStatement.h"
#include "TestDatabase.h"

#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

QString scalar(FBDatabase &db, const QString &sql)
{
    FBTransaction transaction(&db, FBTransaction::readParams());
    FBStatement st(&db, &transaction);
    st.setSQL(sql);
    st.execute();
    // This check does not stop the test, so an empty result is recorded as a failure and execution
    // goes on.
    EXPECT_TRUE(st.fetch());
    // Names in the system tables are fixed-width and padded with blanks, which would spoil the
    // comparison.
    return st.asString(0).trimmed();
}

} // namespace

TEST(FBDatabaseTest, CreatesDialect3Win1251Database)
{
    TestDatabase test{TestDatabase::Empty};
    EXPECT_TRUE(test.db().isConnected());
    EXPECT_EQ(test.db().dialect(), 3);
    EXPECT_FALSE(test.db().isRemote());
    EXPECT_EQ(scalar(test.db(), "select RDB$CHARACTER_SET_NAME from RDB$DATABASE"), "WIN1251");
    EXPECT_EQ(scalar(test.db(), "select MON$PAGE_SIZE from MON$DATABASE"), "8192");
    // The character set of the attachment is independent of the database's: data is stored as
    // WIN1251 while texts travel as UTF8, converted by the engine.
    EXPECT_EQ(scalar(test.db(), "select C.RDB$CHARACTER_SET_NAME from MON$ATTACHMENTS A join RDB$CHARACTER_SETS C"
                                " on C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID"
                                " where A.MON$ATTACHMENT_ID = current_connection"), "UTF8");
}

// A program that ends in order on SIGINT and SIGTERM keeps them through the
// client library's first attachment, its first created database and its
// first services attachment: left to the library, a stop would end the
// attachments from the library's own thread, racing the program's exit.
// (Each case runs in a process of its own, so these are the process's firsts.)
TEST(FBDatabaseTest, AProgramsTerminationHandlersStayItsOwn)
{
    struct sigaction own {};
    own.sa_handler = [](int) {};
    struct sigaction before[2] {};
    const int stops[] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; ++i)
        sigaction(stops[i], &own, &before[i]);
    {
        TestDatabase test{TestDatabase::Empty};
        FBDatabase other;
        other.attach(test.params());
        FBService service({{}, test.params().user, test.params().password});
    }
    for (int i = 0; i < 2; ++i) {
        struct sigaction now {};
        // One call does both jobs: it puts the saved handler back and returns the one that was in
        // force until now.
        sigaction(stops[i], &before[i], &now);
        EXPECT_EQ(now.sa_handler, own.sa_handler) << "signal " << stops[i];
    }
}

TEST(FBDatabaseTest, SecondAttachmentSeesCommittedRows)
{
    TestDatabase test{TestDatabase::Empty};
    // The rows must be committed by run, since the second attachment cannot see uncommitted work
    // of the first.
    test.run({"create table T (ID integer)", "insert into T values (7)"});
    FBDatabase other;
    other.attach(test.params());
    EXPECT_EQ(scalar(other, "select ID from T"), "7");
    other.detach();
    EXPECT_FALSE(other.isConnected());
}

TEST(FBDatabaseTest, MissingFileFailsWithStatusCode)
{
    PrepareEmbeddedFirebird();
    QTemporaryDir dir;
    FBDatabase db;
    // The error is caught by hand because its code and message are examined, which EXPECT_THROW
    // does not allow.
    try {
        db.attach({dir.filePath("missing.fdb"), "SYSDBA", {}, {}, "UTF8"});
        FAIL() << "attached to a missing file";
    } catch (const EFBError &error) {
        EXPECT_EQ(error.ibErrorCode(), isc_io_error);
        EXPECT_TRUE(error.message().contains("missing.fdb")) << qPrintable(error.message());
    }
    EXPECT_FALSE(db.isConnected());
}

TEST(FBDatabaseTest, OverlongLoginTextsAreRefusedBeforeTheEngineSeesThem)
{
    TestDatabase test{TestDatabase::Empty};
    // One byte more than the 255 that a login text may have.
    const QString overlong(256, QLatin1Char('p'));
    FBConnectParams params = test.params();
    params.password = overlong;
    FBDatabase db;
    EXPECT_THROW(db.attach(params), EFBError);
    EXPECT_FALSE(db.isConnected());
    // The service takes its login in the constructor, so the refusal has to come from there.
    EXPECT_THROW(FBService({QString(), params.user, overlong}), EFBError);
    // 255 bytes still fit: the engine then judges the login itself.
    params.password = QString(255, QLatin1Char('p'));
    // Either outcome passes: the engine may accept or refuse this password, but the complaint must
    // not be about its length.
    try {
        db.attach(params);
    } catch (const EFBError &error) {
        EXPECT_FALSE(error.message().contains("too long")) << qPrintable(error.message());
    }
}

TEST(FBDatabaseTest, DetachEndsOpenTransactionsFirst)
{
    TestDatabase test{TestDatabase::Empty};
    FBTransaction transaction(&test.db());
    transaction.start();
    // The transaction object outlives the attachment, so the detach must reset its state;
    // otherwise it would go on claiming a transaction that no longer exists.
    test.db().detach();
    EXPECT_FALSE(transaction.inTransaction());
}

// The many-workstation road: a server named as host:path, with user and password.
TEST(FBDatabaseTest, ReachesServerByHostPath)
{
    const QString host = qEnvironmentVariable("GARDIX_TEST_SERVER");
    const QString folder = qEnvironmentVariable("GARDIX_TEST_SERVER_DIR");
    if (host.isEmpty() || folder.isEmpty())
        GTEST_SKIP() << "no Firebird server for tests (GARDIX_TEST_SERVER)";
    PrepareEmbeddedFirebird();
    FBConnectParams params;
    // The process id keeps test runs that share one server folder from using the same database
    // file.
    params.path = host + ":" + folder + "/fbdatabasetest-" + QString::number(getpid()) + ".fdb";
    params.user = qEnvironmentVariable("GARDIX_TEST_SERVER_USER");
    params.password = qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD");
    FBDatabase db;
    db.create(params, 4096);
    EXPECT_TRUE(db.isRemote());
    EXPECT_EQ(scalar(db, "select RDB$CHARACTER_SET_NAME from RDB$DATABASE"), "WIN1251");
    // Dropping deletes the database on the server and ends the attachment with it, so no detach
    // follows.
    db.drop();
    EXPECT_FALSE(db.isConnected());
}
