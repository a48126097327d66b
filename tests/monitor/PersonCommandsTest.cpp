// The commands for one person: letting him through by hand and the
// anti-passback state of his keys, with the rows they leave.
#include "VistorWindowFixture.h"

#include "DM.h"
#include "FormFindCard.h"
#include "FormLetHimGo.h"
#include "FormSelectObject.h"
#include "LinkTestSupport.h"
#include "PersonCommands.h"
#include "StartUp.h"
#include "ToolBarOverflow.h"
#include "TreeData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QTabBar>
#include <QKeyEvent>
#include <QTimer>
#include <QPixmap>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sokolova ends up in PCARD columns and HerCard in PKEY. All three ids equal 1, so in an expected
// row such as 48|1|1|0 only the column order tells them apart.
constexpr int Sokolova = 1, HerCard = 1, EntryReader = 1;

// GoogleTest builds a new object of this class for each test, so rows added by one test body go
// through that test's own fixture member. Tests act through a dialog or a command function, then
// compare whole table rows as text, columns joined by | and SQL nulls written as null.
class PersonCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A store reader that her access level does not open.
        f.db.run({QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (50, 1, 'Склад', 1, 2)")});
        // Watching starts after the extra reader is inserted, so whatever the start reads from
        // PDEVICES already includes it.
        f.startWatchingAll();
    }
    QStringList commands()
    {
        // Columns come out as EVENT|POBJECT|INFO|MISC, in the order the commands were written.
        // Rows of event 136 are left out, so they never count in the expected sizes.
        return f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT WHERE EVENT <> 136 ORDER BY ID"));
    }
    QStringList journal(int event)
    {
        // The query has no ORDER BY, so the order of several rows is not fixed; the tests here
        // expect one row or none. PKEY, PCARD and PALEVEL are the last three columns.
        return f.db.rows(QStringLiteral("SELECT COMMENTTYPE, COMMENT, POBJECT, PKEY, PCARD, PALEVEL FROM EVENTS "
                                        "WHERE EVENT = %1").arg(event));
    }
    QStringList offered(TFormLetHimGo &form)
    {
        // Texts keep the drop-down's order, so comparing with a list checks the order as well as
        // the content.
        QStringList names;
        for (int i = 0; i < form.DBLookupComboBoxPDevice->count(); ++i)
            names << form.DBLookupComboBoxPDevice->itemText(i);
        return names;
    }

    // Dialogs are built on the test's stack from *f.dm and are destroyed before this member, which
    // must outlive them.
    VistorWindowFixture f;
};

TEST_F(PersonCommandsTest, AntiPassbackOfAPersonGoesToEachOfHisKeys)
{
    // Two stock cards more for her: three keys.
    f.db.run({QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, PALEVEL) SELECT FIRST 2 ID, 1, 3 FROM KEYS "
                             "WHERE NAME LIKE 'Запас%' ORDER BY ID")});
    // FIRST 2 ordered by ID takes the two stock keys with the lowest ids; with the one she already
    // has that makes three. The assertion stops the test here if the demo data differs, before the
    // counts below could mislead.
    const int keys = f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PCARD = 1")).toInt();
    ASSERT_EQ(keys, 3);
    // The return value is the number of keys commanded, and one EVOUT row is expected for each of
    // them.
    EXPECT_EQ(SetPersonAntiPassback(*f.dm, Sokolova, true), 3);
    const QStringList rows = commands();
    ASSERT_EQ(rows.size(), 3);
    for (const QString &row : rows) {
        // Indexes follow the SELECT in commands(): 0 is EVENT, 2 is INFO, 3 is MISC. MISC depends
        // on the current time, so it is only required to be positive.
        const QStringList values = row.split(QLatin1Char('|'));
        EXPECT_EQ(values.value(0), QStringLiteral("122"));
        EXPECT_EQ(values.value(2), QStringLiteral("0"));
        EXPECT_GT(values.value(3).toInt(), 0) << "the moment, packed";
    }
    // Three key commands still leave a single journal row: it names the person (PCARD 1) and no
    // key (PKEY 0).
    EXPECT_EQ(journal(126), QStringList{QStringLiteral("122|null|null|0|1|0")});
}

