// The key commands, the reader of the server's answers, the owner dismissal
// and the record hooks of the card file, on a real database.
#include "CardsWindowFixture.h"

#include "BulkKeyRun.h"
#include "CommonTexts.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DemoSite.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "IssueChange.h"
#include "KeyCommands.h"
#include "OperatorQuestions.h"
#include "TDBGridEh.h"
#include "TTT.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The tests work on a seeded site with one operator, who holds the card right, logged in.
// commands() and journal() turn database rows into strings with the columns joined by |, so the
// queue and the journal are compared as text; asked and answer play the operator's side of the
// questions.
class CardCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.seedSite();
        user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
        f.start(user);
        // The hook captures this, so TearDown has to take it out before the fixture dies. answer
        // is read at each question, so a test may change it midway.
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            asked << text;
            return answer;
        });
    }
    void TearDown() override { SetOperatorQuestions({}); }

    // Ordered by ID to show the order of queuing. EVENT 28 issues a key and 29 takes it back,
    // POBJECT is the key and INFO the operator who gave the command.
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
    // Read as key 201, owner 101, card type 0, access level 3.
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
    // Each row carries the values of its own issue: type 0 and level 3 for key 201, type 1 and
    // level 0 for key 202.
    EXPECT_EQ(journal(29), QStringList({"201|101|0|3", "202|101|1|0"}));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PCARD=101").toInt(), 2)
        << "the issues stay until the server has taken the keys out";

    // Made valid again: the date goes, no key moves.
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
    // The same call now undoes the dismissal, because the owner has a date in DDIVORCE. The hook
    // ticks the check box again, yet the queue stays at the two rows of the first call.
    EXPECT_TRUE(f.form->OwnerDeleteDialog());
    EXPECT_TRUE(question.endsWith(QStringLiteral("как действительный ?"))) << question.toStdString();
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=101 AND DDIVORCE IS NULL").toInt(), 1);
    EXPECT_EQ(commands().size(), 2);
}

// "Нет" with the keys ticked deletes the owner: his issues go with the
// take-back commands, so nothing holds his row when the table tools delete it.
TEST_F(CardCommands, DeletingAnOwnerWithKeysTakesThemBackAndTheOwnerGoes)
{
    TFormMain &form = *f.form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.DBGridCards->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(LocateRecord(form.Tables().TableCards, QStringLiteral("ID"), 101));
    // Yes would mark the owner dismissed; No goes on to deletion, and checked adds the return of
    // his keys.
    form.askOwnerDelete = [](const QString &, const QString &check, bool &checked) {
        EXPECT_EQ(check, QStringLiteral("Вернуть выданные карты"));
        checked = true;
        return QMessageBox::No;
    };
    QStringList toolQuestions;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        toolQuestions << text;
        return QMessageBox::Yes;
    });
    // Removes the hook even when an ASSERT leaves the test early, since the hook refers to a local
    // list.
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    ASSERT_TRUE(form.TT->ActionDelRec->isEnabled());
    form.TT->ActionDelRec->trigger();

    EXPECT_EQ(toolQuestions.size(), 1) << "the table tools' own question, and no error: " << toolQuestions.join('|').toStdString();
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=101").toInt(), 0) << "the owner is deleted";
    EXPECT_EQ(commands(), QStringList({QStringLiteral("29|201|%1|0").arg(user), QStringLiteral("29|202|%1|0").arg(user)}))
        << "and both keys leave the controllers";
    // PCARD must be 0 here: a journal row naming 101 would keep the owner from being deleted, as
    // the next test shows.
    EXPECT_EQ(f.db.rows("SELECT PKEY, PCARD, \"COMMENT\" FROM EVENTS WHERE EVENT=29 ORDER BY PKEY"),
              QStringList({"201|0|Иванов Иван", "202|0|Иванов Иван"}))
        << "the journal names the owner in its comment, not by his deleted row";
}

// An owner the journal names cannot be deleted: he keeps his keys and the
// operator is told to mark him dismissed.
TEST_F(CardCommands, AnOwnerTheJournalNamesKeepsHisKeysAndIsNotDeleted)
{
    f.db.run({"INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT) VALUES (739951, 1000, 101, 3, 100)"});
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("ID"), 101));
    f.form->askOwnerDelete = [](const QString &, const QString &, bool &checked) {
        checked = true;
        return QMessageBox::No;
    };
    EXPECT_TRUE(f.form->OwnerDeleteDialog()) << "handled: the table tools delete nothing";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("Пометьте его как уволенного"))) << asked.first().toStdString();
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PCARD=101").toInt(), 2);
    // The refusal has to come before any take-back: had the keys been withdrawn first, rows of
    // event 29 would be queued here.
    EXPECT_TRUE(commands().isEmpty());
}

