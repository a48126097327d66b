// The diagnostics window over a host of the test's own: the tree's nodes and
// labels for one controller and for a group, the socket node, the
// selection kept by a refresh, the updates that relabel or rebuild, the
// service actions a node offers, and a window without a host.
#include "FakeDiagHost.h"
#include "FormHardInfo.h"
#include "PrivateSettings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <climits>

#include <gtest/gtest.h>

namespace {

// Drives the diagnostics window through a fake host whose tables stand for a controller and its
// panels. A test fills the tables first, because open already makes the first UpdateDiag and with
// it the walk over the panels. It then changes the tables, refreshes or updates the window, and
// reads back the tree, the statistics or the service menu.
class FormHardInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.texts['C'] = QStringLiteral("Main controller");
        // With -1 the tree has no socket node, so the tests that don't deal with it need not list
        // it; 0 would show the node with a count of zero.
        host.numbers['S'] = -1;
    }

    TFormHardInfo &open(int controller, int type)
    {
        form = std::make_unique<TFormHardInfo>(QStringLiteral("Software\\Gardix\\Server\\FormHardInfo\\1"),
                                               QStringLiteral("Диагностика аппаратуры"), host.Ask());
        // The unique_ptr owns the window; deletion on close would leave it with a dangling
        // pointer.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // Set before the first update, so a question or message gets a scripted answer instead of
        // a box that waits for a user.
        form->SetDialogs(std::make_unique<ScriptedDialogs>());
        form->UpdateDiag(controller, type);
        form->show();
        return *form;
    }

    // The iterator goes depth first, a parent before its children, so a controller's panels come
    // right after it and before the next controller.
    QStringList labels() const
    {
        QStringList texts;
        for (QTreeWidgetItemIterator it(form->Tree()); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }

    QStringList shownServiceActions() const
    {
        QStringList names;
        // An action's visibility is its own property, so the menu need not be open. Names are
        // compared instead of captions, which keeps the check free of the wording.
        for (QAction *action : form->ServiceMenu()->actions())
            if (!action->isSeparator() && action->isVisible())
                names << action->objectName();
        return names;
    }

    PrivateSettings settings;
    // Declared before the form and so destroyed after it: the window holds a callback with this
    // object's address.
    FakeDiagHost host;
    std::unique_ptr<TFormHardInfo> form;
};

TEST_F(FormHardInfoTest, PanelsOfOneControllerShowTheirNamesWithTheirAddresses)
{
    host.slotCount = 201;
    // The labels give the address in hex. 128 reads 80h, but 200 is 128 + 72 and 72 is 48h, so it
    // reads 1.48h.
    host.panels = {{5, QStringLiteral("Door")}, {128, QStringLiteral("Gate")}, {200, QStringLiteral("Lift")}};
    open(3, 0);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Main controller"), QStringLiteral("Door (05h)"),
                                     QStringLiteral("Gate (80h)"), QStringLiteral("Lift (1.48h)"),
                                     QStringLiteral("Длительность операций")}));
    // The controller's node carries its number negated, which keeps controller 3 apart from panel
    // 3.
    EXPECT_EQ(TFormHardInfo::NodeNumber(form->Tree()->topLevelItem(0)), -3);
    // One entry for each slot walked, named or not, so a panel's number is its index: slots 0 to
    // 200 make 201.
    EXPECT_EQ(form->Statistics().DevNames.size(), 201u);
    EXPECT_EQ(form->Statistics().NOks.size(), 201u);
}

TEST_F(FormHardInfoTest, APanelTheHostNamesWithNilShowsTheNoNameText)
{
    host.slotCount = 3;
    // Slot 2 is listed by 'n', but 'N' finds no panel in the table and answers 0, so the label has
    // to fall back. The name is static because the window gets a bare pointer.
    host.answer = [](char code, uintptr_t info) -> intptr_t {
        static const char name[] = "Listed";
        return code == 'n' && info == 2 ? reinterpret_cast<intptr_t>(name) : 0;
    };
    open(3, 0);
    EXPECT_EQ(labels().value(1), QStringLiteral("(без имени) (02h)"));
}

