// The configurator's main window on a real database, offscreen.
#include "ConfigWindowFixture.h"

#include "CommonBridge.h"
#include "ConfigTree.h"
#include "TDBControl.h"
#include "Field.h"
#include "DemoSite.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "EventNameRows.h"
#include "EventNamesPage.h"
#include "FormMediaPlay.h"
#include "FrameReps.h"
#include "HardPage.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ProgramEntry.h"
#include "Reg.h"
#include "Rights.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "ToolBarOverflow.h"
#include "SoundActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSet>
#include <QTreeWidgetItemIterator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each case builds a new fixture with its own database, so a right type created for one case can't
// count as a holder in the next.
TEST(ConfigFormMain, PageGroupsAndTheStartPageFollowTheRights)
{
    struct Case
    {
        QStringList rights;
        QStringList othersRights; // held by another right type
        bool hard, config, plans;
        const char *startPage;    // none: no page shown
        const char *why;
    };
    // The last two rows differ only in whether another right type holds RIGHT_CONFIG_, and that
    // alone decides the configuration page. The hardware and the plans get no such allowance: they
    // stay disabled in the last row although nobody holds their rights.
    const Case cases[] = {
        {{"RIGHT_HARD", "RIGHT_CONFIG_", "RIGHT_PLANS"}, {}, true, true, true, "ActionHard", "all three: hardware first"},
        {{"RIGHT_CONFIG_"}, {}, false, true, false, "ActionConfig", "configuration without hardware"},
        {{"RIGHT_PLANS"}, {"RIGHT_CONFIG_"}, false, false, true, "ActionPlans", "only the plans"},
        {{}, {"RIGHT_CONFIG_"}, false, false, false, nullptr, "none of the three"},
        {{}, {}, false, true, false, "ActionConfig", "the configuration while no right type holds it"},
    };
    for (const Case &c : cases) {
        ConfigWindowFixture f;
        // The other holder is added before start(), so that the right types already include it
        // when the window works out its pages.
        if (!c.othersRights.isEmpty())
            f.addOperator(QStringLiteral("Другой"), c.othersRights);
        f.start(f.addOperator(QStringLiteral("Оператор"), c.rights));
        TFormMain &form = *f.form;
        EXPECT_EQ(form.ActionHard->isEnabled(), c.hard) << c.why;
        EXPECT_EQ(form.ActionConfig->isEnabled(), c.config) << c.why;
        EXPECT_EQ(form.ActionPlans->isEnabled(), c.plans) << c.why;
        // The form is never shown in this test, so isVisible() would be false in any case;
        // isVisibleTo() tells whether the control would appear along with the form.
        EXPECT_EQ(form.PageControl->isVisibleTo(&form), c.startPage != nullptr) << c.why;
        // With no page shown both sides are null strings: no action on the left, and fromLatin1 of
        // a null pointer on the right.
        const QAction *shown = form.ShownPage();
        EXPECT_EQ(shown ? shown->objectName() : QString(), QString::fromLatin1(c.startPage)) << c.why;
        // The action carries the index of its page in its data; the tab control has to agree with
        // the action reported as shown.
        if (shown) {
            EXPECT_EQ(form.PageControl->currentIndex(), shown->data().toInt()) << c.why;
        }
    }
}