// Each key change and its command row are one transaction: when the command
// cannot be queued, the change is not stored either.
TEST_F(CardCommands, AKeyChangeWhoseCommandCannotBeQueuedIsNotStored)
{
    // The trigger makes every insert into EVOUT fail in the database itself, so the error arises
    // while the change is being stored and not in a check made beforehand.
    f.db.run({"CREATE EXCEPTION E_NO_COMMANDS 'no commands'",
              "CREATE TRIGGER REFUSE_COMMANDS FOR EVOUT BEFORE INSERT AS BEGIN EXCEPTION E_NO_COMMANDS; END"});
    const TDMTables &t = f.form->Tables();
    TKeyCommands &commandsOf = *f.form->Commands;
    TBulkKeyRun bulk(*f.dm, commandsOf, t.TableCardKeys);
    const auto bulkRun = [&](TBulkKeyRule::Kind kind) {
        TBulkKeyRule rule;
        rule.kind = kind;
        rule.prolongTo = QDateTime(QDate(2030, 1, 1), QTime());
        bulk.Run(bulk.Select({}, rule), rule, QString(), {});
    };
    const struct
    {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"dismissal with its take-backs", [&] { commandsOf.SetOwnerFired(101, true, true); }},
        {"take-back before the owner's deletion", [&] { commandsOf.TakeBackOwnerKeys(101, QString()); }},
        {"bulk take-back", [&] { bulkRun(TBulkKeyRule::TakeBack); }},
        {"bulk prolongation", [&] { bulkRun(TBulkKeyRule::Prolong); }},
        {"key editor's change of the access level",
         [&] {
             ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
             ASSERT_TRUE(LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), 201));
             // The old values must be read before the edit, as PostIssueChange is handed them
             // beside the edited record. Here the access level goes from 3 to 0.
             const TIssueValues was = ReadIssueValues(t.TableCardKeys);
             t.TableCardKeys->edit();
             t.TableCardKeys->fieldByName(QStringLiteral("PALEVEL"))->setValue(0);
             // PostIssueChange is expected to throw with the record still being edited; the guard
             // then cancels the edit, so the unsaved level cannot be posted by a later step.
             const auto cancel = qScopeGuard([&] { CancelTable(t.TableCardKeys); });
             PostIssueChange(commandsOf, t.TableCardKeys, was, false, QString());
         }},
    };
    const QString issues = QStringLiteral("SELECT PKEY, PCARD, PALEVEL, DTO FROM CKEYS ORDER BY PKEY");
    // Taken once before the loop, so a change that leaks from one case also shows in those after
    // it.
    const QStringList before = f.db.rows(issues);
    for (const auto &c : cases) {
        EXPECT_ANY_THROW(c.change()) << c.what;
        EXPECT_EQ(f.db.rows(issues), before) << c.what;
        // The seeded site already has one dismissed owner, so 1 means that nobody was added; a
        // stored dismissal from the first case would make it 2.
        EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE DDIVORCE IS NOT NULL").toInt(), 1) << c.what;
        EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT IN (28, 29)").toInt(), 0)
            << c.what << ": nothing journaled";
    }
}

// The real question on the demo site: the keys' check box is ticked from
// the start, and "Да" dismisses the owner with the take-back of his key.
TEST(CardDismissal, TheQuestionOffersToTakeTheKeysBack)
{
    // No question hook is set here, unlike in the fixture, so OwnerDeleteDialog opens the real
    // message box.
    CardsWindowFixture f;
    FillDemoSite(f.db.db());
    const int user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
    f.start(user);
    TFormMain &form = *f.form;
    form.resize(1200, 760);
    form.show();
    // The owner is found by N, which need not equal the record's ID; the ID is then read from the
    // row for the query below.
    ASSERT_TRUE(LocateRecord(form.Tables().TableCards, QStringLiteral("N"), 101));
    const int owner = form.Tables().TableCards->fieldByName(QStringLiteral("ID"))->asInteger();
    QString question, checkText;
    bool checkedAtFirst = false;
    // OwnerDeleteDialog blocks in the box's own event loop, so the answer is queued beforehand:
    // the timer fires once that loop runs and finds the box as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        if (box->checkBox()) {
            checkText = box->checkBox()->text();
            checkedAtFirst = box->checkBox()->isChecked();
        }
        SaveShotOver(form, *box, QStringLiteral("dismissal-with-keys"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(form.OwnerDeleteDialog());
    EXPECT_EQ(question, QStringLiteral("Пометить Соколова Анна Петровна как уволенный ?"));
    EXPECT_EQ(checkText, QStringLiteral("Вернуть выданные карты"));
    EXPECT_TRUE(checkedAtFirst);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE ID=%1 AND DDIVORCE IS NOT NULL").arg(owner))
                  .toInt(),
              1);
    EXPECT_EQ(f.db.rows("SELECT EVENT, POBJECT FROM EVOUT WHERE EVENT=29"), QStringList{"29|1"});
    SaveShot(form, QStringLiteral("dismissal-with-keys-done"));
}