TEST_F(FormHardInfoTest, AGroupShowsEachChildsControllerWithItsPanels)
{
    host.numbers['M'] = 3;
    host.slotCount = 384;
    // Each child has 128 slots, 384 for the three. 259 is 2 * 128 + 3, so the panel sits under
    // Child 2 with address 03h, and that child's node number is 256.
    host.panels = {{259, QStringLiteral("Turnstile")}};
    host.answer = [this](char code, uintptr_t info) -> intptr_t {
        // A child is asked for by the complement of its index: child 0 comes as -1, which keeps it
        // apart from 0, the request for the main name. That one returns 0 here and falls through
        // to the table.
        if (code == 'C' && info != 0)
            return host.text(QStringLiteral("Child %1").arg(~intptr_t(info)));
        return 0;
    };
    open(-2, 0);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Main controller"), QStringLiteral("Child 0"),
                                     QStringLiteral("Child 1"), QStringLiteral("Child 2"),
                                     QStringLiteral("Turnstile (03h)"), QStringLiteral("Длительность операций")}));
    QTreeWidgetItem *panel = form->FindNode(259);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TFormHardInfo::NodeNumber(panel->parent()), 256);
}

TEST_F(FormHardInfoTest, TheSocketNodeShowsTheConnectionCountOnlyWithASocketServer)
{
    host.numbers['S'] = 3;
    open(3, 0);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Main controller"), QStringLiteral("Активные подключения (3)"),
                                     QStringLiteral("Длительность операций")}))
        << "no panel: 'n' answered -1 at once";
    // Zero still means a socket server, one with no connections, so the node stays.
    host.numbers['S'] = 0;
    form->Refresh(false, false);
    EXPECT_EQ(labels().value(1), QStringLiteral("Активные подключения (0)"));
}

TEST_F(FormHardInfoTest, ARefreshKeepsTheSelectedNodeOrFallsBackToTheRoot)
{
    host.slotCount = 10;
    host.panels = {{5, QStringLiteral("Door")}, {7, QStringLiteral("Gate")}};
    open(3, 0);
    form->Tree()->setCurrentItem(form->FindNode(7));
    form->Refresh(false, true);
    EXPECT_EQ(TFormHardInfo::NodeNumber(form->Tree()->currentItem()), 7);
    // The slot now answers 0, not -1, so the walk passes over it and goes on; just this node is
    // gone.
    host.panels.erase(7);
    form->Refresh(false, true);
    EXPECT_EQ(form->Tree()->currentItem(), form->Tree()->topLevelItem(0));
}

TEST_F(FormHardInfoTest, AnUpdateWithTheSamePanelsRelabelsAndKeepsTheStatistics)
{
    host.slotCount = 10;
    host.panels = {{5, QStringLiteral("Door")}};
    open(3, 0);
    form->AddHardInfo(5, 4, 0, QString());
    // The same slot under a new name leaves the set of panels unchanged, so a new label is enough
    // and the 4 counted above must survive.
    host.panels[5] = QStringLiteral("Front door");
    form->UpdateDiag(3, 0);
    EXPECT_EQ(form->FindNode(5)->text(0), QStringLiteral("Front door (05h)"));
    EXPECT_EQ(form->Statistics().NOks[5], 4);

    host.panels[6] = QStringLiteral("New");
    form->UpdateDiag(3, 0);
    ASSERT_NE(form->FindNode(6), nullptr) << "a new panel rebuilds the tree";
    EXPECT_EQ(form->Statistics().NOks[5], 4) << "...keeping the statistics";

    // The host is unchanged since the last call, so the clearing comes from passing 0 instead of
    // 3, even though both end at controller 3.
    form->UpdateDiag(0, 0);
    EXPECT_EQ(form->CurController(), 3) << "controller 0 keeps the current one";
    EXPECT_EQ(form->Statistics().NOks[5], 0) << "...and rebuilds with the statistics cleared";
}

TEST_F(FormHardInfoTest, EachNodeOffersTheServiceActionsOfItsLine)
{
    host.slotCount = 10;
    host.panels = {{5, QStringLiteral("Door")}};
    host.numbers['B'] = 19200;
    host.numbers['b'] = 9600;
    // The line type and the selected node decide together: type 5 offers the address on a panel
    // but the RS232 speed on the controller, node -3.
    const struct
    {
        int type;
        int node;
        QStringList actions;
    } cases[] = {
        {5, 5, {"ActionSetSpeedRS485", "ActionSetAddress", "ActionSaveConfigKeys"}},
        {4, 5, {"ActionSetSegment", "ActionSaveConfigKeys"}},
        {0, 5, {"ActionSaveEvents", "ActionSaveConfigKeys"}},
        {2, 5, {"ActionSaveEvents", "ActionSaveConfigKeys"}},
        {5, -3, {"ActionSetSpeedRS232", "ActionSetSpeedRS485"}},
        {0, -3, {}},
    };
    for (const auto &c : cases) {
        // A new window for each row, so no menu state carries over from the row before.
        open(3, c.type);
        form->Tree()->setCurrentItem(form->FindNode(c.node));
        EXPECT_EQ(shownServiceActions(), c.actions) << c.type << ' ' << c.node;
        EXPECT_EQ(form->ServiceMenu()->isEnabled(), !c.actions.isEmpty());
    }
    // Read from the last window, opened with type 0: the speeds are taken up even where no speed
    // action is offered.
    EXPECT_EQ(form->CurBaudRate().BaudRateRS232, 19200u);
    EXPECT_EQ(form->CurBaudRate().BaudRateRS485, 9600u);
}