// The table tools ask the main window before they offer a row action; the
// answers depend on the operator's rights and on the rows concerned.
// The hardware sub-menu serves the hardware page only; the add actions take
// the Common library's names of the controller kinds.
TEST(ConfigFormMain, TheHardwareMenuAndTheNamesOfTheControllerKinds)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Техник"), {"RIGHT_HARD", "RIGHT_CONFIG_", "RIGHT_HARD_NEW"}));
    TFormMain &form = *f.form;
    // This operator holds the hardware right, so the window opens on the hardware page and the
    // sub-menu is enabled before anything is triggered.
    EXPECT_TRUE(form.ActionHardView->isEnabled());
    EXPECT_TRUE(form.ActionHardView->actions().contains(form.PageHard->ActionAddHard));
    EXPECT_TRUE(form.ActionHardView->actions().contains(form.PageHard->ActionMoveHard));
    form.ActionConfig->trigger();
    EXPECT_FALSE(form.ActionHardView->isEnabled());
    form.ActionHard->trigger();
    EXPECT_EQ(form.ShownPage(), form.ActionHard) << "back to the hardware from another page";
    EXPECT_EQ(form.PageControl->currentIndex(), form.ActionHard->data().toInt());
    EXPECT_TRUE(form.ActionHardView->isEnabled());
    // Leaves the hardware page again. The checks below read the actions' own text and visible
    // flag, which do not depend on the page in front.
    form.ActionConfig->trigger();

    const QHash<QString, QAction *> &add = form.PageHard->AddActions;
    // The numbers are the type codes handed to the library. Its names are compared without
    // surrounding blanks, as the menu shows them.
    EXPECT_EQ(add.value("ActionControllerNC")->text(), GetContTypeName(CommonLibID(), 0).trimmed());
    EXPECT_EQ(add.value("ActionControllerGX5")->text(), GetContTypeName(CommonLibID(), 6).trimmed());
    EXPECT_EQ(add.value("ActionPanelVM3100NET")->text(), GetPanelTypeName(CommonLibID(), 30).trimmed());
    EXPECT_TRUE(add.value("ActionPanelQ5")->isVisible()) << "offered with its serial line";
    EXPECT_TRUE(form.PageHard->GroupActions.value("ActionPanelGuard")->isVisible());
    EXPECT_TRUE(form.ActionReadConfig->isVisible()) << "a VMNET line can be read back";
}

TEST(ConfigFormMain, NameListsComeFromTheCommonLibrary)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_HARD"}));
    TFormMain &form = *f.form;
    QStringList keyTypes;
    // The order matters as well: the list box has to offer types 0 to 4 in the order of their
    // codes, because the two lists are compared item by item.
    for (int type : {0, 1, 2, 3, 4})
        keyTypes << GetKeyTypeName(CommonLibID(), type);
    auto *systemKeyType = form.findChild<QComboBox *>(QStringLiteral("DBComboBoxSystemKeyType"));
    ASSERT_TRUE(systemKeyType);
    QStringList items;
    for (int i = 0; i < systemKeyType->count(); ++i)
        items << systemKeyType->itemText(i);
    EXPECT_EQ(items, keyTypes) << "types the library does not name are not offered";
    // Gives a null pointer when the grid is not found, which is why each column is asserted before
    // its pick list is read.
    const auto column = [&](const char *grid, const char *field) {
        auto *found = form.findChild<TDBGridEh *>(QLatin1String(grid));
        return found ? found->columnByField(QLatin1String(field)) : nullptr;
    };
    ASSERT_TRUE(column("DBGridHolidays", "HTYPE"));
    EXPECT_EQ(column("DBGridHolidays", "HTYPE")->pickList(),
              (QStringList{GetHolidayTypeName(CommonLibID(), 0), GetHolidayTypeName(CommonLibID(), 1)}));
    ASSERT_TRUE(column("DBGridGLDevices", "PAR1"));
    // The pick list is addressed by the action's code: the entry at index 3 must be the name of
    // action 3. If the list is too short, value() gives an empty string and the comparison fails
    // without a crash.
    EXPECT_EQ(column("DBGridGLDevices", "PAR1")->pickList().value(3), GetShleifActionName(CommonLibID(), 3));
    ASSERT_TRUE(column("DBGridTZIntervals", "HOLIDAY2"));
    EXPECT_TRUE(column("DBGridTZIntervals", "HOLIDAY2")->isVisible());
}

