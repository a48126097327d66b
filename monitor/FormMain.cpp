#include "FormMain.h"

#include "AppState.h"
#include "Clock.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommandCodes.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EventGrid.h"
#include "Dialogs.h"
#include "EventDataText.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "FormFindCard.h"
#include "FormSelectObject.h"
#include "MonitorPlans.h"
#include "ObjectStates.h"
#include "PlanAnimation.h"
#include "SoundSink.h"
#include "TFormImages.h"
#include "ReferenceLists.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TDBText.h"
#include "TTT.h"
#include "WaitCursor.h"

#include "FBStatement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

using gardix::link::TEventData;

namespace {

// Status bar: texts, then "Статистика:" and label/counter pairs; the
// number of queued events is counter 14.
constexpr int panelStatus = 0, panelAlarms = 8, panelInfos = 12, panelQueued = 14, panelTotal = 16, panelCount = 17;
constexpr int textConnecting = 9006;
// Where a running Server registers its monitor port (POBJECT = minus the port).
constexpr int objectTypeServerPort = -4;
constexpr int infoResetApbFailed = -22;

int maxId(FBDatabase &db, const QString &table)
{
    int id = 0;
    ReadRows(db, QStringLiteral("SELECT MAX(ID) FROM %1").arg(table), {}, [&](FBStatement &row) { id = row.asInt(0); });
    return id;
}

QLabel *eventLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFormMain::TFormMain(TDM &dm, QWidget *statusControl)
    : m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    TT = new TTT(this);
    createWindow();
    wireDataModule();
    const TDMTables &t = *m_tables;
    QList<int> first;
    for (TFTable *table : {t.TableRightTypes, t.TableUsers, t.TableComputers, t.TableSystems, t.TableApplications})
        first << table->tag();
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

// The table tools go first: they look for their panels among the window's
// controls, which must all still be there. The find-person dialog goes while
// the action it unchecks still exists; the plans' objects before the picture
// store and the sound sink they use.
TFormMain::~TFormMain()
{
    delete TT;
    delete FindCard;
    delete Plans;
}

void TFormMain::createWindow()
{
    ActionPause = new QAction(QStringLiteral("&Остановить мониторинг"), this);
    ActionPause->setObjectName(QStringLiteral("ActionPause"));
    ActionPause->setToolTip(QStringLiteral("Остановить мониторинг событий"));
    ActionPause->setCheckable(true);
    ActionPause->setChecked(true); // off until the start turns it on
    connect(ActionPause, &QAction::triggered, this, [this] {
        ActionPause->setChecked(!ActionPause->isChecked()); // the handler decides
        ActionPauseExecute();
    });
    ActionExit = new QAction(QStringLiteral("Вы&ход"), this);
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    createSwitches();
    createMenus();
    QToolBar *bar = addToolBar(QStringLiteral("ToolBarButtons"));
    bar->setObjectName(QStringLiteral("ToolBarButtons"));
    bar->addAction(ActionPause);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelVistor"));
    auto *layout = new QVBoxLayout(panel);
    auto *current = new QWidget(panel);
    current->setObjectName(QStringLiteral("PanelEvent"));
    auto *row = new QHBoxLayout(current);
    m_eventPhoto = new QLabel(current);
    m_eventPhoto->setObjectName(QStringLiteral("ImagePhoto"));
    m_eventPhoto->setFixedSize(90, 120);
    m_eventPhoto->setAlignment(Qt::AlignCenter);
    row->addWidget(m_eventPhoto);
    auto *lines = new QVBoxLayout;
    row->addLayout(lines, 1);
    m_eventTime = eventLabel(current, QStringLiteral("DBTextDateTime"));
    m_eventName = eventLabel(current, QStringLiteral("DBTextEvent"));
    m_eventObject = eventLabel(current, QStringLiteral("DBTextObject"));
    m_eventPerson = eventLabel(current, QStringLiteral("DBTextFIO"));
    m_eventComment = eventLabel(current, QStringLiteral("DBTextComment"));
    QFont big = m_eventName->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_eventName->setFont(big);
    for (QLabel *label : {m_eventTime, m_eventName, m_eventObject, m_eventPerson, m_eventComment})
        lines->addWidget(label);
    current->setAutoFillBackground(true);
    layout->addWidget(current);

    DBTextFields = new TDBText(panel);
    DBTextFields->setObjectName(QStringLiteral("DBTextFields"));
    DBTextFields->setWordWrap(true);
    DBTextFields->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DBTextFields->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DBTextFields->hide();
    layout->addWidget(DBTextFields);
    DBGridEvents = CreateEventGrid(panel, Events);
    layout->addWidget(DBGridEvents, 1);
    setCentralWidget(panel);
    // The current event goes back to the top of the panel, the journal to its foot.
    m_eventWindow = {ActionEvent, ActionShowEvent, current, "FormEvent", 0, 0, nullptr};
    m_eventsWindow = {ActionEvents, ActionShowEvents, DBGridEvents, "FormEvents", -1, 1, nullptr};

    StatusBar = new StatusBarPanels(panelCount, this);
    setStatusBar(StatusBar);
    StatusBar->setPanelText(6, QStringLiteral("Статистика:"));
    const QList<std::pair<int, QString>> counters = {
        {7, QStringLiteral("Тревоги:")}, {9, QStringLiteral("Ошибки:")}, {11, QStringLiteral("Сообщ.:")},
        {13, QStringLiteral("Необр.:")}, {15, QStringLiteral("Всего:")}};
    for (const auto &[index, label] : counters) {
        StatusBar->setPanelText(index, label);
        StatusBar->setPanelText(index + 1, QStringLiteral("0"));
    }

    TimerVistor.setInterval(10);
    connect(&TimerVistor, &QTimer::timeout, this, &TFormMain::TimerVistorTimer);
    TimerInitObjectUsers.setInterval(1000);
    TimerInitObjectUsers.setSingleShot(true);
    connect(&TimerInitObjectUsers, &QTimer::timeout, this, &TFormMain::TimerInitObjectUsersTimer);
    TimerServersState.setInterval(1000);
    connect(&TimerServersState, &QTimer::timeout, this, &TFormMain::ShowServersState);
    connect(&Servers, &gardix::link::MonitorLink::eventReceived, this,
            [this](const TEventData &record) { QueueEvent(record); });
    connect(&Servers, &gardix::link::MonitorLink::serverConnected, this,
            [this] { StatusBar->setPanelText(panelStatus, QString()); });
    // The servers send the events of the site; the rows of the operator's
    // own commands to objects (and of the reactions run here) are written
    // here, and join the list as the journal's rows do at start. Shown, they
    // reach the plans and the statistics as every shown event does.
    connect(&m_dm, &TDM::eventWritten, this, [this](const TJournalEvent &row, const QDateTime &moment) {
        if (!isMonitoring() || row.pObject.isNull()
            || !Events.ShowJournalEvent(m_dm.Database, moment, m_dm.ComputerID()))
            return;
        TEventData shown{};
        shown.Event = row.event;
        shown.CommentType = row.commentType.toInt();
        shown.PObject = row.pObject.toInt();
        shown.PCard = row.pCard;
        emit eventShown(shown);
        showCurrentEvent();
        showStatistics();
    });
}

// The database events the monitor follows: its own start (change_users)
// brings the first server list; EVIN and EVINFO rows come with theirs; the
// find-person dialog follows the zones' occupancy (change_azstate).
void TFormMain::wireDataModule()
{
    QStringList events = m_dm.IBEvents->events();
    for (const QString &name : {QStringLiteral("change_vistor"), QStringLiteral("change_azstate")})
        if (!events.contains(name))
            events << name;
    m_dm.IBEvents->setEvents(events);
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        if (IsTerminating() || !m_started)
            return;
        if (name == QLatin1String("change_users") && m_dm.TimerRefreshTables.isActive())
            TimerInitObjectUsers.start();
        else if (name == QLatin1String("change_vistor"))
            ReadEvIn();
        else if (name == QLatin1String("change_eventinfo"))
            ReadEvInfo();
    });
    TFTable *fields = m_tables->TableFields;
    fields->afterRefresh = [this, previous = fields->afterRefresh](DataSet &d) {
        if (previous)
            previous(d);
        if (m_started) {
            ExtraFieldsAfterRefresh(Events, DBGridEvents, m_tables->TableFields);
            ActionShowFieldsExecute();
        }
    };
    // The current-event panel follows the operator's moves in the list.
    Events.TableVistor.afterScroll = [this](DataSet &table) {
        if (m_started && !table.controlsDisabled())
            showCurrentEvent();
    };
}