TEST_F(PersonCommandsTest, LettingThroughWritesItsRows)
{
    // An empty within means let through now; a time means a delayed pass. command is compared with
    // commands(), and journalComment is the COMMENT column of the event 30 row.
    struct Case
    {
        const char *what;
        bool byKey;
        std::optional<QTime> within;
        QString command, journalComment;
    };
    // A delayed pass negates the event and puts the period in INFO as milliseconds: 30 minutes is
    // 30 * 60 * 1000 = 1800000. MISC then holds the key id, or -1 for any key, while the immediate
    // pass for any key has 0 in both.
    const Case cases[] = {
        {"now, any key", false, std::nullopt, "48|1|1|0", "Гость"},
        {"within half an hour, by key", true, QTime(0, 30), "-48|1|1800000|1", "Гость (Позже в течение: 00:30:00)"},
        {"within a minute, any key", false, QTime(0, 1), "-48|1|60000|-1", "Гость (Позже в течение: 00:01:00)"},
    };
    for (const Case &c : cases) {
        // The cases share one database, so earlier rows are cleared first; otherwise the exact
        // one-row comparisons would fail from the second case on.
        f.db.run({QStringLiteral("DELETE FROM EVOUT"), QStringLiteral("DELETE FROM EVENTS WHERE EVENT = 30")});
        TFormLetHimGo form(*f.dm, Sokolova, EntryReader, HerCard);
        form.CheckBoxByKey->setChecked(c.byKey);
        form.ComboBoxReasons->setEditText(QStringLiteral("Гость"));
        QString asked;
        // Stands in for the question to the operator and keeps its text for the checks below. An
        // answer built from within, even an empty one, means yes; a default TAnswer, as in the
        // next test, means no.
        form.askTime = [&](const QString &question) {
            asked = question;
            return TFormLetHimGo::TAnswer(c.within);
        };
        EXPECT_TRUE(form.ButtonOkClick()) << c.what;
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Пропустить: Соколова Анна Петровна ?"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(c.byKey ? QStringLiteral("- по карте: Карта 016,05913") : QStringLiteral("- по любой карте")))
            << c.what;
        EXPECT_EQ(commands(), QStringList{c.command}) << c.what;
        // These are PKEY|PCARD|PALEVEL. By key the row names key 1 and level 3; for any key both
        // are 0 and only the person remains.
        const QString key = c.byKey ? QStringLiteral("1|1|3") : QStringLiteral("0|1|0");
        // COMMENTTYPE stays 48 for delayed passes too, although their command is -48; the delay
        // shows only in the comment. The two-argument arg() fills both places in one pass, so a
        // percent sign in the comment could not be taken for a placeholder.
        EXPECT_EQ(journal(30), QStringList{QStringLiteral("48|%1|1|%2").arg(c.journalComment, key)}) << c.what;
    }
}

TEST_F(PersonCommandsTest, NoLeavesTheDialogOpenAndWritesNothing)
{
    TFormLetHimGo form(*f.dm, Sokolova, EntryReader, HerCard);
    form.askTime = [](const QString &) { return TFormLetHimGo::TAnswer(); };
    // A no must return false before anything is written, so both EVOUT and the journal are checked
    // to be empty.
    EXPECT_FALSE(form.ButtonOkClick());
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(commands(), QStringList());
    EXPECT_EQ(journal(30), QStringList());
}

