// The monitor's plans on the demo site and a second plan: pages and objects
// as the operator's rights allow, the zoom, and the commands given from them.
#include "MonitorPlansFixture.h"

#include "DM.h"
#include "FDataSet.h"
#include "ObjectCommands.h"
#include "PlanZoom.h"
#include "Reactions.h"
#include "StateGrid.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TPlanView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

QStringList buttonNames(TMonitorPlans &plans)
{
    QStringList names;
    for (QToolButton *button : plans.ToolBarPlans->findChildren<QToolButton *>())
        if (button->objectName().startsWith(QLatin1String("Button")))
            names << button->objectName();
    return names;
}

TEST(MonitorPlans, PagesObjectsAndButtonsFollowTheRights)
{
    {
        MonitorPlansFixture f;
        f.startWatchingAll();
        TMonitorPlans &plans = f.plans();
        EXPECT_EQ(buttonNames(plans), (QStringList{"ButtonPlan1", "ButtonPlan2", "ButtonCommand9_1", "ButtonCommand15_1"}));
        ASSERT_TRUE(f.find(1, 3) && f.find(1, 1) && f.find(1, 6));
        EXPECT_TRUE(f.find(1, 1)->isEnabled());
        EXPECT_NE(f.find(1, 1)->Color, 2);
        EXPECT_TRUE(f.find(1, 5)->isHidden()) << "a photo frame waits for its person";
        EXPECT_EQ(plans.CardObjects.size(), 2);
        EXPECT_TRUE(f.find(1, 9) == nullptr) << "command objects become buttons";
    }
    {
        // The floor plan only; the entry reader seen, the exit reader's
        // events only, nothing of the zone or the store.
        MonitorPlansFixture f;
        f.start(f.addPartialOperator(QStringLiteral("Вахтёр"), {}, {"1/-102", "1/-101", "1/-201", "2/-201"}));
        TMonitorPlans &plans = f.plans();
        EXPECT_EQ(buttonNames(plans), QStringList{"ButtonPlan1"});
        TMImage *entry = f.find(MonitorPlansFixture::EntryReader, 1);
        TMImage *exit = f.find(MonitorPlansFixture::ExitReader, 1);
        TMImage *zone = f.find(MonitorPlansFixture::OfficeZone, 3);
        ASSERT_TRUE(entry && exit && zone);
        EXPECT_TRUE(entry->isEnabled() && plans.isMonitored(entry));
        EXPECT_FALSE(exit->isEnabled()) << "monitored, not viewed: shown disabled";
        EXPECT_TRUE(plans.isMonitored(exit));
        EXPECT_NE(exit->DefColor, 2);
        EXPECT_FALSE(zone->isEnabled());
        EXPECT_EQ(zone->Color, 2) << "neither viewed nor monitored: the unavailable picture";
        EXPECT_EQ(zone->DefColor, 2);
    }
}

// Every object takes the zoom, icons too, and the query grid its font and
// its columns' widths.
TEST(MonitorPlans, HalfZoomPlacesObjectsAndTheQueryGrid)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TMonitorPlans &plans = f.plans();
    TMImage *query = plans.FindObjects(f.QueryLook, PlanKindSets::Of({29})).value(0);
    ASSERT_TRUE(query);
    auto *grid = qobject_cast<TDBGridEh *>(query->Shape);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(plans.QueryOf(query)->isActive()) << "the control points' query ran";
    const int fullWidth = grid->width();
    QList<int> columnWidths;
    for (const TColumnEh *column : grid->columns())
        columnWidths << column->width();
    plans.SetZoom(50);
    for (TMImage *object : plans.AllObjects()) {
        if (!object->isPlaced)
            continue;
        QRect expected = PlanZoom::ToScreen(QRect(object->X, object->Y, object->W, object->H), 50);
        if (TMonitorPlans::StripOf(object)) // a strip is one portrait photo wide
            expected.setWidth(qRound(expected.height() * 0.75));
        EXPECT_EQ(object->geometry(), expected) << object->toolTip().toStdString();
        if (object->Shape) {
            EXPECT_EQ(object->Shape->geometry(), object->geometry()) << object->toolTip().toStdString();
        }
    }
    EXPECT_NEAR(grid->width(), fullWidth / 2, 1);
    EXPECT_DOUBLE_EQ(grid->font().pointSizeF(), QFont().pointSizeF() / 2);
    QList<int> halfWidths;
    for (const TColumnEh *column : grid->columns())
        halfWidths << column->width();
    for (int &width : columnWidths)
        width /= 2;
    EXPECT_EQ(halfWidths, columnWidths);
    plans.SetZoom(100);
    for (int &width : columnWidths)
        width *= 2;
    EXPECT_NEAR(grid->columns().value(0)->width(), columnWidths.value(0), 1) << "back at full size";
}

