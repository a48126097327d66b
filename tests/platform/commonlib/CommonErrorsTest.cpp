/*
 * Provokes real database failures and checks which of the common classifiers claims each one. A
 * failing action runs inside failureOf, which turns the caught EFBError into a TExceptionInfo;
 * classes then puts that to every classifier in its table, so a test sees a missing class as well
 * as one too many. Most tests work on the small database the fixture builds; the full-disk and
 * wrong-password tests prepare their own surroundings and are skipped where those are not
 * available.
 */
#include "CommonErrors.h"

#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBStatement.h"
#include "SmallFileSystem.h"
#include "TestDatabase.h"
#include "WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// What the common exception handler records of a database failure.
TExceptionInfo infoOf(const EFBError &error)
{
    // The values are matched to the fields of TExceptionInfo by position, so a change in the order
    // of the fields must be followed here.
    return {QStringLiteral("EFBError"), error.message(), int(error.sqlCode()), error.ibErrorCode(),
            error.statusCodes(), error.osError()};
}

// Only an EFBError becomes a result; an exception of another type passes through to the test. If
// nothing is thrown, the test is marked as failed but goes on with an empty info.
TExceptionInfo failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EFBError &error) {
        return infoOf(error);
    }
    ADD_FAILURE() << "the action did not fail";
    return {};
}

// Runs one statement in the caller's transaction and leaves that transaction open, so row locks
// the statement took stay held after the return. The lock tests depend on this.
void exec(FBDatabase &db, FBTransaction &transaction, const QString &sql)
{
    FBStatement st(&db, &transaction);
    st.setSQL(sql);
    st.execute();
}

// Gives the statement a transaction of its own. If the statement throws, the commit is not reached
// and the exception goes on to the caller.
void execCommitted(FBDatabase &db, const QString &sql)
{
    FBTransaction transaction(&db);
    exec(db, transaction, sql);
    transaction.commit();
}

// Which classifiers call an error theirs, as a sorted list of names.
QStringList classes(const TExceptionInfo &info)
{
    const std::pair<const char *, bool (*)(const TExceptionInfo &)> classifiers[] = {
        {"Disconnect", IsDisconnect}, {"UnavailableDatabase", IsUnavailableDatabase},
        {"NeedLogin", IsNeedLogin}, {"AccessDenied", IsAccessDenied}, {"ReadOnlyDatabase", IsReadOnlyDatabase},
        {"NeedMigration", IsNeedMigration}, {"KeyViolation", IsKeyViolation},
        {"ForeignKeyViolation", IsForeignKeyViolation}, {"LockConflict", IsLockConflict},
        {"DiskFull", IsDiskFull},
    };
    QStringList names;
    // The loop does not stop at the first match: two classifiers claiming one error give two
    // names, and a comparison with a single expected name fails.
    for (const auto &[name, test] : classifiers)
        if (test(info))
            names << QString::fromLatin1(name);
    return names;
}

class CommonErrors : public ::testing::Test
{
protected:
    // Runs before each test on a fixture of its own, so a test may change rows without regard to
    // the others. PARENT 1 with CHILD 1 pointing at it is the least that allows a duplicate key, a
    // child without a parent and a parent that cannot be deleted.
    void SetUp() override
    {
        m_test.run({"create table PARENT (ID integer not null primary key)",
                    "create table CHILD (ID integer not null primary key,"
                    " PARENT_ID integer references PARENT (ID))",
                    "insert into PARENT values (1)", "insert into CHILD values (1, 1)"});
    }
    FBDatabase &db() { return m_test.db(); }

    TestDatabase m_test{TestDatabase::Empty};
};

} // namespace

TEST_F(CommonErrors, EachProvokedFailureHasExactlyItsClass)
{
    struct Case { const char *sql; const char *expected; };
    const Case cases[] = {
        {"select * from NO_SUCH_TABLE", "NeedMigration"},
        {"select NO_SUCH_COLUMN from PARENT", "NeedMigration"},
        {"execute procedure NO_SUCH_PROCEDURE", "NeedMigration"},
        {"insert into PARENT values (1)", "KeyViolation"},
        {"insert into CHILD values (2, 99)", "ForeignKeyViolation"},
        {"delete from PARENT where ID = 1", "ForeignKeyViolation"},
    };
    for (const Case &c : cases) {
        // Each case has its own transaction, so one failure does not carry over into the next
        // case.
        const TExceptionInfo info = failureOf([&] { execCommitted(db(), QString::fromLatin1(c.sql)); });
        EXPECT_EQ(classes(info), QStringList{QString::fromLatin1(c.expected)}) << c.sql << ": "
            << info.message.toStdString();
    }
}