// With reports in the reports folder the window gets its reports tab; the
// program has one sound player, which the sound pages use.
TEST(ConfigFormMain, TheReportsTabAndTheSoundPlayer)
{
    // Runs without a reports folder first and then with one. The folder made here has no files in
    // it, so it is the folder's being set that brings the tab.
    for (const bool withReports : {false, true}) {
        // Declared ahead of the fixture, so it is destroyed after it and the folder exists for as
        // long as the window does.
        QTemporaryDir reports;
        ConfigWindowFixture f;
        // The program state is changed before start(), so that the window finds the folder setting
        // when it decides on the tab.
        ChangeProgramState({.reportsFolder = withReports ? reports.path() : QString()});
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_CONFIG_REP"}));
        TFormMain &form = *f.form;
        EXPECT_EQ(form.FrameReps != nullptr, withReports);
        if (form.FrameReps) {
            EXPECT_TRUE(form.FrameReps->isVisibleTo(&form));
        }
        ASSERT_TRUE(form.MediaPlayer);
        // The player exists from the start but stays hidden until it is needed.
        EXPECT_FALSE(form.MediaPlayer->isVisible());
        ASSERT_TRUE(form.EventNamesPage);
        // Compares the pointers themselves: the sound actions must use this very window and not a
        // second player.
        EXPECT_EQ(form.SoundActions->SharedPlayer, form.MediaPlayer);
    }
}

// Asks RightsQuestion directly with pairs of an action and a table, then checks that the tool bar
// gives the same answers for the grid in focus. The operator may add and edit time zones but not
// delete them.
TEST(ConfigFormMain, TheTableToolsOfferWhatTheRightsTableAllows)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_TZONES_NEW", "RIGHT_TZONES_EDIT"}));
    TFormMain &form = *f.form;
    TDMTables &t = form.Tables();
    f.db.run({"INSERT INTO TZONES (ID, NAME) VALUES (3, 'Рабочее время')"}); // after the built-in zones 1 and 2
    // The row was inserted by SQL, past the open dataset, so the dataset must be read again before
    // zone 3 can be located.
    RefreshDataSet(t.TableTimeZones);
    const auto asks = [&](QAction *action, DataSet *table) { return form.RightsQuestion(TRights(action, table)); };
    EXPECT_TRUE(asks(form.TT->ActionNewRec, t.TableTimeZones));
    EXPECT_FALSE(asks(form.TT->ActionDelRec, t.TableTimeZones)) << "no right to delete";
    EXPECT_FALSE(asks(form.TT->ActionSortBy, t.TableTimeZones)) << "sort items are offered";
    // The answer for the intervals depends on the zone that is current in TableTimeZones, so the
    // same question is asked once on built-in zone 1 and once on zone 3.
    ASSERT_TRUE(LocateRecord(t.TableTimeZones, QStringLiteral("ID"), 1));
    EXPECT_FALSE(asks(form.TT->ActionNewRec, t.TableTZIntervals)) << "a built-in zone keeps its intervals";
    ASSERT_TRUE(LocateRecord(t.TableTimeZones, QStringLiteral("ID"), 3));
    EXPECT_TRUE(asks(form.TT->ActionNewRec, t.TableTZIntervals)) << "an own zone with room for intervals";
    EXPECT_FALSE(asks(form.TT->ActionNewRec, t.TableControllers)) << "hardware is added by its own actions";

    // The tool bar follows the current grid.
    form.show();
    // A widget receives the keyboard focus only in the active window, and offscreen nobody clicks
    // the window to activate it. Without this the grid would not become the current one.
    QApplication::setActiveWindow(&form);
    auto *grid = form.findChild<TDBGridEh *>(QStringLiteral("DBGridTZIntervals"));
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    // Lets the pending focus and update events run before the actions are read.
    QApplication::processEvents();
    // Zone 3 is still current, so a new interval is allowed, while deleting still lacks its right.
    EXPECT_TRUE(form.TT->ActionNewRec->isEnabled());
    EXPECT_FALSE(form.TT->ActionDelRec->isEnabled());
}

