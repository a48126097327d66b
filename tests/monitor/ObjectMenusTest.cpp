// The main window's menus of the site's objects, groups and reactions, the
// list a left click on the plans offers, and the objects the monitor keeps
// when the operator has no plans.
#include "MonitorPlansFixture.h"

#include "AppState.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "ObjectCommands.h"
#include "ObjectMenus.h"
#include "Reactions.h"
#include "Reg.h"
#include "SoundSink.h"
#include "StateGrid.h"
#include "TFormImages.h"

#include "CommonShortcuts.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using F = MonitorPlansFixture;

// Keeps the menu's order, so a comparison checks the order too. A submenu counts as one entry, by
// its title.
QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Passes over a plain item with the same text, because only an action that opens a menu counts.
// Gives null when nothing matches.
QMenu *subMenu(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// Looks at the menu's own entries only and does not go down into submenus, so a nested item needs
// its submenu passed in. Gives null when nothing matches.
QAction *item(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The object pop-up the window shows at the moment, if any.
QMenu *shownObjectMenu(TFormMain &form)
{
    // The search goes by object name through all descendants of the form. The visibility test then
    // leaves out pop-ups of that name that are not on screen.
    for (QMenu *menu : form.findChildren<QMenu *>(QStringLiteral("PopupMenuObjects")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

class ObjectMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.startWatchingAll();
        menus = f.form->Menus;
        // A fatal failure here keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_TRUE(menus);
    }
    void TearDown() override
    {
        // A test may end with its pop-up still open, as the left click test does. It is closed
        // here while the form still exists.
        if (QMenu *menu = shownObjectMenu(*f.form))
            menu->close();
    }

    F f;
    TObjectMenus *menus = nullptr;
};

TEST_F(ObjectMenus, TheMenusListTheSiteByPanelAndTable)
{
    const QString entryPanel = QStringLiteral("Панель главного входа");
    const QStringList top = itemTexts(menus->PopupMenuManageObject);
    EXPECT_TRUE(top.contains(entryPanel)) << top.join(" | ").toStdString();
    ASSERT_GE(top.size(), 4);
    // Zones and groups close the menu, after the panels.
    EXPECT_EQ(top.mid(top.size() - 4), itemTexts(menus->PopupMenuStateObject).mid(top.size() - 4));
    // The panel first, then only its devices that take commands.
    QMenu *manage = subMenu(menus->PopupMenuManageObject, entryPanel);
    ASSERT_TRUE(manage);
    EXPECT_EQ(itemTexts(manage), (QStringList{entryPanel, "Датчик двери 1", "Датчик двери 2", "Реле двери 1",
                                              "Реле двери 2"}));
    QMenu *state = subMenu(menus->PopupMenuStateObject, entryPanel);
    ASSERT_TRUE(state);
    // Nine is the panel and eight devices, against the five entries of the manage submenu.
    EXPECT_EQ(itemTexts(state).size(), 9) << "the panel and all its devices";
    // The order follows the names, not the numbers: the second entry is group 1.
    EXPECT_EQ(itemTexts(menus->PopupMenuRStateObjects), (QStringList{"Вечерний обход", "Двери офиса"}));
}

TEST_F(ObjectMenus, ManagingFromTheMenuOffersTheCommandsOrSaysWhyNot)
{
    QMenu *panel = subMenu(menus->PopupMenuManageObject, QStringLiteral("Панель главного входа"));
    ASSERT_TRUE(panel);
    // trigger() stands in for the operator's click. It must return while the pop-up is open, or
    // the lines below could not look at it.
    item(panel, QStringLiteral("Реле двери 1"))->trigger();
    QMenu *commands = shownObjectMenu(*f.form);
    ASSERT_TRUE(commands);
    const QString relay = f.find(F::DoorRelay, 1)->toolTip();
    EXPECT_EQ(itemTexts(commands).value(0), QStringLiteral("Разблокировать ") + relay);
    commands->close();

    // The access group has no object on the plans.
    QMenu *groups = nullptr;
    // The submenu is found by an item it must hold, so the test does not depend on its title.
    for (QAction *action : menus->PopupMenuManageObject->actions())
        if (action->menu() && item(action->menu(), QStringLiteral("Этаж 1")))
            groups = action->menu();
    ASSERT_TRUE(groups);
    item(groups, QStringLiteral("Этаж 1"))->trigger();
    // Compares the whole list, so the relay's commands above must have given no message.
    EXPECT_EQ(f.messages, QStringList{"Объект Этаж 1 недоступен для управления."});
}

TEST_F(ObjectMenus, ALeftClickListsTheObjectsUnderIt)
{
    TMImage *reader = f.find(F::EntryReader, 1);
    ASSERT_TRUE(reader);
    const QPointF centre = QRectF(reader->rect()).center();
    // On a release the button that changed is the left one, while the set of buttons still held is
    // already empty. sendEvent delivers before it returns, so the list can be looked for at once.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, reader->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(reader, &release);
    QMenu *list = shownObjectMenu(*f.form);
    ASSERT_TRUE(list);
    EXPECT_EQ(itemTexts(list), QStringList{reader->toolTip()});
}

TEST_F(ObjectMenus, GroupsShowInTheGridOrSayThatNoMemberIsThere)
{
    item(menus->PopupMenuStateObjects, QStringLiteral("Вечерний обход"))->trigger();
    EXPECT_EQ(f.messages, QStringList{"Ни один объект из группы Вечерний обход недоступен."});
    // Without this the first group's message would spoil the empty check below.
    f.messages.clear();
    item(menus->PopupMenuRStateObjects, QStringLiteral("Двери офиса"))->trigger();
    EXPECT_EQ(f.messages, QStringList());
    EXPECT_EQ(f.form->StateGrid->GroupID(), 1);
    EXPECT_EQ(f.form->StateGrid->RStateObjects.size(), 3);
}

// The settings name the group the grid shows at start; without one, the
// first group with a member on the plans.
TEST_F(ObjectMenus, TheGridShowsTheGroupTheSettingsName)
{
    EXPECT_EQ(f.form->StateGrid->GroupID(), 1) << "the first group with a member";
    // Group 3 gets one member, object 1 of kind 3, which is the office zone checked at the end.
    f.db.run({QStringLiteral("INSERT INTO OGROUPS (ID, NAME, RES1) VALUES (3, 'Зона офиса', 0)"),
              QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE) VALUES (3, 1, 1, 3)")});
    menus->GroupMenusAfterRefresh();
    TReg reg;
    // The path is made from the form's object name and the current user, so the value counts for
    // this window and this operator.
    ASSERT_TRUE(reg.OpenKey(MakePath(AppRegKey, f.form->objectName(), QString(), true, CurrentUserID), true));
    reg.WriteInteger(QStringLiteral("OGRStateID"), 3);
    // Makes the choice of the start again in the same window. Group 1 also has members, so getting
    // 3 shows that the setting goes before the first usable group.
    f.form->ShowStartStates();
    EXPECT_EQ(f.form->StateGrid->GroupID(), 3);
    EXPECT_EQ(f.form->StateGrid->RStateObjects, QList<TMImage *>{f.find(F::OfficeZone, 3)});
}

// A reaction's hot key asks and runs it even while another window of the
// program is the active one.
TEST(ReactionShortcuts, AHotKeyRunsItsReactionFromAnyWindow)
{
    F f;
    const QKeyCombination ctrlF1(Qt::ControlModifier, Qt::Key_F1);
    // The key is stored before watching starts and before the reactions are loaded, as the menu
    // item takes its shortcut from this row.
    f.db.run({QStringLiteral("UPDATE ACTIONS SET PAR5 = %1 WHERE ID = 1").arg(ShortcutValue(ctrlF1))});
    f.startWatchingAll();
    auto *reactions = new TReactions(*f.dm);
    // reset() hands the object over to the data module; the plain pointer is kept only to call it
    // and must not be deleted here.
    f.dm->Reactions.reset(reactions);
    reactions->TableFActionsAfterRefresh();
    QStringList asked;
    // Answers Yes in place of the message box, which would otherwise wait for a user, and records
    // each question.
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return QMessageBox::Yes;
    });
    QAction *hotKey = item(f.form->Menus->PopupMenuRunAction, QStringLiteral("Взлом двери офиса"));
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->shortcut(), QKeySequence(ctrlF1));

    f.form->show();
    // Has no parent, so it is a top-level window of its own and not a part of the main form.
    QDialog other;
    other.show();
    other.activateWindow();
    // The key must go out only once this dialog is active; with the main window still active, the
    // test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringList{"Взлом двери офиса ?"});
    // Must stop the test on an empty list, since front() needs an element.
    ASSERT_EQ(reactions->DoActions().size(), 1u);
    EXPECT_EQ(reactions->DoActions().front().ID, 1);
}

// Without plans the monitor keeps an unseen object for every panel, device
// and zone the operator may view or monitor, so that states, sounds and
// commands work all the same.
TEST(MonitorWithoutPlans, EveryObjectIsThereUnseen)
{
    F f;
    f.db.run({QStringLiteral("UPDATE PDEVICES SET SOUND = x'52494646', DSOUND = '2026-11-02 08:00' WHERE ID = %1")
                  .arg(F::EntryReader)});
    f.startWatchingAll();
    TDMTables &tables = *f.form->findChild<TDMTables *>();
    TFormImages images(f.dm->Database);
    // The exit reader is neither viewed nor monitored; the relay only monitored.
    const auto isRight = [](int id, int type) {
        // The relay fails for -101 and passes for -201, the exit reader fails for both, and other
        // devices pass. Any other type passes whatever its id, because ids repeat between kinds of
        // objects.
        if (type == -101 || type == -201)
            return id != F::ExitReader && (id != F::DoorRelay || type == -201);
        return true;
    };
    // A second set of plans beside the form's own, with its own rights, so the checks below must
    // ask this one.
    TMonitorPlans plans(tables, images, f.dm->Database, isRight);
    plans.BuildWithoutPlans();
    EXPECT_EQ(plans.ScrollBoxList.size(), 0);
    // Gives the first object with this id and kind, or null when there is none, as for the exit
    // reader below.
    const auto one = [&](int id, int kind) { return plans.FindObjects(id, PlanKindSets::Of({kind})).value(0); };
    TMImage *reader = one(F::EntryReader, 1), *relay = one(F::DoorRelay, 1);
    ASSERT_TRUE(reader && relay);
    EXPECT_TRUE(one(F::OfficeZone, 3));
    EXPECT_TRUE(one(F::OfficeGuardZone, 6));
    EXPECT_TRUE(one(1, 0)) << "the entry's panel";
    EXPECT_EQ(one(F::ExitReader, 1), nullptr);
    // Enabled and monitored are separate: the reader has both, while the relay, without the right
    // to view, is disabled but still monitored.
    EXPECT_TRUE(reader->isEnabled() && plans.isMonitored(reader));
    EXPECT_FALSE(relay->isEnabled());
    EXPECT_TRUE(plans.isMonitored(relay));
    EXPECT_EQ(relay->DevType, 3) << "a device keeps its type for its commands";
    EXPECT_FALSE(reader->WAVFile.isEmpty()) << "the reader's sound";
    for (TMImage *object : plans.AllObjects())
        EXPECT_FALSE(object->isVisible()) << object->toolTip().toStdString();

    // Neither plays nor waits, so the event below takes no real time. It is declared before the
    // states that use it and so outlives them.
    class Silence : public TSoundSink
    {
    public:
        void PlaySound(const QString &) override {}
        void Wait(int) override {}
    } silence;
    TObjectStates states(plans, *f.dm, silence);
    states.ShowEventOnPlans(F::event(100, F::EntryReader));
    // The same colour a pass gives the reader when it is drawn on a plan.
    EXPECT_EQ(reader->Color, 3);
    EXPECT_TRUE(states.VistorObjects.contains(reader));
    EXPECT_TRUE(states.SoundObjects.contains(reader->WAVFile));

    // The menu is made without a parent, so the test owns it and the smart pointer deletes it.
    std::unique_ptr<QMenu> menu(f.form->Commands->ManageObject({one(F::WindowLoop, 1)}, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(itemTexts(menu.get()).contains(QStringLiteral("Снять с охраны ") + one(F::WindowLoop, 1)->toolTip()));
}

} // namespace
