// The key scan of the card file on a real database: what a reading becomes
// in the key list, in the issue being edited and in the current rows.
#include "CardsWindowFixture.h"
#include "RecordedQuestions.h"

#include "CardKeyScan.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "OperatorQuestions.h"

#include <gtest/gtest.h>

namespace {

// The reader's code of a stored key number.
qint64 readerCode(int stored)
{
    // Flips the top bit, which is its own inverse: stored 1003 becomes 0x800003EB. The unsigned
    // type keeps the widened result positive.
    return quint32(stored) ^ 0x80000000u;
}

// Feeds codes to ScanKey() and watches three places: the key list, the row being edited and the
// current card. Unlike the key editor's tests, questions are answered Yes here, which the
// registration of an unknown key depends on.
class KeyScan : public ::testing::Test
{
protected:
    void start(const QStringList &rights)
    {
        f.seedSite();
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
    }
    int keyCount() { return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEYS WHERE ID>0")).toInt(); }

    CardsWindowFixture f;
    RecordedQuestions questions;
    QStringList &asked = questions.asked;
};

TEST_F(KeyScan, AnIssuedKeyMakesItsOwnerAndIssueCurrent)
{
    start({"RIGHT_CARDS"});
    const TDMTables &t = f.form->Tables();
    // Starts on another card, so that arriving at 102 proves the scan moved the rows.
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 103));
    QString text;
    f.form->ScanKey(readerCode(1003), 0, text, true);
    EXPECT_EQ(t.TableCards->fieldByName(QStringLiteral("ID"))->asInteger(), 102);
    EXPECT_EQ(t.TableCardKeys->fieldByName(QStringLiteral("PKEY"))->asInteger(), 203);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(asked.isEmpty());

    // A known key issued to nobody is told once.
    f.form->ScanKey(readerCode(1004), 0, text, true);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Карта 4")));
}

TEST_F(KeyScan, AnOpenKeyRowOnlyTakesTheNumberAndText)
{
    start({"RIGHT_CARDS"});
    const TDMTables &t = f.form->Tables();
    // With a key row open for input, the reading fills that row and neither searches for an owner
    // nor asks.
    t.TableKeys->append();
    QString text;
    f.form->ScanKey(0x1234, 0, text, true);
    // The stored number has the top bit flipped, so 0x1234 is kept as 0x80001234, a negative int.
    EXPECT_EQ(t.TableKeys->fieldByName(QStringLiteral("K"))->asInteger(), int(0x80001234u));
    EXPECT_EQ(t.TableKeys->fieldByName(QStringLiteral("NAME"))->asString(), text);
    EXPECT_TRUE(asked.isEmpty());
    t.TableKeys->cancel();
}

TEST_F(KeyScan, AnUnknownKeyIsRegisteredAfterTheQuestionAndGoesIntoTheIssueBeingEdited)
{
    start({"RIGHT_CARDS"});
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 103));
    t.TableCardKeys->append();
    const int before = keyCount();
    QString text;
    f.form->ScanKey(0x5555, 0, text, true);
    EXPECT_EQ(asked.size(), 1) << "asked to register the key";
    EXPECT_EQ(keyCount(), before + 1);
    // Looks the new key up by its stored number, to compare its ID with the one put into the open
    // issue.
    const int id = f.db.scalar(QStringLiteral("SELECT ID FROM KEYS WHERE K=%1").arg(int(0x80005555u))).toInt();
    EXPECT_EQ(t.TableCardKeys->fieldByName(QStringLiteral("PKEY"))->asInteger(), id);
    // Drops the unposted issue but not the key registered for it, hence two more keys than before
    // after the next scan.
    t.TableCardKeys->cancel();

    // Without asking (doAsk off) a further key is added silently.
    asked.clear();
    f.form->ScanKey(0x5556, 0, text, false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(keyCount(), before + 2);
}

TEST_F(KeyScan, NoReadingAndNoRightAddNothing)
{
    start({"RIGHT_CARDS_OWNERS", "RIGHT_CARDKEYS"});
    const int before = keyCount();
    // A leftover text makes it visible that an unread code clears the output instead of leaving it
    // alone.
    QString text = QStringLiteral("old");
    f.form->ScanKey(0, 0, text, true);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(asked.isEmpty()) << "an unread code asks nothing";
    // These rights do not allow a new key, so the one message recorded is followed by no insert
    // although the answer would be Yes.
    f.form->ScanKey(0x7777, 0, text, true);
    EXPECT_EQ(keyCount(), before);
    ASSERT_EQ(asked.size(), 1) << "the operator learns the key is not registered";
}

} // namespace