// The zoom box takes a typed zoom between its first and last steps, with or
// without "%", and puts the current zoom back for anything else; Ctrl and
// the wheel over a plan change it by 10 % a notch.
TEST(MonitorPlans, TheZoomBoxTakesTypedValuesAndTheWheel)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TMonitorPlans &plans = f.plans();
    QComboBox *box = plans.ComboBoxScale;
    const struct
    {
        const char *typed;
        int zoom;
        const char *shown;
    } cases[] = {
        {"150", 150, "150%"}, {"700", 150, "150%"}, {"abc", 150, "150%"}, {" 60 % ", 60, "60%"}, {"5%", 60, "60%"},
    };
    for (const auto &c : cases) {
        box->lineEdit()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(plans.Zoom(), c.zoom) << c.typed;
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown)) << c.typed;
    }
    QWidget *canvas = plans.ScrollBoxList.value(0)->ScrollBoxPlan;
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(5, 5), canvas->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &event);
    };
    wheel(2, Qt::ControlModifier);
    EXPECT_EQ(plans.Zoom(), 80);
    wheel(-1, Qt::ControlModifier);
    EXPECT_EQ(plans.Zoom(), 70);
    wheel(1, Qt::NoModifier);
    EXPECT_EQ(plans.Zoom(), 70) << "the wheel alone scrolls";
    EXPECT_EQ(box->currentText(), QStringLiteral("70%"));
    {
        // A touchpad turns less than a notch at a time.
        QWheelEvent fine(QPointF(5, 5), canvas->mapToGlobal(QPointF(5, 5)), QPoint(0, 15), QPoint(0, 15), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &fine);
        EXPECT_EQ(plans.Zoom(), 80);
        wheel(-1, Qt::ControlModifier);
    }

    // The middle button drags a plan larger than its window.
    f.form->resize(600, 500);
    f.form->show();
    plans.SetZoom(500);
    TPlanView *view = plans.ScrollBoxList.value(0);
    view->horizontalScrollBar()->setValue(200);
    view->verticalScrollBar()->setValue(200);
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, QPoint(340, 320), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, QPoint(340, 320), Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 160);
    EXPECT_EQ(view->verticalScrollBar()->value(), 180);
    mouse(QEvent::MouseMove, QPoint(400, 400), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 160) << "released: the plan stays";
}

// "Анимация на плане" stands beside the zoom and goes with the plans. Off,
// a pass still gives its reader the picture of its state, but nothing
// animates; on again, the next pass animates.
TEST(MonitorPlans, ThePlansAnimationSwitchStopsTheFramesNotTheStates)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.show();
    QToolBar *bar = form.Plans->ToolBarPlans;
    const QList<QAction *> onBar = bar->actions();
    ASSERT_TRUE(onBar.contains(form.ActionAnimEvents));
    EXPECT_EQ(onBar.indexOf(form.ActionAnimEvents), onBar.indexOf(bar->actions().value(1)) + 1) << "after the zoom box";
    EXPECT_TRUE(form.MenuActions->actions().contains(form.ActionAnimEvents));
    EXPECT_TRUE(bar->widgetForAction(form.ActionAnimEvents)->isVisible());
    form.ActionShowPlan->trigger();
    EXPECT_FALSE(form.ActionAnimEvents->isVisible()) << "no plans shown, nothing to animate";
    form.ActionShowPlan->trigger();
    EXPECT_TRUE(form.ActionAnimEvents->isVisible());

    TMImage *entry = f.find(MonitorPlansFixture::EntryReader, 1);
    ASSERT_TRUE(entry);
    form.ActionAnimEvents->trigger();
    f.pass(MonitorPlansFixture::EntryReader, 101, 1, 1);
    EXPECT_EQ(entry->Color, 3) << "the reader shows the pass";
    EXPECT_FALSE(entry->doAnim);
    form.ActionAnimEvents->trigger();
    f.pass(MonitorPlansFixture::EntryReader, 102, 1, 2);
    EXPECT_TRUE(entry->doAnim);
}