void TFormMain::AfterLogin()
{
    const TDMTables &t = *m_tables;
    const QString system = t.TableSystems->fieldByName(QStringLiteral("NAME"))->asString();
    const QString user = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    setWindowTitle(MakeAppTitle(&m_dm.Database, system, user, StatusBar));
    // The hardware tables feed the object picker's tree of readers (the
    // let-through dialog's access point).
    const QList<int> second = {t.TableEventNames->tag(),  t.TableCardTypes->tag(), t.TableFields->tag(),
                               t.TableFCards->tag(),      t.TablePlans->tag(),     t.TablePlanObjects->tag(),
                               t.TableControllers->tag(), t.TablePanels->tag(),    t.TablePanelDevices->tag()};
    if (!InitApplication(&m_dm, second, StatusBar)) {
        TerminateApp();
        return;
    }
    ExtraFieldsAfterRefresh(Events, DBGridEvents, t.TableFields);
    ConfigureEventGrid(DBGridEvents, Events, t.TableFCards);
    LoadFormSettings(this, AppRegKey);
    TT->ActionReports->setEnabled(TT->ActionReports->isVisible() && m_rights.isRight(QStringLiteral("RIGHT_VISTOR_REP"), true));
    TT->ActionDesignReports->setEnabled(TT->ActionDesignReports->isVisible()
                                        && m_rights.isRight(QStringLiteral("RIGHT_VISTOR_REP_EDIT"), true));
    TT->CreateTableTools(this);
    TFormSelectObject::SetTables(m_tables);
    buildFilters();
    Events.LoadRecentJournal(m_dm.Database, Now().date());
    buildPlans();
    readSwitches();
    ApplyEventOptions();
    ApplyShowActions();
    showCurrentEvent();
    m_evInfo.StartAt(maxId(m_dm.Database, QStringLiteral("EVINFO")));
    m_started = true;
    ActionPauseExecute(); // monitoring on
    TimerServersState.start();
    if (IsHosted()) // no start row of our own: the list comes with the next change of OUSERS
        return;
    TimerInitObjectUsers.start();
}

