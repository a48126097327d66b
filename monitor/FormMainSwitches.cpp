// The operator's switches of the main window: which parts it shows, the
// plans' animation and the sounds that follow events; the menus that hold
// them; and the settings that keep them, the zoom and the plan shown from
// one run to the next.
#include "FormMain.h"

#include "AppState.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonValues.h"
#include "FormSettings.h"
#include "MonitorPlans.h"
#include "ObjectStates.h"
#include "Reg.h"
#include "SoundSink.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>

namespace {

// Builds the window's checkable actions and menus, and turns their checks into the visible state
// of the window and the options of the event reactions. A toggled view switch runs
// ApplyShowActions over the whole layout, and an animation or sound switch runs ApplyEventOptions,
// which copies checks into States->Options. The actions themselves hold the current state;
// readSwitches and writeSwitches carry it to and from the user's settings through the one table in
// switches(). createSwitches must run before the other methods here, since they use its actions.
// The current event and the journal move between the central panel and their own windows through
// applyWindowed and putBack.
constexpr int textMenuMonitor = 3000, textMenuActions = 3001, textMenuHelp = 3002;

// The action starts checked, so a switch with no saved value is on unless createSwitches unchecks
// it.
QAction *checkAction(QWidget *window, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(true);
    return action;
}

} // namespace

// The switches and the settings value that keeps each, in menu order.
QList<std::pair<QAction *, QString>> TFormMain::switches() const
{
    // Reading and writing both walk this table, so a pair added here is kept in both directions.
    // The strings are the names in the settings: changing one makes readSwitches miss what was
    // saved under the old name, while captions may change freely.
    return {{ActionShowPlan, QStringLiteral("ShowPlan")},       {ActionShowVistor, QStringLiteral("ShowVistor")},
            {ActionShowEvent, QStringLiteral("ShowEvent")},     {ActionShowFields, QStringLiteral("ShowFields")},
            {ActionShowEvents, QStringLiteral("ShowEvents")},   {ActionShowMenu, QStringLiteral("ShowMenu")},
            {ActionShowStatus, QStringLiteral("ShowStatus")},   {ActionAnim, QStringLiteral("Anim")},
            {ActionAnimAlarm, QStringLiteral("AnimAlarm")},     {ActionAnimError, QStringLiteral("AnimError")},
            {ActionAnimInfo, QStringLiteral("AnimInfo")},       {ActionSoundEvent, QStringLiteral("SoundEvent")},
            {ActionSoundObject, QStringLiteral("SoundObject")}, {ActionSoundCard, QStringLiteral("SoundCard")},
            {ActionEvents, QStringLiteral("Events")},           {ActionEvent, QStringLiteral("Event")}};
}