// The plan's background reaches the edges of its view however the window
// grows after the plans were built.
// The session ends the monitor while its window is shown and a zoom is typed
// into the box, not yet taken: the box loses the focus while the plans are
// taken down, and the typed zoom must reach nothing of them that is already
// gone (the sanitizer build tells).
TEST(MonitorPlans, AZoomLeftTypedInTheBoxGoesWithTheWindow)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QComboBox *box = f.plans().ComboBoxScale;
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    box->lineEdit()->setText(PlanZoom::ZoomText(150));
    EXPECT_EQ(f.plans().Zoom(), PlanZoom::Normal) << "typed, not taken";
    SetMainForm(nullptr);
    f.form.reset();
}

TEST(MonitorPlans, ThePlansBackgroundFillsAViewThatGrew)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.resize(700, 500);
    form.show();
    form.resize(1500, 1000);
    form.ActionShowEvents->trigger(); // the plans take the journal's room too
    QCoreApplication::processEvents();
    TPlanView *view = form.Plans->ScrollBoxList.value(0);
    ASSERT_TRUE(view);
    const QSize canvas = view->ScrollBoxPlan->size(), shown = view->viewport()->size();
    EXPECT_GE(canvas.width(), shown.width());
    EXPECT_GE(canvas.height(), shown.height());
}

// A right click on a state-grid panel offers its object's commands; a left
// click offers nothing.
TEST(MonitorPlans, OnlyARightClickOnAStateGridPanelOffersCommands)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    ASSERT_FALSE(form.StateGrid->RStateObjects.isEmpty()) << "the demo site's first group fills the grid";
    QList<Qt::MouseButton> offered;
    form.Plans->objectsClicked = [&](const QList<TMImage *> &, Qt::MouseButton button, const QPoint &) { offered << button; };
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        form.StateGrid->panelClicked(form.StateGrid->RStateObjects.first(), button, QPoint());
    EXPECT_EQ(offered, QList<Qt::MouseButton>{Qt::RightButton});
}

// The query object's stored text may only read: a text that would write is
// not run, and the grid stays empty.
TEST(MonitorPlans, AQueryThatWritesIsNotRun)
{
    MonitorPlansFixture f;
    f.db.run({QStringLiteral("UPDATE OIMAGES SET IMAGE = '\"DELETE FROM KEYS\",' WHERE POBJECT = %1").arg(f.QueryLook)});
    const int keys = f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEYS")).toInt();
    f.startWatchingAll();
    TMImage *query = f.plans().FindObjects(f.QueryLook, PlanKindSets::Of({29})).value(0);
    ASSERT_TRUE(query);
    EXPECT_FALSE(f.plans().QueryOf(query)->isActive());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEYS")).toInt(), keys);
}