// The access points offered follow her access level while the box is
// checked; without an access point nothing is asked.
TEST_F(PersonCommandsTest, TheAccessLevelBoxNarrowsTheAccessPoints)
{
    // Reader 0 opens the dialog with no access point given, unlike the tests that pass
    // EntryReader.
    TFormLetHimGo form(*f.dm, Sokolova, 0, HerCard);
    EXPECT_EQ(offered(form), (QStringList{"Вход в офис", "Выход из офиса"}));
    form.CheckBoxCheckAccessLevel->setChecked(false);
    EXPECT_EQ(offered(form), (QStringList{"Вход в офис", "Выход из офиса", "Склад"}));
    // Index -1 clears the combo box selection, which is the state the missing access point message
    // is for.
    form.DBLookupComboBoxPDevice->setCurrentIndex(-1);
    // The hook fails the test if it is called at all: the access point has to be checked before
    // the question. The returned default answer means no.
    form.askTime = [](const QString &) -> TFormLetHimGo::TAnswer { ADD_FAILURE() << "asked"; return {}; };
    EXPECT_FALSE(form.ButtonOkClick());
    EXPECT_EQ(f.messages, QStringList{"Не указана точка прохода!"});
}

// The access point's drop-down is the picker's tree of readers under their
// controllers and panels: a reader chosen there goes into the box, one her
// access level does not open is refused with the reason.
TEST_F(PersonCommandsTest, TheAccessPointIsChosenInThePickersTreeOfReaders)
{
    TFormLetHimGo form(*f.dm, Sokolova, EntryReader, HerCard);
    // Opens the picker, chooses the reader by its exact text and returns the node texts from root
    // to reader.
    const auto choose = [&form](const QString &reader) {
        QStringList path;
        // showPopup() blocks while the modal picker is open, so the choice is queued beforehand
        // and runs inside the picker's event loop. The lambda captures reader and path by
        // reference, which holds only because showPopup() returns after it has run.
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<TFormSelectObject *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            const QList<QTreeWidgetItem *> found =
                picker->TreeViewObjects()->findItems(reader, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1) << reader.toStdString();
            // Climbing from the reader and prepending each parent puts the root first, so path[2]
            // is the panel and path[3] the reader.
            for (QTreeWidgetItem *node = found.first(); node; node = node->parent())
                path.prepend(node->text(0));
            picker->TreeViewObjects()->setCurrentItem(found.first());
            picker->ActionOkExecute();
        });
        form.DBLookupComboBoxPDevice->showPopup();
        return path;
    };
    const QStringList path = choose(QStringLiteral("Выход из офиса"));
    ASSERT_EQ(path.size(), 4) << path.join(" / ").toStdString() << ": site, controller, panel, reader";
    EXPECT_EQ(path[2], QStringLiteral("Панель главного входа"));
    EXPECT_EQ(form.DBLookupComboBoxPDevice->currentText(), QStringLiteral("Выход из офиса"));

    // A plain combo box would jump to the first item starting with the typed letter, here the
    // other door. The event carries only text, with key code 0, and sendEvent() delivers it before
    // the next check.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("В")); // "Вход в офис" starts so
    QApplication::sendEvent(form.DBLookupComboBoxPDevice, &typed);
    EXPECT_EQ(form.DBLookupComboBoxPDevice->currentText(), QStringLiteral("Выход из офиса")) << "typing is swallowed";

    choose(QStringLiteral("Склад"));
    // A refusal leaves the previous choice in the box, and the earlier accepted choice gave no
    // message, so exactly one is expected.
    EXPECT_EQ(form.DBLookupComboBoxPDevice->currentText(), QStringLiteral("Выход из офиса"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("Уровень доступа не разрешает проход через эту точку.")));
}

