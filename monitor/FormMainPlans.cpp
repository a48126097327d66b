// The main window's plans: the pages with the objects' states, the
// animation timer, the commands to objects from the plans and the sounds
// that follow the shown events.
#include "FormMain.h"

#include "AppState.h"
#include "CardLayoutPanel.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Field.h"
#include "FieldCache.h"
#include "FormFindCard.h"
#include "CommonValues.h"
#include "FormMediaPlay.h"
#include "Dialogs.h"
#include "MonitorPlans.h"
#include "ObjectCommands.h"
#include "ObjectMenus.h"
#include "ObjectStates.h"
#include "PhotoStrip.h"
#include "PlanAnimation.h"
#include "PlanKindSets.h"
#include "ReferenceLists.h"
#include "Reg.h"
#include "SoundSink.h"
#include "StateGrid.h"
#include "StartUp.h"
#include "TFormImages.h"
#include "TMImage.h"

#include "FBStatement.h"

#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using gardix::link::TEventData;

namespace {

// A plan button that runs a reaction.
constexpr int ReactionButtonKind = 23;
// Object groups chosen from their menus: shown by their state, or in the grid.
constexpr int GridGroupKind = 254;

// Runs the handler after the table's own after-refresh handler.
void AfterRefresh(TFTable *table, const std::function<void()> &handler)
{
    table->afterRefresh = [previous = table->afterRefresh, handler](DataSet &d) {
        if (previous)
            previous(d);
        handler();
    };
}

// What a photo frame tells of the person: the moment, the name, then firm,
// department and post, each after its label.
QString personHint(const DataSet &table)
{
    QStringList lines{table.fieldValue("CDateTime").toString(), table.fieldValue("CFIO").toString()};
    for (const char *name : {"LFirm", "LDepartment", "LPost"})
        if (const Field *field = table.findField(QLatin1String(name)))
            lines << field->displayLabel() + QStringLiteral(": ") + field->displayText();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TFormMain::buildPlans()
{
    const TDMTables &t = *m_tables;
    m_images = std::make_unique<TFormImages>(m_dm.Database);
    m_mediaPlay = new TFormMediaPlay(this);
    m_sounds = std::make_unique<TMediaSoundSink>(*m_mediaPlay);
    const TRightTest isRight = [this](int id, int type) { return m_rights.isRight(id, type, false); };
    Plans = new TMonitorPlans(*m_tables, *m_images, m_dm.Database, isRight, centralWidget());
    States = new TObjectStates(*Plans, m_dm, *m_sounds, this);
    Animation = new TPlanAnimation(*States, *Plans, *m_images, this);
    Commands = new TObjectCommands(m_dm, isRight, [this](const QString &right) { return m_rights.isRight(right, true); },
                                   this);
    // The plans and the journal share the height: at 1600x1000 the journal
    // shows a screenful of its rows, not three.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(1, Plans, 1);
    StateGrid = new TStateGrid(*Plans, m_dm.Database, Plans);
    static_cast<QVBoxLayout *>(Plans->layout())->insertWidget(0, StateGrid);
    Plans->EventTable = &Events.TableVistor;
    States->objectChanged = [this](TMImage *object) {
        StateGrid->UpdateObject(object);
        showPerson(object);
    };
    // A right click on a grid panel offers its object's commands; a left
    // click only picks the panel.
    StateGrid->panelClicked = [this](TMImage *object, Qt::MouseButton button, const QPoint &at) {
        if (button == Qt::RightButton)
            Plans->objectsClicked({object}, button, at);
    };

    States->cardPhoto = [this](int card) {
        QImage photo;
        ReadRows(m_dm.Database, QStringLiteral("SELECT PHOTO FROM CARDS WHERE ID=?"), {card},
                 [&](FBStatement &row) { photo = QImage::fromData(row.asBlob(0)); });
        return photo;
    };
    States->cardSound = [this](int card) {
        std::optional<QDateTime> stamp;
        ReadRows(m_dm.Database, QStringLiteral("SELECT DSOUND FROM CARDS WHERE ID=? AND SOUND IS NOT NULL"), {card},
                 [&](FBStatement &row) { stamp = row.asDateTime(0); });
        return stamp ? GetRowSoundCacheFile(*m_tables->TableFCards, QStringLiteral("CARDS"), card, *stamp) : QString();
    };
    Animation->systemsInterval = [tables = m_tables] {
        return tables->TableSystems->fieldByName(QStringLiteral("PAR3"))->asInteger();
    };

    Plans->objectsClicked = [this](const QList<TMImage *> &objects, Qt::MouseButton button, const QPoint &at) {
        QMenu *menu = nullptr;
        if (button == Qt::RightButton)
            menu = Commands->ManageObject(objects, this);
        else if (button == Qt::LeftButton)
            menu = TObjectMenus::StateList(objects, this, [this](TMImage *object) { ShowStateObject(object); });
        if (menu) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    };
    Plans->commandHint = [](int kind) {
        const TObjectCommand *command = CommandOfButtonKind(kind);
        return command ? QString::fromUtf8(command->caption) : QStringLiteral("Запуск реакции");
    };
    Plans->commandClicked = [this](int kind, int objectId, QToolButton *button) {
        if (kind == ReactionButtonKind)
            Commands->RunReaction(objectId, button->text());
        else if (const TObjectCommand *command = CommandOfButtonKind(kind))
            Commands->Execute(*command, objectId, button->text());
    };
    connect(this, &TFormMain::eventShown, this, &TFormMain::showEventOnPlans);

    ActionResetAPB = new QAction(QStringLiteral("Сбросить статус КПВ"), this);
    ActionResetAPB->setObjectName(QStringLiteral("ActionResetAPB"));
    ActionResetAPB->setEnabled(Commands->MayResetAPB());
    connect(ActionResetAPB, &QAction::triggered, Commands, &TObjectCommands::ResetAPB);
    ActionFindCard = new QAction(QStringLiteral("Поиск человека"), this);
    ActionFindCard->setObjectName(QStringLiteral("ActionFindCard"));
    ActionFindCard->setCheckable(true);
    ActionFindCard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(ActionFindCard, &QAction::toggled, this, &TFormMain::ActionFindCardExecute);
    buildObjectMenus();
    if (QToolBar *bar = findChild<QToolBar *>(QStringLiteral("ToolBarButtons")))
        bar->addActions({ActionResetAPB, ActionFindCard});

    if (!t.TablePlans->isActive()) {
        // No plans: the objects are there all the same, unseen, and the
        // state grid shows their groups.
        Plans->ToolBarPlans->hide();
        Plans->PageControlPlans->hide();
        ActionShowPlan->setVisible(false);
        ActionAnimEvents->setVisible(false);
        static_cast<QVBoxLayout *>(centralWidget()->layout())->setStretchFactor(Plans, 0);
        Plans->BuildWithoutPlans();
        States->InitObjectStates(Events.TableVistor);
        buildStateGridMenu();
        return;
    }
    Plans->AddPlanSwitch(ActionAnimEvents);
    Plans->BuildPlans(savedPlanPage());
    States->InitObjectStates(Events.TableVistor);
    buildStateGridMenu();
    for (TMImage *object : Plans->AllObjects())
        if (Plans->QueryOf(object))
            States->AnimateImage(object);
    Animation->TimerAnim.start();
}

namespace {

QAction *menuAction(const QString &caption, const char *name, QMenu *menu, QWidget *window)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setMenu(menu);
    QObject::connect(action, &QAction::triggered, menu, [menu] { menu->popup(QCursor::pos()); });
    window->addAction(action);
    return action;
}

} // namespace

// The menus of the site's objects, of object groups and of reactions, made
// now and again whenever their tables change.
void TFormMain::buildObjectMenus()
{
    const TDMTables &t = *m_tables;
    Menus = new TObjectMenus(m_dm.Database, *m_tables, [this](int id, int type) { return m_rights.isRight(id, type, false); },
                             this);
    Menus->manageObject = [this](const TMenuObject &item) {
        if (TMImage *object = Plans->FindMenuObject(item.id, item.kind)) {
            Plans->objectsClicked({object}, Qt::RightButton, QCursor::pos());
            return;
        }
        ShowMessageDlg(QStringLiteral("Объект %1 недоступен для управления.").arg(item.hint), QMessageBox::Information,
                       QMessageBox::Ok);
    };
    Menus->stateObject = [this](const TMenuObject &item) {
        if (TMImage *object = Plans->FindMenuObject(item.id, item.kind)) {
            ShowStateObject(object);
            return;
        }
        ShowMessageDlg(QStringLiteral("Объект %1 недоступен.").arg(item.hint), QMessageBox::Information, QMessageBox::Ok);
    };
    Menus->groupChosen = [this](const TMenuObject &item) {
        if (item.kind == GridGroupKind)
            StateGrid->ShowGroup(item.id, item.hint);
        else
            StateGrid->HasVisibleMember(item.id, item.hint);
    };
    Menus->runReaction = [this](int id, const QString &caption) { Commands->RunReaction(id, caption); };
    for (TFTable *table : {t.TablePanels, t.TablePanelDevices, t.TableAccessZones, t.TableAccessGroups,
                           t.TableGuardZones, t.TableGuardGroups})
        AfterRefresh(table, [this] { Menus->ObjectMenusAfterRefresh(); });
    AfterRefresh(t.TableObjectGroups, [this] { Menus->GroupMenusAfterRefresh(); });
    AfterRefresh(t.TableActions, [this] { Menus->ReactionsAfterRefresh(); });
    Menus->ObjectMenusAfterRefresh();
    Menus->GroupMenusAfterRefresh();
    Menus->ReactionsAfterRefresh();

    QAction *manage = menuAction(QStringLiteral("Управление объектом"), "ActionManageObject", Menus->PopupMenuManageObject, this);
    manage->setIconText(QStringLiteral("Управление"));
    manage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction *state = menuAction(QStringLiteral("Состояние объекта"), "ActionStateObject", Menus->PopupMenuStateObject, this);
    state->setIconText(QStringLiteral("Состояние"));
    state->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    state->setVisible(false);
    QAction *groups = menuAction(QStringLiteral("Состояние группы объектов"), "ActionStateObjects",
                                 Menus->PopupMenuStateObjects, this);
    groups->setEnabled(false);
    QAction *run = menuAction(QStringLiteral("Запуск реакции"), "ActionRunAction", Menus->PopupMenuRunAction, this);
    run->setIconText(QStringLiteral("Реакции"));
    run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    run->setEnabled(Commands->MayRunReactions());
    if (QToolBar *bar = findChild<QToolBar *>(QStringLiteral("ToolBarButtons")))
        bar->addActions({manage, state, run});
}

// The state of one object chosen by a click or from a menu: an object
// group's members are looked for on the plans (and the operator told when
// none is there); a single object has nothing more to show.
void TFormMain::ShowStateObject(TMImage *object)
{
    if (PlanKindSets::Contains(PlanKindSets::GroupFrames, object->ObjectType))
        StateGrid->HasVisibleMember(object->ObjectID, object->toolTip());
}

// A card layout shows the person of the event table's current row, and a
// strip keeps the person's photo beside the earlier ones.
void TFormMain::showPerson(TMImage *object)
{
    TCardLayoutPanel *layout = TMonitorPlans::LayoutOf(object);
    TPhotoStrip *strip = TMonitorPlans::StripOf(object);
    if (!layout && !strip)
        return;
    const DataSet &table = Events.TableVistor;
    const bool hasRow = table.isActive() && !table.isEmpty();
    TPersonRow row;
    if (hasRow) {
        row.pCard = table.fieldValue("PCard").toInt();
        row.pMaket = table.fieldValue("PMaket").toInt();
        row.colour = GetJournalRowColor(table.fieldValue("Event").toInt(), table.fieldValue("CommentType").toInt());
        row.text = [&table](const QString &field) {
            const Field *f = table.findField(field);
            return f ? f->displayText() : QString();
        };
    }
    if (row.pCard != 0 && States->cardPhoto)
        row.photo = States->cardPhoto(row.pCard);
    if (layout) {
        layout->ShowPerson(row);
        States->AnimateImage(object);
    } else if (row.pCard != 0) {
        strip->AddPhoto(row.photo, row.colour, personHint(table));
    }
}
// "Сетка состояния объектов": the object groups in the state grid.
void TFormMain::buildStateGridMenu()
{
    QAction *grid = menuAction(QStringLiteral("Сетка состояния объектов"), "ActionRStateObjects",
                               Menus->PopupMenuRStateObjects, this);
    if (QToolBar *bar = findChild<QToolBar *>(QStringLiteral("ToolBarButtons")))
        bar->addAction(grid);
    ShowStartStates();
}

// The settings may name the object group the grid shows at start (a group
// named for its state alone shows nothing more); without one the first
// group with a member on the plans fills the grid. Nothing is said of a
// group without one: the window is not up yet.
void TFormMain::ShowStartStates()
{
    int gridGroup = 0;
    TReg reg;
    if (reg.OpenKeyReadOnly(MakePath(AppRegKey, objectName(), QString(), true, CurrentUserID))
        && reg.ValueExists(QStringLiteral("OGRStateID")))
        gridGroup = reg.ReadInteger(QStringLiteral("OGRStateID"));
    for (QAction *item : Menus->PopupMenuRStateObjects->actions()) {
        const int group = item->property("objectId").toInt();
        if (gridGroup != 0 && group != gridGroup)
            continue;
        if (StateGrid->ShowGroup(group, item->text(), false) || gridGroup != 0)
            break;
    }
}

void TFormMain::ActionFindCardExecute(bool checked)
{
    if (!checked) {
        if (FindCard)
            FindCard->close();
        return;
    }
    if (FindCard)
        return;
    const TVistorFilters &filters = Events.Filters();
    const DataSet &table = Events.TableVistor;
    FindCard = new TFormFindCard(m_dm, *m_tables, AddListItem(filters.CGroupFilter, filters.CFirmFilter, QStringLiteral("and"), false),
                                 m_rights.isRight(QStringLiteral("RIGHT_VISTOR_COMMANDS"), true),
                                 table.isEmpty() ? 0 : table.fieldValue("PCard").toInt(), this);
    FindCard->setAttribute(Qt::WA_DeleteOnClose);
    FindCard->currentEventPoint = [this] {
        const DataSet &table = Events.TableVistor;
        if (table.isEmpty())
            return TFormFindCard::TEventPoint{};
        return TFormFindCard::TEventPoint{table.fieldValue("PCard").toInt(), table.fieldValue("PObject").toInt(),
                                          table.fieldValue("PKey").toInt()};
    };
    connect(FindCard, &QObject::destroyed, this, [this] {
        FindCard = nullptr;
        if (!IsTerminating())
            ActionFindCard->setChecked(false);
    });
    FindCard->show();
}

void TFormMain::showEventOnPlans(const TEventData &record)
{
    if (!States)
        return;
    const DataSet &table = Events.TableVistor;
    TShownEvent shown;
    shown.event = record.Event;
    shown.commentType = record.CommentType;
    shown.pObject = record.PObject;
    shown.pCard = record.PCard;
    shown.moment = table.fieldValue("CDateTime").toDateTime();
    shown.hint = personHint(table);
    shown.colour = GetJournalRowColor(record.Event, record.CommentType);
    States->ShowEventOnPlans(shown);
}