class MonitorCommands : public ::testing::Test
{
protected:
    void start(int user)
    {
        f.start(user);
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            asked << text;
            return answer;
        });
    }
        // The commands given here (the start announces the objects it observes with 136).
    QStringList commandRows()
    {
        return f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT WHERE EVENT <> 136 ORDER BY ID"));
    }
    QStringList journalRows()
    {
        return f.db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PUSER FROM EVENTS WHERE EVENT BETWEEN 126 AND 133 "
                                        "ORDER BY D, T"));
    }
    QStringList menuItems(QMenu *menu)
    {
        QStringList items;
        for (QAction *action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }

    MonitorPlansFixture f;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(MonitorCommands, OpeningTheZoneFromItsButtonAsksAndQueues)
{
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    start(user);
    auto *open = f.plans().ToolBarPlans->findChild<QToolButton *>(QStringLiteral("ButtonCommand9_1"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->toolTip(), QStringLiteral("Открыть ") + open->text());
    answer = QMessageBox::No;
    open->click();
    EXPECT_EQ(asked, QStringList{open->text() + QStringLiteral(" ?")});
    EXPECT_EQ(commandRows(), QStringList());
    answer = QMessageBox::Yes;
    open->click();
    EXPECT_EQ(commandRows(), QStringList{QStringLiteral("140|1|%1|-1").arg(user)});
    EXPECT_EQ(journalRows(), QStringList{QStringLiteral("128|140|1|%1").arg(user)});
}

TEST_F(MonitorCommands, ObjectMenusOfferTheCommandsOfEachObject)
{
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    start(user);
    TObjectCommands &commands = *f.form->Commands;
    TMImage *relay = f.find(MonitorPlansFixture::DoorRelay, 1);
    TMImage *loop = f.find(MonitorPlansFixture::WindowLoop, 1);
    TMImage *button = f.find(MonitorPlansFixture::ExitButton, 1);
    ASSERT_TRUE(relay && loop && button);
    EXPECT_EQ(commands.ManageObject({button}, nullptr), nullptr) << "an exit button takes no commands";

    // Two objects under one click: both objects' commands, apart.
    std::unique_ptr<QMenu> menu(commands.ManageObject({relay, loop}, nullptr));
    ASSERT_TRUE(menu);
    const QString r = relay->toolTip(), l = loop->toolTip();
    EXPECT_EQ(menuItems(menu.get()),
              (QStringList{"Разблокировать " + r, "-", "Включить " + r, "Выключить " + r, "В рабочий режим " + r, "-",
                           "Снять с охраны " + l, "Взять под охрану " + l, "Мгновенно взять под охрану " + l,
                           "В рабочий режим " + l}));
    // Switching an output on asks nothing.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(commandRows(), QStringList{QStringLiteral("131|3|%1|-1").arg(user)});
    EXPECT_EQ(journalRows(), QStringList{QStringLiteral("127|131|3|%1").arg(user)});
}

TEST_F(MonitorCommands, ResettingAntiPassbackNeedsTheServer)
{
    start(f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")}));
    ASSERT_FALSE(f.dm->isRunServer());
    EXPECT_FALSE(f.form->Commands->ResetAPB());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("не запущена"))) << asked.first().toStdString();
    EXPECT_EQ(commandRows(), QStringList());
}

TEST_F(MonitorCommands, AReactionRunsAfterItsQuestion)
{
    start(f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")}));
    auto *reactions = new TReactions(*f.dm);
    f.dm->Reactions.reset(reactions);
    reactions->TableFActionsAfterRefresh();
    const QString caption = QStringLiteral("Взлом двери офиса");
    answer = QMessageBox::No;
    EXPECT_FALSE(f.form->Commands->RunReaction(1, caption));
    EXPECT_EQ(asked, QStringList{caption + QStringLiteral(" ?")});
    EXPECT_TRUE(reactions->DoActions().empty());
    answer = QMessageBox::Yes;
    EXPECT_TRUE(f.form->Commands->RunReaction(1, caption));
    ASSERT_EQ(reactions->DoActions().size(), 1u);
    EXPECT_EQ(reactions->DoActions().front().ID, 1);
    EXPECT_FALSE(f.form->Commands->RunReaction(99, QStringLiteral("нет такой"))) << "an unknown reaction";
}

// Seeing an object is not enough to command it: the monitor's command right
// and the command right on the object itself are needed.
TEST_F(MonitorCommands, CommandsNeedTheirRights)
{
    const struct
    {
        const char *name;
        QStringList rights, objectRights;
        bool offered;
    } cases[] = {
        {"no monitor command right", {}, {"1/-102", "2/-102", "3/-101", "3/-201"}, false},
        {"no right on the relay", {"RIGHT_VISTOR_COMMANDS"}, {"1/-102", "2/-102", "3/-101"}, false},
        {"both", {"RIGHT_VISTOR_COMMANDS"}, {"1/-102", "2/-102", "3/-101", "3/-201"}, true},
    };
    for (const auto &c : cases) {
        MonitorPlansFixture g;
        // Someone holds the command right, so it is not granted to all.
        g.addOperator(QStringLiteral("Старший"), {QStringLiteral("RIGHT_VISTOR_COMMANDS")});
        g.start(g.addPartialOperator(QString::fromUtf8(c.name), c.rights, c.objectRights));
        TMImage *relay = g.find(MonitorPlansFixture::DoorRelay, 1);
        ASSERT_TRUE(relay) << c.name;
        std::unique_ptr<QMenu> menu(g.form->Commands->ManageObject({relay}, nullptr));
        EXPECT_EQ(menu != nullptr, c.offered) << c.name;
        const TObjectCommand *on = CommandsFor(1, 3).at(2);
        EXPECT_EQ(g.form->Commands->Execute(*on, MonitorPlansFixture::DoorRelay, QStringLiteral("Включить")), c.offered)
            << c.name;
        EXPECT_EQ(g.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVOUT WHERE EVENT = 131")).toInt(), c.offered ? 1 : 0) << c.name;
    }
}

} // namespace