TEST_F(FormHardInfoTest, TheStatisticsPagesFollowTheSelection)
{
    host.slotCount = 10;
    // Zero puts the socket node at top level index 1, which makes the durations node item 2 below;
    // the panel is nested under the controller and doesn't count.
    host.numbers['S'] = 0;
    host.numbers['b'] = 9600;
    host.panels = {{5, QStringLiteral("Door")}};
    open(3, 0);
    form->Tree()->setCurrentItem(form->FindNode(5));
    EXPECT_EQ(form->Pages()->currentIndex(), TFormHardInfo::TabSheetPanel);
    form->AddHardInfo(5, 2, 1, QString());
    // The bar's position is the speed answered for 'b', and the first series takes the 2 good
    // exchanges without the bad one.
    EXPECT_EQ(form->Statistics().Panel.First.At(9600)->Value, 2);
    form->AddTimeOutInfo(0, 40);
    EXPECT_TRUE(form->Statistics().TimeOut.First.Bars().empty()) << "durations page hidden";
    form->Tree()->setCurrentItem(form->Tree()->topLevelItem(2));
    EXPECT_EQ(form->Pages()->currentIndex(), TFormHardInfo::TabSheetTimeOut);
    // The same call as before, now with its page selected: durations are counted from here on, and
    // the earlier one was not kept for later.
    form->AddTimeOutInfo(0, 40);
    EXPECT_EQ(form->Statistics().TimeOut.First.At(0)->Value, 40);
}

// On a network line the number the line reports is the peer's port, not a
// speed: the panel chart's axis says so.
TEST_F(FormHardInfoTest, ThePanelChartNamesWhatItsAxisCounts)
{
    host.slotCount = 10;
    host.numbers['S'] = 0;
    // The same number for each type, so the type alone must choose the axis text.
    host.numbers['b'] = 3001;
    host.panels = {{5, QStringLiteral("Door")}};
    const struct
    {
        int type;
        const char *axis;
    } cases[] = {{0, "Скорость сети"}, {5, "Скорость сети"}, {2, "Сетевой порт"}, {6, "Сетевой порт"}};
    for (const auto &c : cases) {
        open(3, c.type);
        form->Tree()->setCurrentItem(form->FindNode(5));
        EXPECT_EQ(form->Statistics().Panel.BottomAxis, QString::fromUtf8(c.axis)) << c.type;
    }
}

// Without a host nothing would end the walk over the panels: the window
// stops it at once and shows the controller alone.
TEST_F(FormHardInfoTest, AWindowWithoutAHostEndsItsWalkOverThePanels)
{
    form = std::make_unique<TFormHardInfo>(QStringLiteral("Software\\Gardix\\Test"), QStringLiteral("T"), TDiagAsk());
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    QElapsedTimer timer;
    timer.start();
    form->UpdateDiag(3, 0);
    form->show();
    // This update meets a window already filled, the case that can relabel instead of rebuild, so
    // that route has to end too.
    form->UpdateDiag(3, 0);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(labels().size(), 3) << labels().join(u'|').toStdString();
}

} // namespace

// The window's boxes (a save's result, a question) carry the diagnostics
// window's caption, which the host gives in the user's language.
TEST(DiagWindowDialogs, BoxesCarryTheWindowsCaption)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Диагностика аппаратуры"));
    const std::unique_ptr<TDiagDialogs> dialogs = MakeWindowDialogs(&window);
    QString caption;
    // Queued before the box opens, because ShowInformation returns only once the box is closed;
    // the timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&caption] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            caption = box->windowTitle();
            // Ends that loop; without it the test would hang.
            box->close();
        }
    });
    dialogs->ShowInformation(QStringLiteral("Конфигурация сохранена."));
    EXPECT_EQ(caption, QStringLiteral("Диагностика аппаратуры"));
}