// The initial checks are set before the signals are connected, so building the switches does not
// run the layout or option handlers on a half-built window.
void TFormMain::createSwitches()
{
    ActionShowFields = checkAction(this, "ActionShowFields", QStringLiteral("Дополнительные поля"));
    ActionShowFields->setChecked(false);
    ActionShowPlan = checkAction(this, "ActionShowPlan", QStringLiteral("Панель плана"));
    ActionShowVistor = checkAction(this, "ActionShowVistor", QStringLiteral("Панель мониторинга"));
    ActionShowEvent = checkAction(this, "ActionShowEvent", QStringLiteral("Текущее событие"));
    ActionShowEvents = checkAction(this, "ActionShowEvents", QStringLiteral("Журнал событий"));
    ActionShowMenu = checkAction(this, "ActionShowMenu", QStringLiteral("Строка меню"));
    ActionShowStatus = checkAction(this, "ActionShowStatus", QStringLiteral("Строка статуса"));
    ActionAnim = checkAction(this, "ActionAnim", QStringLiteral("Анимация событий"));
    ActionAnimAlarm = checkAction(this, "ActionAnimAlarm", QStringLiteral("Анимация тревог"));
    ActionAnimError = checkAction(this, "ActionAnimError", QStringLiteral("Анимация ошибок"));
    ActionAnimInfo = checkAction(this, "ActionAnimInfo", QStringLiteral("Анимация сообщений"));
    ActionSoundEvent = checkAction(this, "ActionSoundEvent", QStringLiteral("Звук события"));
    ActionSoundObject = checkAction(this, "ActionSoundObject", QStringLiteral("Звук объекта"));
    ActionSoundCard = checkAction(this, "ActionSoundCard", QStringLiteral("Звук владельца карты"));
    ActionAnimEvents = checkAction(this, "ActionAnimEvents", QStringLiteral("Анимация на плане"));
    ActionAnimEvents->setToolTip(QStringLiteral("Анимация объектов плана при событиях"));
    ActionEvent = checkAction(this, "ActionEvent", QStringLiteral("Текущее событие в окне"));
    ActionEvent->setChecked(false);
    ActionEvents = checkAction(this, "ActionEvents", QStringLiteral("Журнал событий в окне"));
    ActionEvents->setChecked(false);
    for (QAction *view : {ActionShowPlan, ActionShowVistor, ActionShowEvent, ActionShowFields, ActionShowEvents,
                          ActionShowMenu, ActionShowStatus, ActionEvent, ActionEvents})
        connect(view, &QAction::toggled, this, &TFormMain::ApplyShowActions);
    // These connections come before the sound ones below, and Qt calls slots in connection order,
    // so the option is already off in States->Options when the playing sound is stopped.
    for (QAction *option : {ActionAnimEvents, ActionAnim, ActionAnimAlarm, ActionAnimError, ActionAnimInfo,
                            ActionSoundEvent, ActionSoundObject, ActionSoundCard})
        connect(option, &QAction::toggled, this, &TFormMain::ApplyEventOptions);
    // A sound switched off stops the sound playing now: the operator
    // silences a ringing alarm.
    for (QAction *sound : {ActionSoundEvent, ActionSoundObject, ActionSoundCard})
        connect(sound, &QAction::toggled, this, [this](bool on) {
            // The sink is made in buildPlans, so a sound switch may be toggled while there is
            // none. The three switches share one sink, and Stop is not told which of them was
            // turned off.
            if (!on && m_sounds)
                m_sounds->Stop();
        });
    // With the menu bar hidden the window's own shortcut brings it back
    // (Ctrl+M is the object management's).
    ActionShowMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    // A shortcut does not fire for an action that sits only in a hidden menu bar, so the action is
    // added to the window as well.
    addAction(ActionShowMenu);

    ActionHelp = new QAction(QStringLiteral("&Документация..."), this);
    ActionHelp->setObjectName(QStringLiteral("ActionHelp"));
    ActionHelp->setShortcut(QKeySequence(QStringLiteral("Shift+F1")));
    connect(ActionHelp, &QAction::triggered, this, [] { OpenProgramManual(); });
    ActionAbout = new QAction(QStringLiteral("&О программе..."), this);
    ActionAbout->setObjectName(QStringLiteral("ActionAbout"));
    connect(ActionAbout, &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

// The menus hold the same action objects as the rest of the window, so a check changed here, by a
// shortcut or by readSwitches shows everywhere at once. ActionPause and ActionExit must exist by
// now too.
void TFormMain::createMenus()
{
    MenuMonitor = menuBar()->addMenu(GetStrW(textMenuMonitor));
    MenuMonitor->setObjectName(QStringLiteral("MenuMonitor"));
    MenuMonitor->addAction(ActionPause);
    MenuMonitor->addSeparator();
    MenuMonitor->addActions({ActionShowPlan, ActionShowVistor});
    MenuMonitor->addSeparator();
    MenuMonitor->addActions({ActionShowEvent, ActionEvent, ActionShowFields});
    MenuMonitor->addSeparator();
    MenuMonitor->addActions({ActionShowEvents, ActionEvents});
    MenuMonitor->addSeparator();
    MenuMonitor->addActions({ActionShowMenu, ActionShowStatus});
    MenuMonitor->addSeparator();
    MenuMonitor->addAction(ActionExit);
    MenuActions = menuBar()->addMenu(GetStrW(textMenuActions));
    MenuActions->setObjectName(QStringLiteral("MenuActions"));
    MenuActions->addAction(ActionAnimEvents);
    MenuActions->addSeparator();
    MenuActions->addActions({ActionAnim, ActionAnimAlarm, ActionAnimError, ActionAnimInfo});
    MenuActions->addSeparator();
    MenuActions->addActions({ActionSoundEvent, ActionSoundObject, ActionSoundCard});
    MenuHelp = menuBar()->addMenu(GetStrW(textMenuHelp));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuHelp->addActions({ActionHelp, ActionAbout});
}

// Each part of the window as its switch says. Without plans there is no
// plan panel to switch, nor its animation.
void TFormMain::ApplyShowActions()
{
    const bool planShown = ActionShowPlan->isVisible() && ActionShowPlan->isChecked();
    // buildPlans hides ActionShowPlan when there are no plans. Plans then still holds the state
    // grid, so its visibility is left alone instead of being turned off with the missing switch.
    if (Plans && ActionShowPlan->isVisible())
        Plans->setVisible(planShown);
    ActionAnimEvents->setVisible(planShown);
    const bool vistor = ActionShowVistor->isChecked();
    applyWindowed(m_eventWindow, vistor);
    applyWindowed(m_eventsWindow, vistor);
    ActionShowFieldsExecute();
    menuBar()->setVisible(ActionShowMenu->isChecked());
    // Only the window's own toolbars follow the menu switch; bars nested deeper, such as those
    // inside Plans, are not touched.
    for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        bar->setVisible(ActionShowMenu->isChecked());
    StatusBar->setVisible(ActionShowStatus->isChecked() && !IsKandrelOn());
}

// In the monitoring panel a part shows when the panel does; in its own
// window as its switch alone says, once the main window is up. A window
// opens where it was left.
void TFormMain::applyWindowed(TWindowedPart &p, bool vistor)
{
    // Unchecking the window switch is the single way back to the panel, also when the operator
    // closes the window. For a part already in the panel putBack does nothing and only the
    // visibility is set: with vistor false the part hides even if its own switch is on.
    if (!p.windowed->isChecked()) {
        putBack(p);
        p.part->setVisible(vistor && p.shown->isChecked());
        return;
    }
    if (!p.window) {
        p.window = new QWidget(this, Qt::Window);
        p.window->setObjectName(QString::fromLatin1(p.windowName));
        p.window->setWindowTitle(p.shown->text());
        // The part's present size is only a starting value; it is set before LoadFormSettings so
        // that a saved placement wins.
        p.window->resize(p.part->size());
        LoadFormSettings(p.window, AppRegKey);
        auto *layout = new QVBoxLayout(p.window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the part to this layout reparents it, which takes it out of the monitoring panel.
        layout->addWidget(p.part);
        p.window->addActions(actions()); // the window's shortcuts work there too
        p.window->installEventFilter(this);
    }
    // The part may have been hidden while in the panel, and that would leave an empty window; from
    // here on the window alone is shown or hidden.
    p.part->show();
    p.window->setVisible(p.shown->isChecked() && isVisible());
}

// The part back in its place, its window's placement kept.
void TFormMain::putBack(TWindowedPart &p)
{
    if (!p.window)
        return;
    // The part must leave the window before the window is deleted, or it would be destroyed with
    // it as its child. An index of -1 appends it at the end of the panel.
    static_cast<QBoxLayout *>(centralWidget()->layout())->insertWidget(p.index, p.part, p.stretch);
    SaveFormSettings(p.window, AppRegKey);
    p.window->removeEventFilter(this);
    p.window->deleteLater(); // it may be closing now
    // Cleared at once, although the deletion comes later, so that the next applyWindowed makes a
    // new window and does not reuse the dying one.
    p.window = nullptr;
}

// applyWindowed keeps part windows hidden while the main window is not visible, so the switches
// are applied again when it appears. Before m_started is set they are left alone.
void TFormMain::showEvent(QShowEvent *event)
{
    MainFormBase::showEvent(event);
    if (m_started)
        ApplyShowActions();
}

// The operator closing a part's window puts the part back.
bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && !m_closed)
        for (TWindowedPart *p : {&m_eventWindow, &m_eventsWindow})
            if (watched == p->window) {
                // The close is refused and the switch unchecked instead; that runs
                // ApplyShowActions and putBack before setChecked returns, so p->window is already
                // null afterwards. Once m_closed is set, closes pass through untouched.
                event->ignore();
                p->windowed->setChecked(false);
                return true;
            }
    return MainFormBase::eventFilter(watched, event);
}

void TFormMain::ApplyEventOptions()
{
    // States is made in buildPlans. A toggle before that changes only the action's check, which a
    // later call then copies.
    if (!States)
        return;
    TObjectStates::TOptions &options = States->Options;
    options.animEvents = ActionAnimEvents->isChecked();
    options.anim = ActionAnim->isChecked();
    options.animAlarm = ActionAnimAlarm->isChecked();
    options.animInfo = ActionAnimInfo->isChecked();
    options.soundEvent = ActionSoundEvent->isChecked();
    options.soundObject = ActionSoundObject->isChecked();
    options.soundCard = ActionSoundCard->isChecked();
}

void TFormMain::readSwitches()
{
    TReg reg;
    if (!reg.OpenKeyReadOnly(formKey()))
        return;
    // A missing value keeps the default from createSwitches. setChecked signals only a real
    // change, so the layout or options are reapplied just for switches that differ from their
    // current state.
    for (const auto &[action, value] : switches())
        if (reg.ValueExists(value))
            action->setChecked(reg.ReadBool(value));
    // Only a positive zoom is taken: a saved 150 goes to SetZoom, a saved 0 leaves the current
    // zoom.
    if (Plans && reg.ValueExists(QStringLiteral("Scale")) && reg.ReadInteger(QStringLiteral("Scale")) > 0)
        Plans->SetZoom(reg.ReadInteger(QStringLiteral("Scale")));
}

// buildPlans passes this to BuildPlans as the page to open; with no key or no value it is 0. The
// number is returned as saved, without a check against the pages that exist.
int TFormMain::savedPlanPage() const
{
    TReg reg;
    return reg.OpenKeyReadOnly(formKey()) && reg.ValueExists(QStringLiteral("Plan")) ? reg.ReadInteger(QStringLiteral("Plan"))
                                                                                       : 0;
}

void TFormMain::writeSwitches()
{
    TReg reg;
    if (!reg.OpenKey(formKey(), true))
        return;
    for (const auto &[action, value] : switches())
        reg.WriteBool(value, action->isChecked());
    // isVisibleTo ignores whether Plans itself is shown, so zoom and page are saved even with the
    // plan panel switched off. Without plans the page control is hidden on its own, and the values
    // saved earlier stay as they were.
    if (Plans && Plans->PageControlPlans->isVisibleTo(Plans)) {
        reg.WriteInteger(QStringLiteral("Scale"), Plans->Zoom());
        reg.WriteInteger(QStringLiteral("Plan"), Plans->CurrentPage());
    }
}

// The main window's per-user settings key.
QString TFormMain::formKey()
{
    // Reading, writing and savedPlanPage must use this same path to find each other's values. It
    // depends on CurrentUserID, so a call made before the user is known would point to another
    // key.
    return MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, CurrentUserID);
}
