// The key editor on a real database: the defaults of a new issue, the
// checks before a key is issued and the command each change sends.
#include "CardsWindowFixture.h"
#include "RecordedQuestions.h"

#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormCardKeys.h"
#include "OperatorQuestions.h"
#include "TDBEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the key editor window against a seeded database and checks what it stores, asks and
// sends. Each test calls start() before it opens an editor through change() or issue(), or by its
// own constructor call for a take-back. Editor and tests work on the same current row of
// TableCardKeys, so set() can alter a field directly and OkClick() then acts on it. The outcome is
// read back through commands(), the recorded questions and plain SQL.
class KeyEditor : public ::testing::Test
{
public:
    void start(const QStringList &rights = {"RIGHT_CARDS"})
    {
        f.seedSite();
        // The levels use UPDATE OR INSERT because rows 1 and 2 may already exist; either way they
        // end up with known names. Issue 201 gets a fixed period that later tests change or expect
        // to find untouched, and USE=2 makes key 204 the one the editor refuses.
        f.db.run({"INSERT INTO MAKETS (ID, NAME) VALUES (1, 'Пропуск')",
                  "INSERT INTO MAKETS (ID, NAME) VALUES (2, 'Гость')",
                  "UPDATE OR INSERT INTO ALEVELS (ID, NAME) VALUES (1, 'Нет доступа') MATCHING (ID)",
                  "UPDATE OR INSERT INTO ALEVELS (ID, NAME) VALUES (2, 'Полный доступ') MATCHING (ID)",
                  "UPDATE OR INSERT INTO GLEVELS (ID, NAME) VALUES (1, 'Нет') MATCHING (ID)",
                  "UPDATE OR INSERT INTO GLEVELS (ID, NAME) VALUES (2, 'Все') MATCHING (ID)",
                  "UPDATE CKEYS SET DFROM='2026-01-01 08:00:00', DTO='2026-12-31 08:00:00' WHERE PKEY=201",
                  "UPDATE KEYS SET USE=2 WHERE ID=204"});
        user = f.addOperator(QStringLiteral("Оператор"), rights);
        f.start(user);
    }
    // Members are destroyed in reverse order, so questions would go before editor. Resetting here
    // destroys the window while the question recorder still exists.
    void TearDown() override { editor.reset(); }
    // Opens an existing issue of card 101. The card is made current first, then its key row, and
    // the editor is constructed on that position. EXPECT is used rather than ASSERT because ASSERT
    // needs a function returning void.
    TFormCardKeys &change(int key)
    {
        EXPECT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), 101));
        EXPECT_TRUE(LocateRecord(t().TableCardKeys, QStringLiteral("PKEY"), key));
        editor = std::make_unique<TFormCardKeys>(*f.form, TFormCardKeys::kmChange);
        return *editor;
    }
    // Opens the editor on a row that is appended but not yet posted, so the defaults of a new
    // issue can be read from the fields at once.
    TFormCardKeys &issue(int owner)
    {
        EXPECT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), owner));
        t().TableCardKeys->append();
        editor = std::make_unique<TFormCardKeys>(*f.form, TFormCardKeys::kmIssue);
        return *editor;
    }
    void set(const char *column, const QVariant &value)
    {
        // After issue() the row is already in insert state and must stay so; only a browsed row,
        // as after change(), needs edit() first.
        if (!IsEditing(t().TableCardKeys))
            t().TableCardKeys->edit();
        t().TableCardKeys->fieldByName(QString::fromLatin1(column))->setValue(value);
    }
    const TDMTables &t() { return f.form->Tables(); }
    // Each row comes back as EVENT|POBJECT|MISC, for example "28|201|260": event 28 for key 201
    // with comment type 260. In these tests 28 goes with an issue and 29 with a take-back.
    // Ordering by ID shows which was written first.
    QStringList commands()
    {
        return f.db.rows("SELECT EVENT, POBJECT, MISC FROM EVOUT WHERE EVENT IN (28, 29) ORDER BY ID");
    }

    CardsWindowFixture f;
    int user = 0;
    std::unique_ptr<TFormCardKeys> editor;
    RecordedQuestions questions{false};
    // References into questions, so setting answer to true in a test changes the reply to the
    // questions that follow. The recorder starts with No.
    QStringList &asked = questions.asked;
    bool &answer = questions.answer;
};