// As the operator meets the dialog: every filter switch in sight, and the
// person's events one line each, their texts whole in their columns.
TEST_F(PersonCommandsTest, FindPersonShowsItsSwitchesAndWholeEventTexts)
{
    f.form->ActionFindCard->setChecked(true);
    ASSERT_TRUE(f.form->FindCard);
    TFormFindCard &form = *f.form->FindCard;
    form.show();
    // Showing a window posts further layout and resize events; several rounds let the toolbar
    // reach its final width before its overflow is read.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(ActionsInToolBarOverflow(form).join(QStringLiteral(" | ")).toStdString(), "");
    ASSERT_TRUE(form.ActionFilterDepartment->isVisible());

    const auto row = [&form](const QString &surname) {
        for (int r = 0; r < form.DBGridCards->rowCount(); ++r)
            if (form.DBGridCards->item(r, TFormFindCard::ColName1)->text() == surname)
                return r;
        return -1;
    };
    form.DBGridCards->selectRow(row(QStringLiteral("Соколова")));
    form.ActionGetEventsExecute();
    QTableWidget &events = *form.DBGridEvents;
    ASSERT_GT(events.rowCount(), 0);
    EXPECT_FALSE(events.wordWrap());
    const QFontMetrics metrics(events.font());
    const int last = events.columnCount() - 1; // the last column takes the rest
    for (int c = 0; c < last; ++c) {
        const QString text = events.item(0, c)->text();
        // An icon shares the cell with the text, so its width is taken off the column before
        // comparing with the text's width.
        const int room = events.columnWidth(c) - (events.item(0, c)->icon().isNull() ? 0 : events.iconSize().width());
        EXPECT_GE(room, metrics.horizontalAdvance(text)) << text.toStdString() << " is cut";
    }
    EXPECT_LT(events.rowHeight(0), 2 * metrics.height()) << "one line a row";
}

} // namespace

