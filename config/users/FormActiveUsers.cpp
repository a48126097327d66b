/*
 * Shows two lists in one window: the programs registered in a shared table, and the connections
 * the database server reports. The shared table belongs to the caller; the constructor narrows it
 * to one object type and hooks its afterRefresh, and the destructor undoes both. A refresh of that
 * table starts a one-second timer that reads the connections again until their number changes or
 * the polls run out. Toggle and Free manage the window through the caller's pointer, which must
 * outlive the window because the callbacks set it to null.
 */
#include "FormActiveUsers.h"

#include "AppState.h"
#include "ClientDataSet.h"
#include "CommaText.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormCloseApps.h"
#include "FormSendMsg.h"
#include "FormSettings.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "ProgramState.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "WaitCursor.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int activeUserType = -6;
// Upper limit of polls after one refresh; with the one-second timer that is about ten seconds of
// waiting for a change.
constexpr int maxPolls = 10;

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setProperty("imageIndex", image);
    return action;
}

} // namespace

// Touches only filled CAPPLICATION cells. The icon is looked up by POBJECT with its sign turned,
// so a row with -3 asks for 3; a negative image number leaves the cell's icon as it was.
void ApplicationCellParams(TCellParams &params)
{
    if (!params.column || params.column->fieldName().compare(QLatin1String("CAPPLICATION"), Qt::CaseInsensitive) != 0
        || params.value(QStringLiteral("CAPPLICATION")).toString().isEmpty())
        return;
    const int image = GetApplicationImageIndex(-params.value(QStringLiteral("POBJECT")).toInt());
    if (image >= 0)
        params.icon = ImageListApp().image(image);
}

TFormActiveUsers::TFormActiveUsers(TDM &dm, TFTable &activeUsers, TFTable &computers, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint),
      m_dm(dm), m_activeUsers(activeUsers), m_computers(computers)
{
    setObjectName(QStringLiteral("FormActiveUsers"));
    setWindowTitle(QStringLiteral("Активные пользователи"));
    // Closing destroys the window, which is why the hook, the range and the settings are dealt
    // with in the destructor and not in a close handler.
    setAttribute(Qt::WA_DeleteOnClose);
    createActions();

    TableActiveConnections = new TClientDataSet(this);
    TableActiveConnections->setObjectName(QStringLiteral("TableActiveConnections"));
    TableActiveConnections->setTag(-3);
    TableActiveConnections->addField(QStringLiteral("ID"), FieldType::Integer)->setVisible(false);
    Field *user = TableActiveConnections->addField(QStringLiteral("UserName"), FieldType::String, FieldKind::Data, 30);
    user->setDisplayLabel(QStringLiteral("Имя пользователя"));
    Field *comments = TableActiveConnections->addField(QStringLiteral("Comments"), FieldType::String, FieldKind::Data, 100);
    comments->setDisplayLabel(QStringLiteral("Дополнительная информация"));
    TableActiveConnections->createDataSet();

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    DBGridActiveUsers = new TDBGridEh;
    DBGridActiveUsers->setObjectName(QStringLiteral("DBGridActiveUsers"));
    layout->addWidget(DBGridActiveUsers, 3);
    LabelConnections = new QLabel(QStringLiteral("Активные подключения к базе данных:"));
    layout->addWidget(LabelConnections);
    DBGridActiveConnections = new QTableView;
    DBGridActiveConnections->setObjectName(QStringLiteral("DBGridActiveConnections"));
    DBGridActiveConnections->setModel(new ClientDataSetModel(TableActiveConnections, DBGridActiveConnections));
    DBGridActiveConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridActiveConnections->verticalHeader()->hide();
    DBGridActiveConnections->horizontalHeader()->setStretchLastSection(true);
    DBGridActiveConnections->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(DBGridActiveConnections, 2);
    LabelNoServer = new QLabel(QStringLiteral("Сервер базы данных не доступен или неверный путь к базе данных"));
    LabelNoServer->setObjectName(QStringLiteral("LabelNoServer"));
    LabelNoServer->setAlignment(Qt::AlignCenter);
    layout->addWidget(LabelNoServer, 2);
    setCentralWidget(central);
    resize(720, 480);

    TimerRefreshActiveConnections.setInterval(1000);
    connect(&TimerRefreshActiveConnections, &QTimer::timeout, this,
            &TFormActiveUsers::TimerRefreshActiveConnectionsTimer);

    // While the window is closed the main window keeps the list empty.
    const bool hadRows = m_activeUsers.isActive() && HasRecords(&m_activeUsers);
    if (!m_activeUsers.isActive())
        OpenTable(&m_activeUsers);
    // Both bounds are the same, so only rows with OBJECTTYPE -6 remain. The table is shared, so
    // the destructor has to lift the range again.
    SetRange(&m_activeUsers, {activeUserType}, {activeUserType}, QStringLiteral("OBJECTTYPE"));
    DBGridActiveUsers->setDataSource(&m_activeUsers);
    const std::pair<const char *, const char *> columns[] = {
        {"CDATETIME", nullptr}, {"LUSER", "Пользователь"}, {"LCOMPUTER", "Компьютер"}, {"CAPPLICATION", nullptr}};
    for (const auto &[name, label] : columns) {
        Field *field = m_activeUsers.fieldByName(QString::fromLatin1(name));
        if (label)
            field->setDisplayLabel(QString::fromUtf8(label));
        // Compares pointers, not texts, which works because name is copied from this same array;
        // only CDATETIME gets the width 150.
        DBGridActiveUsers->addColumn(field->fieldName(), name == columns[0].first ? 150 : 160);
    }
    m_activeUsers.fieldByName(QStringLiteral("CDATETIME"))->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    DBGridActiveUsers->onGetCellParams = [](TDBGridEh &, TCellParams &params) { ApplicationCellParams(params); };
    // A program registered or left: the connections may follow.
    m_refreshed = m_activeUsers.afterRefresh;
    // Calls the handler found here first, so whoever set it still gets its call. The lambda holds
    // this window, so it must not stay in the table after the window is gone.
    m_activeUsers.afterRefresh = [this](DataSet &table) {
        if (m_refreshed)
            m_refreshed(table);
        FollowConnections();
    };
    LoadFormSettings(this, AppRegKey);
    // Rows found at the start are shown as they are; otherwise the list is built anew. The check
    // was made before the range was set, so it speaks for the table as the caller left it.
    if (!hadRows)
        RefreshActiveUsers();
    ShowActiveConnections();
}

