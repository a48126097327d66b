// Two programs on one card file: the second editor of a row fails at once,
// and a post of a row another program deleted drops it with the database's
// words and moves on.
#include "EFBError.h"
#include "TableFixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the other program and waits until it has done its part.
void startEditor(QProcess &editor, const QString &path, const QString &action, int id, const QByteArray &done)
{
    editor.start(DATASET_EDITOR, {path, action, QString::number(id)});
    ASSERT_TRUE(editor.waitForStarted(10000));
    while (!editor.canReadLine())
        ASSERT_TRUE(editor.waitForReadyRead(30000)) << editor.readAllStandardError().constData();
    ASSERT_EQ(editor.readLine().trimmed(), done);
}

} // namespace

TEST(TwoEditorsTest, TheSecondEditorFailsAtOnce)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS");
    cards.open();
    ASSERT_TRUE(cards.locate("ID", 1));
    QProcess other;
    startEditor(other, f.db.path(), "lock", 1, "locked");
    try {
        cards.edit();
        FAIL() << "the row is held by the other program";
    } catch (const EFBError &error) {
        EXPECT_TRUE(error.ibErrorCode() == isc_deadlock || error.ibErrorCode() == isc_lock_conflict)
            << error.message().toStdString();
    }
    EXPECT_EQ(cards.state(), DataSetState::Browse);
    EXPECT_FALSE(cards.postTransaction()->inTransaction());
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    cards.edit(); // released by the other program's cancel
    EXPECT_EQ(cards.state(), DataSetState::Edit);
    cards.cancel();
}

TEST(TwoEditorsTest, PostingARowAnotherProgramDeletedMovesOn)
{
    TableFixture f;
    f.db.run({"insert into CARDS (ID, NAME1) values (3, 'C')", "insert into CARDS (ID, NAME1) values (4, 'D')"});
    TFTable &cards = f.table("CARDS");
    cards.setUpdateOptions(cards.updateOptions() & ~TFCustomDataSet::opLockRecOnEdit);
    cards.open();
    ASSERT_TRUE(cards.locate("ID", 2));
    cards.edit();
    cards.fieldByName("NAME3")->setValue("x");
    QProcess other;
    startEditor(other, f.db.path(), "delete", 2, "deleted");
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0);
    try {
        cards.post();
        FAIL() << "the row is gone";
    } catch (const EFBError &error) {
        EXPECT_EQ(error.message(), TFCustomDataSet::rowGoneText);
        EXPECT_EQ(error.message(),
                  "The record was deleted or changed by another user!\r\nAfter refreshing you can try again");
    }
    EXPECT_EQ(cards.state(), DataSetState::Browse);
    EXPECT_EQ(cards.fieldByName("ID")->asInteger(), 3); // moved on to the next row
    // A retried post is no success: it raises the same failure again.
    EXPECT_THROW(cards.post(), EFBError);
    cards.first();
    EXPECT_NO_THROW(cards.post());
    EXPECT_EQ(f.count("select count(*) from CARDS where ID = 2"), 0);

    // With the lock on edit the deleted row is found missing on entering edit.
    TFTable &locking = f.table("CARDS");
    locking.open();
    ASSERT_TRUE(locking.locate("ID", 4));
    f.db.run({"delete from CARDS where ID = 4"});
    EXPECT_THROW(locking.edit(), EFBError);
    EXPECT_EQ(locking.state(), DataSetState::Browse);
}