// A right that no right type holds counts as held until one does; the main
// window hears of the change through the refresh of the right types.
TEST(ConfigFormMain, ANewHolderOfARightEndsTheNoHolderRuleAtOnce)
{
    // The other operator holds only RIGHT_CONFIG_ at first, so the right to add users has no
    // holder when the window starts.
    ConfigWindowFixture f;
    const int other = f.addOperator(QStringLiteral("Другой"), {"RIGHT_CONFIG_"});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_"}));
    TFormMain &form = *f.form;
    const auto mayAddUsers = [&] { return form.RightsQuestion(TRights(form.TT->ActionNewRec, form.Tables().TableUsers)); };
    EXPECT_TRUE(mayAddUsers()) << "nobody holds the right to add users yet";

    // The number of the right is looked up by its name, because RIGHTS stores numbers.
    const int usersNew = GetRightIDByName(4, QStringLiteral("RIGHT_USERS_NEW"));
    // Finds the other operator's right type through USERS and replaces its whole list of rights.
    // The operator who is logged in has another right type and is not touched by this.
    f.db.run({QStringLiteral("UPDATE RTYPES SET RIGHTS = ' %1/0/2 ' WHERE ID = (SELECT PRIGHTTYPE FROM USERS WHERE ID = %2)")
                  .arg(usersNew).arg(other)});
    EXPECT_TRUE(mayAddUsers()) << "the right types are read once until they change";
    // Marks the right types for refreshing and calls the timer's handler directly, so the test
    // does not wait for the interval to pass. Until this has run the old answer stands, as the
    // check above shows.
    f.dm->PutRefresh(form.Tables().TableRightTypes, false);
    f.dm->TimerRefreshTables.start();
    f.dm->TimerRefreshTablesTimer(&f.dm->TimerRefreshTables);
    EXPECT_FALSE(mayAddUsers()) << "another right type holds it now";
}