TEST_F(KeyEditor, EachChangeSendsItsCommentType)
{
    start();
    const struct
    {
        const char *what;
        std::function<void(KeyEditor &)> change;
        bool reissue;
        QStringList sent;
    } cases[] = {
        {"nothing, OK", [](KeyEditor &) {}, false, {}},
        {"nothing, re-issue", [](KeyEditor &) {}, true, {"28|201|253"}},
        {"layout", [](KeyEditor &k) { k.editor->ChooseMaket(1); }, false, {"28|201|260"}},
        {"layout and period",
         [](KeyEditor &k) {
             k.editor->ChooseMaket(2);
             k.set("DTO", QDateTime(QDate(2027, 6, 30), QTime(8, 0)));
         },
         false,
         {"28|201|260"}},
        {"period",
         [](KeyEditor &k) { k.set("DTO", QDateTime(QDate(2027, 12, 31), QTime(8, 0))); },
         false,
         {"28|201|0"}},
        {"access level", [](KeyEditor &k) { k.set("PALEVEL", 2); }, false, {"28|201|257"}},
    };
    for (const auto &c : cases) {
        // Clears the commands of the previous case, so that commands() shows this one alone.
        f.db.run({"DELETE FROM EVOUT"});
        change(201);
        c.change(*this);
        editor->OkClick(c.reissue);
        EXPECT_EQ(commands(), c.sent) << c.what;
        // Assigning a new editor in change() would construct it before the old one is destroyed;
        // the reset keeps two windows from sharing the row.
        editor.reset();
    }
}

TEST_F(KeyEditor, AReplacedKeyGoesBackBeforeTheNewOneIsIssued)
{
    start();
    change(202);
    editor->ChooseKey(203); // issued to another owner
    editor->OkClick(false);
    EXPECT_TRUE(asked.contains(QStringLiteral("Карта Карта 3 уже выдана другому владельцу!")));
    EXPECT_TRUE(commands().isEmpty());
    // A key nobody holds. The same window goes on after the refusal, so the refusal must not have
    // closed it or spoilt the issue being edited.
    f.db.run({"INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (205, 1005, 'Карта 5', 0)"});
    editor->ChooseKey(205);
    editor->OkClick(false);
    // The order matters as well as the content: the command for the old key 202 has to precede the
    // one for 205.
    EXPECT_EQ(commands(), (QStringList{"29|202|0", "28|205|0"}));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY=205 AND PCARD=101").toInt(), 1);
}

// The end date is one calendar month on, less a day: 31.01.2027 gives 28.02.2027, then 27.02.2027,
// with 09:00 kept.
TEST_F(KeyEditor, ANewTemporaryCardLastsACalendarMonthAndAFaultyKeyIsRefused)
{
    start();
    issue(103);
    EXPECT_EQ(t().TableCardKeys->fieldByName(QStringLiteral("PALEVEL"))->asInteger(), 2)
        << "full access for an operator who may give it";
    set("DFROM", QDateTime(QDate(2027, 1, 31), QTime(9, 0)));
    // The click computes DTO from DFROM, so the start date has to be set before it. Button id 1 is
    // also the CARDTYPE expected in the stored row.
    editor->RadioGroupCardType->button(1)->click();
    EXPECT_EQ(t().TableCardKeys->fieldByName(QStringLiteral("DTO"))->asDateTime(),
              QDateTime(QDate(2027, 2, 27), QTime(9, 0)));
    editor->ChooseKey(204);
    editor->OkClick(false);
    EXPECT_TRUE(asked.contains(QStringLiteral("Нельзя выдать неисправную карту!")));
    // The key is repaired directly in the database and not chosen again, so the second OK has to
    // see its present state rather than one remembered from ChooseKey().
    f.db.run({"UPDATE KEYS SET USE=0 WHERE ID=204"});
    editor->OkClick(false);
    EXPECT_EQ(commands(), QStringList{"28|204|0"});
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY=204 AND PCARD=103 AND CARDTYPE=1 "
                          "AND DTO='2027-02-27 09:00:00'")
                  .toInt(),
              1);
}

TEST_F(KeyEditor, WithoutTheRightToFullAccessANewIssueHasNoAccess)
{
    // Another right type grants level 2; this operator's does not.
    f.db.run({"INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (50, 'Охрана', ' 2/-9/2 ')"});
    start({"RIGHT_CARDS_OWNERS", "RIGHT_CARDKEYS", "RIGHT_CARDKEYS_NEW"});
    // Same card as in the temporary card test, where RIGHT_CARDS led to level 2; with these
    // narrower rights the default falls to 1.
    issue(103);
    EXPECT_EQ(t().TableCardKeys->fieldByName(QStringLiteral("PALEVEL"))->asInteger(), 1);
}