TFormActiveUsers::~TFormActiveUsers()
{
    TimerRefreshActiveConnections.stop();
    // Put back before the range is lifted, so that no refresh from here on calls into a window
    // being destroyed.
    m_activeUsers.afterRefresh = m_refreshed;
    if (m_activeUsers.isActive())
        CancelRange(&m_activeUsers);
    SaveFormSettings(this, AppRegKey);
    // Not called while the program is ending, so the menu action is left untouched then.
    if (!IsTerminating() && OnClosed)
        OnClosed();
}

void TFormActiveUsers::Toggle(QAction *action, TFormActiveUsers *&window, TDM &dm, TFTable &activeUsers,
                              TFTable &computers, QWidget *parent)
{
    // The click has already changed the tick, so it states what is wanted: unticked closes, ticked
    // opens unless a window exists. With delete-on-close, close() only schedules the deletion; the
    // pointer is cleared later, when the destructor runs.
    if (!action->isChecked()) {
        if (window)
            window->close();
        return;
    }
    if (window)
        return;
    BeginWait();
    window = new TFormActiveUsers(dm, activeUsers, computers, parent);
    // Also covers a close by the title bar or by ActionClose, where the action would otherwise
    // stay ticked. The captured reference leads to the caller's own pointer, not to a local copy.
    window->OnClosed = [&window, action] {
        window = nullptr;
        action->setChecked(false);
    };
    // Clears the pointer even when the destructor did not call OnClosed, as at program end. With
    // the action as context, the connection ends if the action is destroyed first.
    connect(window, &QObject::destroyed, action, [&window] { window = nullptr; });
    window->show();
    EndWait();
}

void TFormActiveUsers::Free(TFormActiveUsers *&window)
{
    if (!window)
        return;
    // Dropped first so that the destructor does not untick the action. Unlike close(), the delete
    // takes effect at once, so the window is gone when this returns.
    window->OnClosed = nullptr;
    delete window;
    window = nullptr;
}