namespace {

// Walks the whole tree in depth-first order and returns the first node whose first column matches,
// or null when there is none.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

QStringList shownPersons(TFormFindCard &form)
{
    QStringList names;
    for (int r = 0; r < form.DBGridCards->rowCount(); ++r)
        names << form.DBGridCards->item(r, TFormFindCard::ColName1)->text();
    return names;
}

// The find-person dialog of the main window: an extra-field value with an
// apostrophe filters as a value, the tabs narrow the list, and the
// anti-passback reset goes to the person's keys.
TEST_F(PersonCommandsTest, FindPersonFiltersAndResetsAntiPassback)
{
    // Doubled apostrophes are SQL escapes, so the value is 5'0. In FIELDS it follows the field
    // number padded to eight digits: 00000002 and 5'0 give 000000025'0. The new person gets no
    // CKEYS row, which puts him on the tab without keys.
    f.db.run({QStringLiteral("INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (2, 4, '5''0')"),
              QStringLiteral("UPDATE CARDS SET FIELDS = '000000025''0' WHERE N = 102"),
              QStringLiteral("INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                             "VALUES (103, 'Белов', 'Олег', 'Ильич', 1, 1, 1, 1, 0)")});
    f.form->ActionFindCard->setChecked(true);
    ASSERT_TRUE(f.form->FindCard);
    TFormFindCard &form = *f.form->FindCard;
    EXPECT_EQ(shownPersons(form), (QStringList{"Белов", "Громов", "Соколова"}));
    form.PageControlKeyCards->setCurrentIndex(2);
    EXPECT_EQ(shownPersons(form), QStringList{"Белов"}) << "without keys";
    form.PageControlKeyCards->setCurrentIndex(0);

    QTreeWidgetItem *value = nodeOf(form.TreeViewCards, QStringLiteral("5'0"));
    ASSERT_TRUE(value);
    SetNodeState(value, csChecked);
    form.ActionFilterFields->trigger();
    EXPECT_TRUE(form.ActionFilterCards->isChecked());
    // The apostrophe must be doubled again in the filter text, or it would end the SQL string
    // early.
    EXPECT_TRUE(form.CFieldFilter.contains(QStringLiteral("FIELDS containing '000000025''0'"))) << form.CFieldFilter.toStdString();
    EXPECT_EQ(shownPersons(form), QStringList{"Громов"});

    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
    // The filter has left Громов as the only row, so the reset concerns him: person 2 in the
    // journal, and one command, for his one key.
    EXPECT_TRUE(form.ActionAPBExecute(true));
    EXPECT_EQ(commands().size(), 1);
    EXPECT_TRUE(commands().value(0).startsWith(QStringLiteral("122|2|0|")));
    EXPECT_EQ(journal(126), QStringList{QStringLiteral("122|null|null|0|2|0")});
    form.ActionGetEventsExecute();
    EXPECT_GT(form.DBGridEvents->rowCount(), 0) << "his passages";

    f.form->ActionFindCard->setChecked(false);
    QApplication::processEvents();
    // processEvents() does not carry out deferred deletes, so they are sent explicitly; only then
    // can FindCard be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.form->FindCard, nullptr);
}

} // namespace

namespace {

// The zone shown beside each person, by surname.
QString zoneOf(TFormFindCard &form, const QString &surname)
{
    for (int r = 0; r < form.DBGridCards->rowCount(); ++r)
        if (form.DBGridCards->item(r, TFormFindCard::ColName1)->text() == surname)
            return form.DBGridCards->item(r, TFormFindCard::ColZone)->text();
    // Differs from an empty string, which means the person is listed but has no zone.
    return QStringLiteral("(none)");
}

// Reopened, the dialog has the same operator's tabs and automatic refresh;
// with it on, a passage shows the person's new zone at once, with it off
// the list stays as read.
TEST_F(PersonCommandsTest, FindPersonKeepsItsSettingsAndFollowsTheZonesWhenAsked)
{
    // The old dialog must really be deleted before the action is checked again, so deferred
    // deletes are flushed in between. Earlier pointers to it are dead afterwards; callers must
    // take the returned reference.
    const auto reopen = [this]() -> TFormFindCard & {
        f.form->ActionFindCard->setChecked(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.form->ActionFindCard->setChecked(true);
        return *f.form->FindCard;
    };
    f.form->ActionFindCard->setChecked(true);
    ASSERT_TRUE(f.form->FindCard);
    TFormFindCard *form = f.form->FindCard;
    EXPECT_FALSE(form->ActionAutoRefresh->isChecked());
    form->PageControlCards->setCurrentIndex(1);
    form->PageControlKeyCards->setCurrentIndex(1);
    form->ActionAutoRefresh->setChecked(true);
    form = &reopen();
    EXPECT_EQ(form->PageControlCards->currentIndex(), 1);
    EXPECT_EQ(form->PageControlKeyCards->currentIndex(), 1);
    ASSERT_TRUE(form->ActionAutoRefresh->isChecked());
    EXPECT_EQ(zoneOf(*form, QStringLiteral("Соколова")), QString());

    f.db.run({QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 739951, 36000000, %1)").arg(Sokolova)});
    // The refresh arrives through the event loop some time after the insert, so the grid is polled
    // instead of read once.
    ASSERT_TRUE(waitUntil([&] { return zoneOf(*form, QStringLiteral("Соколова")) == "Офис"; }))
        << zoneOf(*form, QStringLiteral("Соколова")).toStdString();

    form->ActionAutoRefresh->setChecked(false);
    f.db.run({QStringLiteral("DELETE FROM AZICARDS")});
    // That nothing changes cannot be polled for, so the test gives a refresh 300 ms in which it
    // could show up.
    QTest::qWait(300);
    EXPECT_EQ(zoneOf(*form, QStringLiteral("Соколова")), QStringLiteral("Офис")) << "read only when asked";
    form = &reopen();
    EXPECT_FALSE(form->ActionAutoRefresh->isChecked());
}

} // namespace

namespace {

// Returns -1 when the surname is not listed, so callers assert the row before using it.
int rowOf(TFormFindCard &form, const QString &surname)
{
    for (int r = 0; r < form.DBGridCards->rowCount(); ++r)
        if (form.DBGridCards->item(r, TFormFindCard::ColName1)->text() == surname)
            return r;
    return -1;
}

// Opened while the monitor shows her event, the dialog stands on her, with
// her photograph; a dismissed person is struck out; her events are all
// there, each in its event's colour with its object's icon; the let-through
// dialog starts on the event's reader only for the person of that event.
TEST_F(PersonCommandsTest, FindPersonOpensOnTheCurrentEventsPersonWithPhotosAndColouredEvents)
{
    // The demo site's owners have photographs.
    f.db.run({QStringLiteral("UPDATE CARDS SET DDIVORCE = '2026-12-01' WHERE NAME1 = 'Громов'")});
    // Emptied so that the event shown below is the only one, and last() later lands on it.
    f.form->Events.TableVistor.emptyDataSet();
    // More of her events than a page of a hundred, the newest of a coloured comment type.
    const int before = f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE PCARD = %1 AND POBJECT IS NOT NULL")
                                       .arg(Sokolova)).toInt();
    // 120 rows exceed one page of a hundred. The last, n = 119, is stamped 08:01:59 and alone has
    // comment type 193, so it should be row 0 of the newest-first list, with a plain row right
    // after it.
    for (int n = 0; n < 120; ++n) {
        TJournalEvent row;
        row.event = 100;
        row.commentType = n == 119 ? 193 : 0;
        row.pObject = EntryReader;
        row.pCard = Sokolova;
        row.moment = QDateTime(QDate(2027, 1, 11), QTime(8, 0).addSecs(n));
        f.dm->AddEvent(row);
    }
    gardix::link::TEventData event = gardix::link::TEventData::make();
    event.D = 739951;
    event.T = 1;
    event.Event = 100;
    event.PObject = EntryReader;
    event.PCard = Sokolova;
    // Must come before the dialog is opened, because the dialog takes its starting person from the
    // current event.
    ASSERT_TRUE(f.form->Events.ShowEvent(event));

    f.form->ActionFindCard->setChecked(true);
    ASSERT_TRUE(f.form->FindCard);
    TFormFindCard &form = *f.form->FindCard;
    EXPECT_EQ(form.CurrentCard(), Sokolova) << "the current event's person";
    const int her = rowOf(form, QStringLiteral("Соколова")), his = rowOf(form, QStringLiteral("Громов"));
    ASSERT_GE(her, 0);
    ASSERT_GE(his, 0);
    EXPECT_FALSE(form.DBGridCards->item(her, TFormFindCard::ColPhoto)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_TRUE(form.DBGridCards->item(his, TFormFindCard::ColName1)->font().strikeOut()) << "dismissed";
    EXPECT_FALSE(form.DBGridCards->item(her, TFormFindCard::ColName1)->font().strikeOut());

    form.ActionGetEventsExecute();
    ASSERT_EQ(form.DBGridEvents->rowCount(), before + 120);
    EXPECT_EQ(form.DBGridEvents->item(0, TFormFindCard::ColEvDate)->background().color(), GetJournalRowColor(100, 193));
    EXPECT_NE(form.DBGridEvents->item(1, TFormFindCard::ColEvDate)->background().color(), GetJournalRowColor(100, 193));
    EXPECT_FALSE(form.DBGridEvents->item(0, TFormFindCard::ColEvObject)->icon().isNull());

    f.form->Events.TableVistor.last();
    EXPECT_EQ(form.LetThroughPoint().pObject, EntryReader) << "her event, her reader";
    // The current event is still hers while the selected row is now his, so the reader must not be
    // carried over; 0 means no access point.
    form.DBGridCards->selectRow(his);
    EXPECT_EQ(form.LetThroughPoint().pObject, 0) << "not his event";
}

} // namespace

namespace {

// A question asked from the find-person window (kept on top) stands over
// it, not under it where it would take the keys unseen.
TEST_F(PersonCommandsTest, AQuestionFromFindPersonStandsOverIt)
{
    f.form->show();
    f.form->ActionFindCard->setChecked(true);
    TFormFindCard &form = *f.form->FindCard;
    form.activateWindow();
    // The box is expected to take the active window as its parent, so the test waits until
    // activation has really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto box = CreateAppMessageDialog(QStringLiteral("Сбросить статус?"), QMessageBox::Question,
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    EXPECT_EQ(box->parentWidget(), &form);
    // A parent alone is not enough over a window kept on top; the box needs the same flag.
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