TEST_F(CommonErrors, SyntaxErrorIsNoMissingSchemaPart)
{
    // The misspelt keyword must not pass for a missing table or column, which would be reported as
    // NeedMigration. No class claims it, and so there is no ready message either.
    const TExceptionInfo info = failureOf([&] { execCommitted(db(), QStringLiteral("selec 1 from PARENT")); });
    EXPECT_TRUE(classes(info).isEmpty());
    EXPECT_FALSE(GetExceptionMsg(info).has_value());
}

TEST_F(CommonErrors, RowHeldByAnotherTransactionIsALockConflict)
{
    // This transaction stays open with its update not committed until the end of the test, which
    // keeps the row held.
    FBTransaction first(&db());
    exec(db(), first, QStringLiteral("update PARENT set ID = ID where ID = 1"));
    // Both transactions run in this one thread, so the second has to be refused at once. If it
    // waited, the test would hang, because the rollback that frees the row comes only afterwards.
    FBTransaction second(&db());
    const TExceptionInfo info = failureOf([&] {
        exec(db(), second, QStringLiteral("update PARENT set ID = ID where ID = 1"));
    });
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("LockConflict")});
    EXPECT_FALSE(GetExceptionMsg(info).value_or(QString()).isEmpty());
    first.rollback();
}

// Two writers tidying the same rows: the second, waiting on the first's
// erase, finds the row gone once the first commits. The engine reports that
// with a general code; it must count as a conflict, to be done again, and
// not as a failure that ends the program.
TEST_F(CommonErrors, RowErasedByATransactionWaitedOnIsALockConflict)
{
    FBTransaction first(&db());
    exec(db(), first, QStringLiteral("delete from CHILD where ID = 1"));

    // The waiting delete blocks its thread, so it gets an attachment of its own and leaves the
    // fixture's free for the query that watches it.
    FBDatabase other;
    other.attach(m_test.params());
    TExceptionInfo info;
    std::thread second([&] {
        // The wait option makes the delete stand still on the held row instead of failing at once.
        FBTransaction waiting(&other, {"write", "read_committed", "rec_version", "wait"});
        info = failureOf([&] { exec(other, waiting, QStringLiteral("delete from CHILD where ID = 1")); });
    });
    // Committing too early would let the second delete start after the row is gone and meet no
    // conflict. The monitoring table shows the statement as active (state 1) once it is running;
    // the first delete has already finished and is not counted.
    const bool waits = waitUntil([&] {
        return m_test.scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1"
                                            " and MON$SQL_TEXT starting with 'delete from CHILD'"))
                   .toInt()
            == 1;
    });
    // The commit releases the second delete and the join waits for its end, both before any
    // assertion: an ASSERT that returned earlier would destroy a thread still joinable, which
    // terminates the program. After the join, info can be read without a lock.
    first.commit();
    second.join();
    ASSERT_TRUE(waits) << "the second delete never waited on the first";
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("LockConflict")}) << info.message.toStdString();
    EXPECT_FALSE(GetExceptionMsg(info).value_or(QString()).isEmpty());
}

TEST_F(CommonErrors, MissingDatabaseFileIsUnavailable)
{
    // The directory exists and only the file is missing, so the failure comes from the file
    // itself.
    QTemporaryDir dir;
    FBDatabase missing;
    const TExceptionInfo info = failureOf([&] {
        missing.attach({dir.filePath(QStringLiteral("missing.gdb")), QStringLiteral("SYSDBA"), {}, {},
                        QStringLiteral("UTF8")});
    });
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("UnavailableDatabase")});
}

// A database file the engine may not write is read-only, which no other
// login mends; a table the user may not read is a denied access.
TEST_F(CommonErrors, AnUnwritableFileIsReadOnlyAndAnUnreadableTableDenied)
{
    TestDatabase readOnly{TestDatabase::Empty};
    // Detached first, so that the reader below has to open the file anew under the changed
    // permissions.
    readOnly.db().detach();
    ASSERT_TRUE(QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    FBDatabase reader;
    const TExceptionInfo info = failureOf([&] { reader.attach(readOnly.params()); });
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("ReadOnlyDatabase")}) << info.message.toStdString();

    FBDatabase stranger;
    FBConnectParams params = m_test.params();
    params.user = QStringLiteral("STRANGER");
    // Outside failureOf on purpose: this user must be able to attach, and the refusal comes only
    // with the select on a table of another owner.
    stranger.attach(params);
    const TExceptionInfo denied = failureOf([&] {
        FBTransaction read(&stranger);
        exec(stranger, read, QStringLiteral("select * from PARENT"));
    });
    EXPECT_EQ(classes(denied), QStringList{QStringLiteral("AccessDenied")}) << denied.message.toStdString();
}