void TFormMain::buildFilters()
{
    TVistorFilters filters;
    const TRightTest isRight = [this](int id, int type) { return m_rights.isRight(id, type, false); };
    BuildObjectFilters(m_dm.Database, isRight, filters);
    if (!IsKandrelOn())
        BuildCardFilters(m_dm.Database, [this](int id, int type) { return m_rights.isRight(id, type, true); }, filters);
    Events.SetFilters(filters);
}

void TFormMain::ActionPauseExecute()
{
    if (ActionPause->isChecked()) {
        // On: EVIN from its newest row, every server from its newest event.
        m_evIn.StartAt(maxId(m_dm.Database, QStringLiteral("EVIN")));
        Servers.setMonitoring(true);
        TimerVistor.start();
        ActionPause->setChecked(false);
        if (m_dm.TimerRefreshTables.isActive() && !IsTerminating())
            TimerInitObjectUsers.start();
    } else {
        VistorEvents.Clear();
        Servers.setMonitoring(false);
        TimerVistor.stop();
        ActionPause->setChecked(true);
    }
}

void TFormMain::QueueEvent(const TEventData &record)
{
    if (!isMonitoring() || !Events.Accepts(record))
        return;
    VistorEvents.Add(record);
}

void TFormMain::TimerVistorTimer()
{
    if (TimerVistor.property("busy").toBool() || VistorEvents.isEmpty())
        return;
    TimerVistor.setProperty("busy", true);
    // The tick's events go into the list together; the current one is
    // shown (and scrolled to) once, after the last of them.
    bool shown = false;
    while (!VistorEvents.isEmpty() && !IsTerminating() && isMonitoring()) {
        const TEventData record = VistorEvents.Front();
        VistorEvents.PopFront();
        if (Events.ShowEvent(record)) {
            shown = true;
            emit eventShown(record);
        }
    }
    if (shown)
        showCurrentEvent();
    StatusBar->setPanelText(panelQueued, QString::number(VistorEvents.size()));
    showStatistics();
    TimerVistor.setProperty("busy", false);
}

// The statistics the plans count as they take each event.
void TFormMain::showStatistics()
{
    if (States)
        for (const auto &[panel, count] : {std::pair{panelAlarms, States->NAlarmEvents},
                                           std::pair{panelInfos, States->NInfoEvents},
                                           std::pair{panelTotal, States->NEvents}})
            StatusBar->setPanelText(panel, QString::number(count));
}