void TFormActiveUsers::createActions()
{
    ActionRefresh = makeAction(this, "ActionRefresh", QStringLiteral("Обновить"), QStringLiteral("Обновить список"), 8);
    ActionRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    ActionSendMsg = makeAction(this, "ActionSendMsg", QStringLiteral("Отправить сообщение..."),
                               QStringLiteral("Отправить сообщение пользователям"), 101);
    ActionCloseApps = makeAction(this, "ActionCloseApps", QStringLiteral("Закрыть приложения..."),
                                 QStringLiteral("Закрыть приложения комплекса"), 104);
    ActionClose = makeAction(this, "ActionClose", QStringLiteral("Закрыть"), QString(), -1);
    SetActionImages({ActionRefresh, ActionSendMsg, ActionCloseApps});
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Действия"));
    menu->addActions({ActionSendMsg, ActionCloseApps, ActionRefresh});
    menu->addSeparator();
    menu->addAction(ActionClose);
    QToolBar *bar = addToolBar(QStringLiteral("ToolBar"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({ActionSendMsg, ActionCloseApps, ActionRefresh});

    connect(ActionRefresh, &QAction::triggered, this, [this] {
        BeginWait();
        RefreshActiveUsers();
        ShowActiveConnections();
        EndWait();
    });
    // Their questions open over this window, which stays above the others.
    connect(ActionSendMsg, &QAction::triggered, this,
            Guarded([this] { TFormSendMsg send(m_dm, m_computers, m_activeUsers, this); }));
    connect(ActionCloseApps, &QAction::triggered, this, Guarded([this] { TFormCloseApps close(m_dm, this); }));
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
}

void TFormActiveUsers::RefreshActiveUsers()
{
    if (!m_activeUsers.isActive())
        return;
    try {
        // The order matters: the rows are deleted, then this program enters itself, then the table
        // is read again. When deleting fails, the return comes before the registration, so no
        // second entry is added to the old list.
        DeleteRecords(&m_activeUsers, false, true);
    } catch (...) {
        return; // no database: the list stays as it was
    }
    // This program does not wait for the refresh bus to see itself again.
    m_dm.RegisterActiveUser();
    RefreshDataSet(&m_activeUsers);
}

void TFormActiveUsers::ShowActiveConnections()
{
    const QStringList lines = m_dm.GetDBConnections().split('\n', Qt::SkipEmptyParts);
    DBGridActiveConnections->setVisible(!lines.isEmpty());
    LabelConnections->setVisible(!lines.isEmpty());
    LabelNoServer->setVisible(lines.isEmpty());
    // Returns before the table is emptied, so the old rows and their count stay while the grid is
    // hidden; to the timer, an unreachable server is therefore no change.
    if (lines.isEmpty())
        return;
    // Taken before the table is emptied, as that can lose the current row.
    const int row = DBGridActiveConnections->currentIndex().row();
    TableActiveConnections->emptyDataSet();
    int id = 0;
    for (const QString &line : lines) {
        const QStringList values = FromCommaText(line);
        TableActiveConnections->appendRecord(
            {++id, CommaTextValue(values, QStringLiteral("UserName")), CommaTextValue(values, QStringLiteral("Comments"))});
    }
    TableActiveConnections->first();
    // Keeps the row number, not the connection, and limits it to the last row: with row 4 selected
    // before and three connections left, row 2 is selected.
    if (row >= 0)
        DBGridActiveConnections->selectRow(qMin(row, TableActiveConnections->recordCount() - 1));
}

void TFormActiveUsers::FollowConnections()
{
    // Starting over at 1 gives a new refresh its full set of polls, even when an earlier series is
    // still running; start() then restarts the interval too.
    PollCount = 1;
    TimerRefreshActiveConnections.start();
    ShowActiveConnections();
}

void TFormActiveUsers::TimerRefreshActiveConnectionsTimer()
{
    // Zero marks the series as finished, so the timer stops one tick after the last poll.
    if (PollCount == 0) {
        TimerRefreshActiveConnections.stop();
        return;
    }
    const int before = TableActiveConnections->recordCount();
    ShowActiveConnections();
    // Only the number of rows is compared. Without a change PollCount goes from 1 to 10 in nine
    // ticks, the tenth sets it to 0 and the eleventh stops the timer. A change seen at the third
    // tick sets 0 there, and the fourth stops it.
    if (TableActiveConnections->recordCount() == before && PollCount < maxPolls)
        ++PollCount;
    else
        PollCount = 0;
}