TEST_F(CommonErrors, AttachmentShutByAnotherIsALostConnection)
{
    FBDatabase victim;
    victim.attach(m_test.params());
    FBTransaction read(&victim, FBTransaction::readParams());
    FBStatement id(&victim, &read);
    id.setSQL(QStringLiteral("select current_connection from RDB$DATABASE"));
    id.execute();
    ASSERT_TRUE(id.fetch());
    const qint64 attachment = id.asInt64(0);
    // The statement and its transaction are finished before the attachment is shut, so the later
    // failure comes from new work and not from something left open.
    id.close();
    read.commit();

    // In Firebird, deleting an attachment's row from this monitoring table ends that attachment.
    execCommitted(db(), QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(attachment));

    // The victim learns of its end only when it next uses the connection.
    const TExceptionInfo info = failureOf([&] {
        FBTransaction after(&victim);
        exec(victim, after, QStringLiteral("select 1 from RDB$DATABASE"));
    });
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("Disconnect")}) << info.message.toStdString();
}

// A database on a file system that has filled up: the write the engine
// could not make is a full disk, not a database gone, and once space is
// free the same write goes through on the same attachment.
TEST(CommonErrorsDisk, AWriteOnAFullFileSystemIsADiskFull)
{
    // The sizes are chosen against each other: 16 MiB hold the database and later the picture,
    // while the 256 KiB left free below are far too few for a picture of 4 MiB.
    SmallFileSystem disk(16 << 20);
    if (!disk.whyUnusable().isEmpty())
        GTEST_SKIP() << disk.whyUnusable().toStdString();
    TestDatabase test(TestDatabase::Empty);
    test.moveInto(disk.filePath({}));
    test.run({"create table PHOTOS (ID integer not null primary key, PICTURE blob sub_type 0)"});
    ASSERT_TRUE(disk.fillLeaving(256 << 10));
    // Called twice with the same key 1. The second call can succeed only if the failed first one
    // left no row behind.
    const auto store = [&] {
        FBTransaction write(&test.db());
        FBStatement insert(&test.db(), &write);
        insert.setSQL(QStringLiteral("insert into PHOTOS values (1, ?)"));
        insert.setParam(0, QByteArray(4 << 20, 0x5a));
        insert.execute();
        write.commit();
    };
    const TExceptionInfo info = failureOf(store);
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("DiskFull")}) << info.message.toStdString();
    // Gives the space back while the database stays attached, so the retry runs on the very
    // attachment that met the full disk.
    disk.emptyFiller();
    EXPECT_NO_THROW(store());
    EXPECT_EQ(test.scalar(QStringLiteral("select octet_length(PICTURE) from PHOTOS")).toInt(), 4 << 20);
}

TEST(CommonErrorsServer, WrongPasswordNeedsALogin)
{
    // The server checks the credentials before it looks for the file.
    const QString host = qEnvironmentVariable("GARDIX_TEST_SERVER");
    // The credentials are to be refused by a server, so without one named in the environment there
    // is nothing to test.
    if (host.isEmpty())
        GTEST_SKIP() << "no Firebird server for tests (GARDIX_TEST_SERVER)";
    PrepareEmbeddedFirebird();
    FBDatabase db;
    const TExceptionInfo info = failureOf([&] {
        db.attach({host + QStringLiteral(":/tmp/commonerrors.gdb"), qEnvironmentVariable("GARDIX_TEST_SERVER_USER"),
                   QStringLiteral("not-the-password"), {}, QStringLiteral("UTF8")});
    });
    EXPECT_EQ(classes(info), QStringList{QStringLiteral("NeedLogin")}) << info.message.toStdString();
}

TEST(CommonErrorsRules, AbortIsSilentAndOtherFailuresHaveNoRule)
{
    TExceptionInfo abort;
    abort.className = QStringLiteral("EAbort");
    // An empty text and no value differ: the empty text is a rule that says to show nothing, while
    // no value means that no rule applies. The comparison fails if the optional is empty.
    EXPECT_EQ(GetExceptionMsg(abort), QString());
    TExceptionInfo conversion;
    conversion.className = QStringLiteral("EConvertError");
    conversion.message = QStringLiteral("bad");
    EXPECT_FALSE(GetExceptionMsg(conversion).has_value());
}