void TFormMain::showCurrentEvent()
{
    // The current row in view, once the grid has taken the list's change.
    // (Through a shown column: a hidden one is never scrolled to.)
    QMetaObject::invokeMethod(
        DBGridEvents,
        [grid = DBGridEvents] {
            const int row = grid->currentIndex().row(), shown = grid->horizontalHeader()->logicalIndexAt(0);
            if (row >= 0 && shown >= 0)
                grid->scrollTo(grid->model()->index(row, shown));
        },
        Qt::QueuedConnection);
    const DataSet &table = Events.TableVistor;
    if (table.isEmpty()) { // no event: nothing to tell, not the texts of an empty row
        for (QLabel *label : {m_eventTime, m_eventName, m_eventObject, m_eventPerson, m_eventComment})
            label->clear();
        m_eventPhoto->clear();
        m_eventName->parentWidget()->setPalette(QPalette());
        return;
    }
    m_eventTime->setText(table.fieldValue("CDateTime").toString());
    m_eventName->setText(table.fieldValue("CEvent").toString());
    m_eventObject->setText(table.fieldValue("LObject").toString());
    m_eventPerson->setText(table.fieldValue("CFIO").toString());
    m_eventComment->setText(table.fieldValue("CComment").toString());
    ShowOwnerPhoto(m_eventPhoto, m_tables->TableFCards, table.fieldValue("PCard").toInt(),
                   table.fieldValue("DPhoto").toDateTime());
    const QColor colour = GetJournalRowColor(table.fieldValue("Event").toInt(), table.fieldValue("CommentType").toInt());
    QWidget *panel = m_eventName->parentWidget();
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour.isValid() && colour != Qt::black ? colour : palette.color(QPalette::Base));
    panel->setPalette(palette);
}

// While a server is down the warning stands (over any other status text);
// once every server answers again it goes.
void TFormMain::ShowServersState()
{
    const bool down = isMonitoring() && Servers.connectedCount() < Servers.serverCount();
    if (down)
        StatusBar->setPanelText(panelStatus, QStringLiteral("Нет связи с сервером событий"));
    else if (m_serversDown)
        StatusBar->setPanelText(panelStatus, QString());
    m_serversDown = down;
}

void TFormMain::TimerInitObjectUsersTimer()
{
    TimerInitObjectUsers.stop();
    if (IsTerminating())
        return;
    BeginWait();
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT POBJECT,NAME FROM OUsers JOIN Comps ON (OUsers.PComputer=Comps.ID) "
                            "WHERE OBJECTTYPE=?"),
             {objectTypeServerPort}, [this](FBStatement &row) {
                 const int port = -row.asInt(0);
                 const QString host = row.asString(1).trimmed();
                 if (Servers.AddServerSocket(host, port))
                     StatusBar->setPanelText(panelStatus, GetStrW(textConnecting));
             });
    announceObjects();
    EndWait();
    ReadEvIn();
}

// The objects this operator observes, named with the operator and this
// computer for the servers. The journal drops the row whenever the operator
// starts or ends a program on this computer; the change brings this timer
// back, and the row is written again. A row already there is left alone:
// each row written brings the timer back too.
void TFormMain::announceObjects()
{
    const int d = GetDayNumber(AppStartMoment.date()), t = GetMilliseconds(AppStartMoment.time());
    bool present = false;
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT 1 FROM OUsers WHERE PUSER=? AND PCOMPUTER=? AND POBJECT=0 AND OBJECTTYPE=0 "
                            "AND D=? AND T=?"),
             {CurrentUserID, m_dm.ComputerID(), d, t}, [&](FBStatement &) { present = true; });
    if (present)
        return;
    QStringList objects;
    ReadRows(m_dm.Database, QStringLiteral("SELECT ID, 0 FROM PANELS WHERE ID>0 UNION ALL "
                                           "SELECT ID, 1 FROM PDEVICES WHERE ID>0"),
             {}, [&](FBStatement &row) {
                 if (m_rights.isRight(row.asInt(0), -row.asInt(1) - 300, false))
                     objects << QStringLiteral("%1%2").arg(row.asInt(0), 8, 16, QLatin1Char('0'))
                                    .arg(row.asInt(1), 8, 16, QLatin1Char('0')).toUpper();
             });
    if (!objects.isEmpty())
        m_dm.SaveObjectState(0, 0, CurrentUserID, m_dm.ComputerID(), AppStartMoment, objects.join(QLatin1Char(',')));
}

void TFormMain::ReadEvIn()
{
    if (!isMonitoring() || IsTerminating())
        return;
    // Read whether or not the servers' sockets feed: the socket's own events
    // come back here as repeats and are dropped by the queue, and when a
    // connection drops the reader is already where the socket stopped.
    m_evIn.Read(m_dm.Database, [this](const FBStatement &row) {
        TEventData record = TEventData::make();
        if (!gardix::link::ParseEvInComment(record, row.asString(QStringLiteral("COMMENT"))))
            return; // a malformed row is skipped; the reader has moved past it
        record.ID = row.asInt(QStringLiteral("ID"));
        // The row's moment is the journal's, as the servers' sockets send it.
        record.D = row.asInt(QStringLiteral("D"));
        record.T = row.asInt(QStringLiteral("T"));
        QueueEvent(record);
    }, [] { return IsTerminating(); });
}