// The configurator's own right follows the no-holder rule: an operator
// without it is refused, with the no-access message and its journal row,
// only once some right type holds it.
TEST(ConfigFormMain, AnOperatorWithoutTheConfiguratorsRightIsRefusedWithItsJournalRow)
{
    struct Case
    {
        QStringList rights;
        int state;
        QStringList othersRights;
        bool admitted;
        const char *why;
    };
    // States 2 and 0 admit the operator and state 1 does not. The rows for states 0 and 1 include
    // another holder on purpose: without one the no-holder rule would admit the operator anyway,
    // and the state would not be tested.
    const Case cases[] = {
        {{"RIGHT_CONFIG"}, 2, {}, true, "the operator holds it"},
        {{}, 2, {}, true, "no right type holds it yet"},
        {{}, 2, {"RIGHT_CONFIG"}, false, "another right type holds it"},
        {{"RIGHT_CONFIG"}, 0, {"RIGHT_CONFIG"}, true, "state 0 of an older site grants it"},
        {{"RIGHT_CONFIG"}, 1, {"RIGHT_CONFIG"}, false, "state 1 grants nothing"},
    };
    for (const Case &c : cases) {
        ConfigWindowFixture f;
        if (!c.othersRights.isEmpty())
            f.addOperator(QStringLiteral("Другой"), c.othersRights);
        const int user = f.addOperator(QStringLiteral("Оператор"), c.rights, c.state);
        // Creates the data module and logs in without start(), since MayUseProgram needs just the
        // data module and decides before any main window is wanted.
        f.create();
        f.logIn(user);
        QStringList messages;
        // The hook answers in place of a modal dialog, which would otherwise wait for a click, and
        // keeps the text so that messages can be counted.
        SetMessageDialogHook([&messages](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        EXPECT_EQ(MayUseProgram(*f.dm, true), c.admitted) << c.why;
        // The hook refers to the local list of messages, so it is removed before that list goes
        // out of scope at the end of the case.
        SetMessageDialogHook({});
        EXPECT_EQ(messages.size(), c.admitted ? 0 : 1) << c.why;
        // Columns are joined by a bar: for user 7 a refusal leaves "2|3|7", meaning event 2,
        // comment type 3 and that user. An admitted operator leaves no such row.
        EXPECT_EQ(f.db.rows("SELECT EVENT, COMMENTTYPE, PUSER FROM EVENTS WHERE EVENT = 2"),
                  c.admitted ? QStringList() : QStringList{QStringLiteral("2|3|%1").arg(user)})
            << c.why;
    }
}

// Closing asks first (a shown window only) and keeps the window's settings
// under the program's key, as every form of the program keeps its own.
TEST(ConfigFormMain, ClosingAsksThenKeepsTheWindowSettings)
{
    ConfigWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"});
    f.start(user);
    TFormMain &form = *f.form;
    form.show();
    // The settings are kept per operator: the key ends in the user's number, so two operators of
    // one computer do not share a window size.
    const QString key = QLatin1Char('\\') + AppRegKey + QStringLiteral("\\FormMain\\%1").arg(user);
    QMessageBox::StandardButton answer = QMessageBox::No;
    int asked = 0;
    // Both variables are captured by reference, so changing answer later changes the reply of the
    // same hook.
    SetMessageDialogHook([&](const QString &, QMessageBox::Icon) {
        ++asked;
        return answer;
    });
    // A failed ASSERT leaves the test early; the guard removes the hook then too, before the
    // variables that it refers to are gone.
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });

    EXPECT_FALSE(form.close()) << "the operator said no";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(IsTerminating());
    {
        // The key is opened without being created, so looking for it leaves nothing behind. A
        // missing key and a key without a Width both count as nothing kept.
        TReg reg;
        EXPECT_FALSE(reg.OpenKey(key, false) && reg.ValueExists(QStringLiteral("Width")))
            << "nothing kept while the program goes on";
    }

    // The size is set by the test, so reading 900 back shows that the width at closing was stored
    // and not a default.
    form.resize(900, 700);
    answer = QMessageBox::Yes;
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(IsTerminating());
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Width")), 900);
    // Each grid has a subkey of its own, named after the grid, below the window's key.
    EXPECT_TRUE(reg.OpenKey(key + QStringLiteral("\\DBGridTZIntervals"), false)) << "the grids' columns too";
}

// The journal's event names gain the library's typed events that they lack,
// but only when their number differs from the library's.
TEST(ConfigFormMain, EventNamesAreCompletedOnlyWhenTheirNumberDiffers)
{
    const QList<int> typed = TypedEvents();
    ASSERT_FALSE(typed.isEmpty());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ENAMES");
    {
        // One row against the whole list of typed events: the numbers differ, so start() adds the
        // missing codes. The row that exists keeps its name and still counts towards the total.
        ConfigWindowFixture f;
        f.db.run({"DELETE FROM ENAMES", QStringLiteral("INSERT INTO ENAMES (ID, NAME) VALUES (%1, 'Своё название')")
                                            .arg(typed.first())});
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"}));
        EXPECT_EQ(f.db.scalar(count).toInt(), typed.size());
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT NAME FROM ENAMES WHERE ID = %1").arg(typed.first())).toString(),
                  QStringLiteral("Своё название")) << "a name of the site stays";
        // The last typed code had no row before, so its name must come from the library.
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT NAME FROM ENAMES WHERE ID = %1").arg(typed.last())).toString(),
                  GetEventNameW(typed.last()));
    }
    {
        ConfigWindowFixture f;
        QStringList others = {"DELETE FROM ENAMES"};
        // Makes as many rows as there are typed events, numbered from 100000 up to stay clear of
        // the typed codes. With 3 typed events the numbers would be 100000 to 100002, and an added
        // event would show up below 100000.
        for (int i = 0; i < typed.size(); ++i)
            others << QStringLiteral("INSERT INTO ENAMES (ID, NAME) VALUES (%1, 'Другое')").arg(100000 + i);
        f.db.run(others);
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"}));
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ENAMES WHERE ID < 100000")).toInt(), 0)
            << "as many rows as typed events: nothing is added, though every code is missing";
    }
}

