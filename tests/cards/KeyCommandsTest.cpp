// The key commands, the reader of the server's answers, the owner dismissal
// and the record hooks of the card file, on a real database.
#include "CardsWindowFixture.h"

#include "CommonTexts.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EAbort.h"
#include "KeyCommands.h"
#include "OperatorQuestions.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

class CardCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.seedSite();
        user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
        f.start(user);
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            asked << text;
            return answer;
        });
    }
    void TearDown() override { SetOperatorQuestions({}); }

    QStringList commands() { return f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT WHERE EVENT IN (28, 29) ORDER BY ID")); }
    QStringList journal(int event)
    {
        return f.db.rows(QStringLiteral("SELECT PKEY, PCARD, PCARDTYPE, PALEVEL FROM EVENTS WHERE EVENT=%1 ORDER BY PKEY")
                             .arg(event));
    }

    CardsWindowFixture f;
    int user = 0;
    QStringList asked;
    bool answer = true;
};

TEST_F(CardCommands, IssuingAKeyQueuesItsCommandAndJournalsTheIssue)
{
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
    ASSERT_TRUE(LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), 201));
    f.form->Commands->PutKey(201, 101, 0, QString());
    EXPECT_EQ(commands(), QStringList{QStringLiteral("28|201|%1|0").arg(user)});
    EXPECT_EQ(journal(28), QStringList{"201|101|0|3"}) << "the issue's card type and access level";
}

TEST_F(CardCommands, DismissingAnOwnerQueuesTheTakeBackOfHisKeysWithTheDate)
{
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
    QString question, checkBox;
    f.form->askOwnerDelete = [&](const QString &text, const QString &check, bool &checked) {
        question = text;
        checkBox = check;
        checked = true;
        return QMessageBox::Yes;
    };
    EXPECT_TRUE(f.form->OwnerDeleteDialog());
    EXPECT_TRUE(question.startsWith(QStringLiteral("Пометить Иванов")));
    EXPECT_EQ(checkBox, QStringLiteral("Вернуть выданные карты"));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=101 AND DDIVORCE IS NOT NULL").toInt(), 1);
    EXPECT_EQ(commands(), QStringList({QStringLiteral("29|201|%1|0").arg(user), QStringLiteral("29|202|%1|0").arg(user)}));
    EXPECT_EQ(journal(29), QStringList({"201|101|0|3", "202|101|1|0"}));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PCARD=101").toInt(), 2)
        << "the issues stay until the server has taken the keys out";

    // Made valid again: the date goes, no key moves.
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
    EXPECT_TRUE(f.form->OwnerDeleteDialog());
    EXPECT_TRUE(question.endsWith(QStringLiteral("как действительный ?"))) << question.toStdString();
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=101 AND DDIVORCE IS NULL").toInt(), 1);
    EXPECT_EQ(commands().size(), 2);
}

TEST_F(CardCommands, AFailedAnswerForThisOperatorIsOfferedAgainAndOthersAreIgnored)
{
    f.db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (-28, 201, %1, -1)").arg(user + 1),
              QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (28, 201, %1, -1)").arg(user),
              QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (-29, 202, %1, -1)").arg(user)});
    TKeyCommands &commandsOf = *f.form->Commands;
    commandsOf.ReadEvInfo();
    commandsOf.ReadEvInfo(); // read twice, handled once
    EXPECT_EQ(commandsOf.QueuedCount(), 1);
    commandsOf.TimerInfoTimer();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Ошибка при возврате карты Карта 2 !\nПовторить ?")});
    EXPECT_EQ(commands(), QStringList{QStringLiteral("29|202|%1|0").arg(user)}) << "sent again";

    answer = false;
    asked.clear();
    f.db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (-28, 999, %1, -1)").arg(user)});
    commandsOf.ReadEvInfo();
    commandsOf.TimerInfoTimer();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Ошибка при выдаче карты !\nПовторить ?")}) << "an unknown key";
    EXPECT_EQ(commands().size(), 1) << "not sent again on No";
}

TEST_F(CardCommands, ADuplicateKeyNumberIsToldAndTheRowDropped)
{
    TFTable *keys = f.form->Tables().TableKeys;
    keys->append();
    keys->fieldByName(QStringLiteral("K"))->setValue(1001);
    EXPECT_THROW(keys->post(), EAbort);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith(FormatStr(9184, {QString()}).left(10)));
    EXPECT_EQ(keys->state(), DataSetState::Browse);

    keys->append();
    keys->fieldByName(QStringLiteral("K"))->setValue(int(0x80000000u | 77u));
    keys->post();
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM KEYS WHERE K=-2147483571").toString(), QStringLiteral("4D"))
        << "a new key is named by its number in the system's key format";
}

TEST_F(CardCommands, AnIssueKeepsItsOwnerAndLosesAReferenceThatWasDeleted)
{
    TFTable *issues = f.form->Tables().TableCardKeys;
    f.form->ActionCardKeys->trigger();
    f.db.run({"INSERT INTO MAKETS (ID, NAME) VALUES (7, 'Пропуск')", "INSERT INTO CARDS (ID, N, NAME1) VALUES (105, 5, 'Новиков')"});
    issues->append();
    issues->fieldByName(QStringLiteral("PKEY"))->setValue(204);
    issues->fieldByName(QStringLiteral("PCARD"))->setValue(105);
    issues->fieldByName(QStringLiteral("CARDTYPE"))->setValue(0);
    issues->fieldByName(QStringLiteral("PALEVEL"))->setValue(0);
    issues->fieldByName(QStringLiteral("PGLEVEL"))->setValue(0);
    issues->fieldByName(QStringLiteral("PMAKET"))->setValue(7);
    f.db.run({"DELETE FROM MAKETS WHERE ID=7"});
    issues->post();
    EXPECT_EQ(f.db.rows("SELECT PCARD, PMAKET FROM CKEYS WHERE PKEY=204"), QStringList{"105|0"})
        << "the deleted layout becomes none";

    f.db.run({"DELETE FROM CKEYS WHERE PKEY=204", "DELETE FROM CARDS WHERE ID=105"});
    issues->append();
    issues->fieldByName(QStringLiteral("PKEY"))->setValue(204);
    issues->fieldByName(QStringLiteral("PCARD"))->setValue(105);
    issues->fieldByName(QStringLiteral("CARDTYPE"))->setValue(0);
    EXPECT_THROW(issues->post(), EAbort);
    EXPECT_EQ(issues->state(), DataSetState::Insert) << "the operator chooses an owner that exists";
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY=204").toInt(), 0) << "never issued without its owner";
    issues->cancel();
}

TEST_F(CardCommands, NewExtraFieldsAndValuesTakeTheirNumbersFromGenerators)
{
    const TDMTables &t = f.form->Tables();
    t.TableFields->append();
    t.TableFields->fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("Рост"));
    t.TableFields->post();
    EXPECT_GT(f.db.scalar("SELECT N FROM FIELDS WHERE NAME='Рост'").toInt(), 2) << "above the stored order numbers";
    t.TableVFields->append();
    t.TableVFields->fieldByName(QStringLiteral("PFIELD"))->setValue(10);
    t.TableVFields->fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("CD 456"));
    t.TableVFields->post();
    t.TableVFields->append();
    t.TableVFields->fieldByName(QStringLiteral("PFIELD"))->setValue(10);
    t.TableVFields->fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("EF 789"));
    t.TableVFields->post();
    EXPECT_EQ(f.db.rows("SELECT ID FROM VFIELDS WHERE PFIELD=10 ORDER BY ID"), QStringList({"1", "2", "3", "4"}));
}

} // namespace