TEST_F(CardCommands, AFailedAnswerForThisOperatorIsOfferedAgainAndOthersAreIgnored)
{
    // Of the three answers one calls for a question. The first is a failure addressed to another
    // operator (INFO is user + 1), the second a success, since a failed command comes back with
    // its event number negated. The third is the failed take-back of key 202.
    f.db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (-28, 201, %1, -1)").arg(user + 1),
              QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (28, 201, %1, -1)").arg(user),
              QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (-29, 202, %1, -1)").arg(user)});
    TKeyCommands &commandsOf = *f.form->Commands;
    commandsOf.ReadEvInfo();
    commandsOf.ReadEvInfo(); // read twice, handled once
    EXPECT_EQ(commandsOf.QueuedCount(), 1);
    // ReadEvInfo collects the failures in a queue and TimerInfoTimer works it off: it asks, and on
    // a yes puts the command into EVOUT anew.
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
    // A seeded key already has the number 1001.
    keys->fieldByName(QStringLiteral("K"))->setValue(1001);
    EXPECT_THROW(keys->post(), EAbort);
    ASSERT_EQ(asked.size(), 1);
    // Ten characters are enough to recognise the message; further on the text depends on its
    // argument, which is left empty here.
    EXPECT_TRUE(asked.first().startsWith(FormatStr(9184, {QString()}).left(10)));
    // Browse shows that the inserted row was cancelled, so the next append() starts a new one.
    EXPECT_EQ(keys->state(), DataSetState::Browse);

    keys->append();
    // The top bit makes the 32-bit value negative: -2147483648 + 77 = -2147483571 is stored, while
    // the name shows the low part, 77 = 4D in hex.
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
    // The layout goes between the entry and the post, as when another user deletes it, so post()
    // meets a reference that was good when it was entered.
    f.db.run({"DELETE FROM MAKETS WHERE ID=7"});
    issues->post();
    EXPECT_EQ(f.db.rows("SELECT PCARD, PMAKET FROM CKEYS WHERE PKEY=204"), QStringList{"105|0"})
        << "the deleted layout becomes none";

    // The issue is deleted before its owner, because it refers to him. From here on 105 is an
    // owner who does not exist.
    f.db.run({"DELETE FROM CKEYS WHERE PKEY=204", "DELETE FROM CARDS WHERE ID=105"});
    issues->append();
    issues->fieldByName(QStringLiteral("PKEY"))->setValue(204);
    issues->fieldByName(QStringLiteral("PCARD"))->setValue(105);
    issues->fieldByName(QStringLiteral("CARDTYPE"))->setValue(0);
    EXPECT_THROW(issues->post(), EAbort);
    // A missing layout could be replaced by 0, but a missing owner makes the post fail. The row
    // stays open with its values, unlike that of a duplicate key number.
    EXPECT_EQ(issues->state(), DataSetState::Insert) << "the operator chooses an owner that exists";
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY=204").toInt(), 0) << "never issued without its owner";
    issues->cancel();
}

TEST_F(CardCommands, NewExtraFieldsAndValuesTakeTheirNumbersFromGenerators)
{
    const TDMTables &t = f.form->Tables();
    // The test sets neither N here nor ID below, so the numbers found in the database were filled
    // in by the append or the post.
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
    // Field 10 starts with the values 1 and 2, so the two appended ones must take 3 and 4.
    EXPECT_EQ(f.db.rows("SELECT ID FROM VFIELDS WHERE PFIELD=10 ORDER BY ID"), QStringList({"1", "2", "3", "4"}));
}

} // namespace
