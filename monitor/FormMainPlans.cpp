// The main window's plans: the pages with the objects' states, the
// animation timer, the commands to objects from the plans and the sounds
// that follow the shown events.
#include "FormMain.h"

#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FieldCache.h"
#include "FormFindCard.h"
#include "CommonValues.h"
#include "FormMediaPlay.h"
#include "MonitorPlans.h"
#include "ObjectCommands.h"
#include "ObjectStates.h"
#include "PlanAnimation.h"
#include "ReferenceLists.h"
#include "SoundSink.h"
#include "StateGrid.h"
#include "StartUp.h"
#include "TFormImages.h"
#include "TMImage.h"

#include "FBStatement.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using gardix::link::TEventData;

namespace {

// A plan button that runs a reaction.
constexpr int ReactionButtonKind = 23;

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
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(1, Plans, 2);
    StateGrid = new TStateGrid(*Plans, m_dm.Database, Plans);
    static_cast<QVBoxLayout *>(Plans->layout())->insertWidget(0, StateGrid);
    States->objectChanged = [this](TMImage *object) { StateGrid->UpdateObject(object); };
    StateGrid->panelClicked = [this](TMImage *object, Qt::MouseButton button, const QPoint &at) {
        Plans->objectsClicked({object}, button, at);
    };

    States->cardPhoto = [this](int card) {
        QImage photo;
        ReadRows(m_dm.Database, QStringLiteral("SELECT PHOTO FROM CARDS WHERE ID=?"), {card},
                 [&](FBStatement &row) { photo = QImage::fromData(row.asBlob(0)); });
        return photo;
    };
    Animation->systemsInterval = [tables = m_tables] {
        return tables->TableSystems->fieldByName(QStringLiteral("PAR3"))->asInteger();
    };

    Plans->objectsClicked = [this](const QList<TMImage *> &objects, Qt::MouseButton button, const QPoint &at) {
        if (button != Qt::RightButton)
            return;
        if (QMenu *menu = Commands->ManageObject(objects, this)) {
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
    // "Реакции": the reactions of the site, each run after its question.
    auto *reactionsMenu = new QMenu(this);
    reactionsMenu->setObjectName(QStringLiteral("PopupMenuRunAction"));
    connect(reactionsMenu, &QMenu::aboutToShow, this, [this, reactionsMenu] {
        reactionsMenu->clear();
        ReadRows(m_dm.Database, QStringLiteral("SELECT ID, NAME FROM ACTIONS WHERE ID > 0 ORDER BY NAME"), {},
                 [this, reactionsMenu](FBStatement &row) {
                     const int id = row.asInt(0);
                     const QString name = row.asString(1);
                     reactionsMenu->addAction(name, this, [this, id, name] { Commands->RunReaction(id, name); });
                 });
    });
    auto *runAction = new QAction(QStringLiteral("Реакции"), this);
    runAction->setObjectName(QStringLiteral("ActionRunAction"));
    runAction->setToolTip(QStringLiteral("Запуск реакции"));
    runAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    runAction->setMenu(reactionsMenu);
    runAction->setEnabled(Commands->MayRunReactions());
    connect(runAction, &QAction::triggered, this, [reactionsMenu] { reactionsMenu->popup(QCursor::pos()); });
    if (QToolBar *bar = findChild<QToolBar *>(QStringLiteral("ToolBarButtons")))
        bar->addActions({ActionResetAPB, ActionFindCard, runAction});

    if (!t.TablePlans->isActive())
        return;
    Plans->BuildPlans(0);
    States->InitObjectStates(Events.TableVistor);
    buildStateGridMenu();
    for (TMImage *object : Plans->AllObjects())
        if (Plans->QueryOf(object))
            States->AnimateImage(object);
    Animation->TimerAnim.start();
}

// "Сетка состояния объектов": the object groups; at start the first group
// with a member on the plans is shown.
void TFormMain::buildStateGridMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuRStateObjects"));
    bool shown = false;
    ReadRows(m_dm.Database, QStringLiteral("SELECT ID, NAME FROM OGROUPS WHERE ID > 0 ORDER BY NAME"), {},
             [&](FBStatement &row) {
                 const int id = row.asInt(0);
                 const QString name = row.asString(1);
                 menu->addAction(name, this, [this, id, name] { StateGrid->ShowGroup(id, name); });
                 if (!shown)
                     shown = StateGrid->ShowGroup(id, name, false);
             });
    auto *action = new QAction(QStringLiteral("Сетка состояния объектов"), this);
    action->setObjectName(QStringLiteral("ActionRStateObjects"));
    action->setMenu(menu);
    connect(action, &QAction::triggered, this, [menu] { menu->popup(QCursor::pos()); });
    if (QToolBar *bar = findChild<QToolBar *>(QStringLiteral("ToolBarButtons")))
        bar->addAction(action);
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
    FindCard = new TFormFindCard(m_dm, *m_tables, AddListItem(filters.CGroupFilter, filters.CFirmFilter, QStringLiteral("and"), false),
                                 m_rights.isRight(QStringLiteral("RIGHT_VISTOR_COMMANDS"), true), this);
    FindCard->setAttribute(Qt::WA_DeleteOnClose);
    FindCard->currentEventPoint = [this] {
        const DataSet &table = Events.TableVistor;
        return std::pair{table.fieldValue("PObject").toInt(), table.fieldValue("PKey").toInt()};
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
    shown.hint = QStringList{table.fieldValue("CDateTime").toString(), table.fieldValue("CFIO").toString()}.join(
        QLatin1Char('\n'));
    shown.colour = GetJournalRowColor(record.Event, record.CommentType);
    States->ShowEventOnPlans(shown);
}