TEST_F(KeyEditor, ACancelledNewPassLeavesNoKey)
{
    start();
    // Counted before the pass page is opened, so a key row left behind by that page would show as
    // a difference at the end.
    const int keys = f.db.scalar("SELECT COUNT(*) FROM KEYS").toInt();
    issue(103);
    editor->PageControlKey->setCurrentIndex(TFormCardKeys::pgPass);
    EXPECT_FALSE(editor->EditPassNumber->text().isEmpty()) << "a pass number at once";
    editor->ButtonCancel->click();
    // The window is destroyed before counting, so the check covers its closing as well as the
    // Cancel click.
    editor.reset();
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM KEYS").toInt(), keys);
}

TEST_F(KeyEditor, TakeBackAsksAndSendsTheCommand)
{
    start();
    LocateRecord(t().TableCards, QStringLiteral("ID"), 101);
    LocateRecord(t().TableCardKeys, QStringLiteral("PKEY"), 201);
    editor = std::make_unique<TFormCardKeys>(*f.form, TFormCardKeys::kmTakeBack);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Возврат"));
    editor->OkClick(false);
    EXPECT_TRUE(commands().isEmpty()) << "No to the question";
    // The same window is asked twice: No sends nothing and leaves the issue in place, so Yes can
    // still take it back.
    answer = true;
    editor->OkClick(false);
    EXPECT_EQ(commands(), QStringList{"29|201|0"});
    EXPECT_EQ(asked.first(), QStringLiteral("Вернуть карту Карта 1 ?"));
}

// An impossible end date is told in our words; the window stays open with
// what was typed, no command goes out, and Cancel leaves the issue as stored.
TEST_F(KeyEditor, AnImpossibleDateIsToldAndCancelLeavesTheIssueAsStored)
{
    start();
    TFormCardKeys &e = change(201);
    auto *to = e.findChild<TDBEdit *>(QStringLiteral("DBEditDTo"));
    ASSERT_NE(to, nullptr);
    to->setText(QStringLiteral("31.02.2027"));
    // QLineEdit clears its modified flag in setText(), so the flag is set by hand to make the text
    // count as typed.
    to->setModified(true);
    e.ButtonOK->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("такой даты нет"))) << asked[0].toStdString();
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_TRUE(commands().isEmpty());
    e.ButtonCancel->click();
    EXPECT_FALSE(IsEditing(t().TableCardKeys));
    // The date start() stored, read from the database rather than from the field, which could
    // still hold an edit.
    EXPECT_EQ(f.db.scalar("SELECT CAST(DTO AS DATE) FROM CKEYS WHERE PKEY=201").toDate(), QDate(2026, 12, 31));
}

} // namespace

// The owner's number and name and the key number come from the issue and the
// chosen key: typing into them changes nothing, and they look so, in the
// window's colour rather than an edit's.
TEST_F(KeyEditor, TheOwnerAndTheKeyNumberTakeNoTypingAndLookIt)
{
    start();
    TFormCardKeys &e = change(201);
    const QColor windowColour = e.palette().color(QPalette::Window);
    for (const char *name : {"DBEditLTABN", "DBEditCFIO", "EditKeyNumber", "EditPassNumber"}) {
        auto *box = e.findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        // The text is compared with what was shown before typing, so the test needs no knowledge
        // of the seeded owner and also holds for an empty box.
        const QString shown = box->text();
        QTest::keyClicks(box, QStringLiteral("99"));
        EXPECT_EQ(box->text(), shown) << name;
        EXPECT_EQ(box->palette().color(QPalette::Base), windowColour) << name;
    }
    EXPECT_NE(e.EditKeyName->palette().color(QPalette::Base), windowColour) << "the key name stays editable";
}

// A key the owner holds already, issued to him again, is refused by the
// database; the message names the key chosen, not an empty one.
TEST_F(KeyEditor, AKeyIssuedTwiceIsRefusedByItsName)
{
    start();
    // Card 101 already holds key 201, so choosing 201 for this new row makes the duplicate.
    issue(101);
    editor->ChooseKey(201);
    editor->ButtonOK->click();
    EXPECT_TRUE(asked.contains(QStringLiteral("Ключ \"Карта 1\" уже выдан."))) << asked.join(" ; ").toStdString();
    EXPECT_NE(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(commands().isEmpty());
}