// The close-or-restart request (event 45) is the common close-programs
// watcher's, which every client runs; the monitor's own rows tell its
// operator that his command failed.
void TFormMain::ReadEvInfo()
{
    QList<std::array<int, 4>> rows;
    m_evInfo.Read(m_dm.Database, [&](const FBStatement &row) {
        rows.append({row.asInt(QStringLiteral("EVENT")), row.asInt(QStringLiteral("POBJECT")),
                     row.asInt(QStringLiteral("INFO")), row.asInt(QStringLiteral("MISC"))});
    }, [] { return IsTerminating(); });
    // Handled after the read: a message box must not wait inside it.
    QStringList givenUp;
    for (const auto &[event, pObject, info, misc] : rows) {
        if (info != CurrentUserID || (IsKandrelOn() && misc != m_dm.ComputerID()))
            continue;
        if (event == infoResetApbFailed)
            tellFailure(unitName(pObject, QStringLiteral("PANELS")), QStringLiteral("Ошибка при сбросе статуса КПВ!"));
        else if (IsFailedPromptCommandRow(event))
            givenUp << unitName(pObject, QStringLiteral("PDEVICES"));
    }
    // A zone's command reaches each of its doors: their failures are told together.
    givenUp.removeDuplicates();
    if (!givenUp.isEmpty())
        tellFailure(givenUp.join(QStringLiteral(", ")), QStringLiteral("Панель не отвечает, команда не выполнена"));
}

void TFormMain::tellFailure(const QString &unit, const QString &text)
{
    StatusBar->setPanelText(panelStatus, QString());
    ShowMessageDlg(unit.isEmpty() ? text : unit + QStringLiteral(".\n") + text, QMessageBox::Warning, QMessageBox::Ok);
}

// An information row names its device or panel (of the given table) by its
// ID, and the whole controller by minus its ID.
QString TFormMain::unitName(int pObject, const QString &table) const
{
    QString name;
    ReadRows(m_dm.Database, QStringLiteral("SELECT NAME FROM %1 WHERE ID=?").arg(pObject < 0 ? QStringLiteral("CONTROLS") : table),
             {qAbs(pObject)},
             [&](FBStatement &row) { name = row.asString(0); });
    return name;
}

bool TFormMain::RefreshQuestion(QAction *action)
{
    if (action != TT->ActionRefresh)
        return false;
    if (ActionFindCard && ActionFindCard->isChecked() && FindCard && QApplication::activeWindow() == FindCard)
        return false;
    QWidget *gridWindow = DBGridEvents->window(); // the journal may be in a window of its own
    if (QApplication::activeWindow() != gridWindow || gridWindow->focusWidget() != DBGridEvents)
        return false;
    TClientDataSet &table = Events.TableVistor;
    if (!table.isEmpty()
        && ShowMessageDlg(QStringLiteral("Очистить список событий ?"), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        table.emptyDataSet();
        showCurrentEvent();
        TT->EnableTableButtons();
    }
    return true;
}

void TFormMain::ActionShowFieldsExecute()
{
    TFTable *fields = m_tables->TableFields;
    DBTextFields->setEnabled(fields->isActive() && !fields->isEmpty());
    // The field is made again whenever the extra fields change.
    DBTextFields->setField(Events.TableVistor.findField(QStringLiteral("CFields")));
    DBTextFields->setVisible(ActionShowFields->isChecked() && DBTextFields->isEnabled() && ActionShowVistor->isChecked());
}

// Besides the close requests nothing is asked of the monitor: every other
// question is refused.
void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    canClose = false;
    if (sender != this && sender != qApp)
        return;
    if (sender == this && !Terminating && isVisible() && AskExitProgram(this))
        return;
    closeSequence();
    canClose = true;
}

void TFormMain::closeSequence()
{
    if (m_closed)
        return;
    m_closed = true;
    Terminating = true;
    m_dm.TimerRefreshTables.stop();
    TimerVistor.stop();
    TimerInitObjectUsers.stop();
    TimerServersState.stop();
    if (Animation)
        Animation->TimerAnim.stop();
    Servers.setMonitoring(false);
    // The parts in windows of their own come home first, so that the
    // journal's layout is kept with the main window's; their switches stay.
    putBack(m_eventWindow);
    putBack(m_eventsWindow);
    SaveFormSettings(this, AppRegKey);
    if (m_started)
        writeSwitches();
}