// At 1600 px every page shows all the buttons of its tool bars: the desk
// reader's "Стоп", the plans' background and icon loading.
TEST(ConfigFormMain, EveryToolBarButtonShowsAt1600Pixels)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_HARD", "RIGHT_CONFIG_", "RIGHT_PLANS", "RIGHT_USERS"}));
    TFormMain &form = *f.form;
    for (QAction *page : {form.ActionHard, form.ActionConfig, form.ActionPlans}) {
        // The page is brought to the front first, so that its own tool bars are the ones laid out
        // and measured.
        page->trigger();
        // An empty result means that no button is cut off. Otherwise the returned text appears in
        // the failure message, next to the name of the page.
        EXPECT_EQ(ToolBarOverflowAt1600(form, QStringLiteral("config-toolbars-") + page->objectName()), "")
            << page->objectName().toStdString();
    }
}

// Every field an operator can type into on any page of the demo site (its
// edits, lists and editable grid columns) carries a caption of its own: a
// value refused there is named as the operator knows it, never by the
// database column behind it.
TEST(ConfigFormMain, EveryFieldAnOperatorTypesIntoHasItsCaption)
{
    ConfigWindowFixture f;
    FillDemoSite(f.db.db());
    // The demo data must be in place before this line, because the administrator's number is
    // looked up in it by name.
    f.start(f.db.scalar(QStringLiteral("SELECT ID FROM USERS WHERE NAME = 'Администратор'")).toInt());
    TFormMain &form = *f.form;
    form.show();
    // A set, since the walk goes over the whole form again after each tree node and meets the
    // fields of earlier pages repeatedly.
    QSet<QString> uncaptioned;
    // A caption equal to the field's name, whatever the case, counts as missing: for a field NAME
    // the caption "Name" is reported and "Имя" is not. Controls without a field and read-only
    // fields are passed over.
    const auto check = [&uncaptioned](const Field *field, const QString &caption) {
        if (field && !field->isReadOnly() && caption.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
            uncaptioned << field->dataSet()->objectName() + '.' + field->fieldName();
    };
    const auto walk = [&] {
        for (QWidget *widget : form.findChildren<QWidget *>()) {
            // A check box takes a click, nothing typed.
            if (auto *control = dynamic_cast<TDBControl *>(widget);
                control && !control->isReadOnlyEdit() && !qobject_cast<QAbstractButton *>(widget))
                check(control->field(), control->refusalCaption());
            // Grid cells are not widgets of their own, so the columns are examined one by one.
            // Hidden and read-only columns can't be typed into and are left out.
            if (auto *grid = qobject_cast<TDBGridEh *>(widget); grid && !grid->property("readOnly").toBool())
                for (const TColumnEh *column : grid->columns())
                    if (column->isVisible() && !column->isReadOnly() && column->field())
                        check(column->field(), CaptionAsLine(column->field()->displayLabel()).trimmed());
        }
    };
    // The pages are made as their nodes are first shown.
    for (QAction *page : {form.ActionHard, form.ActionConfig}) {
        page->trigger();
        // Both pages are driven by a tree, but each keeps it in a different object, so the tree is
        // chosen by the page's action.
        QTreeWidget *tree = page == form.ActionHard ? form.PageHard->TreeViewHard : form.ConfigTree->TreeViewConfig;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // Selecting the node makes its page, and the events are processed before the walk so
            // that the page's widgets exist when they are searched for.
            tree->setCurrentItem(*it);
            QApplication::processEvents();
            walk();
        }
    }
    // The names are sorted because a set's order varies between runs, and joined so that one
    // failure lists all the fields lacking a caption.
    QStringList names = uncaptioned.values();
    names.sort();
    EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), "");
}

} // namespace
