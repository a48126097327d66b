/*
 * Builds the diagnostics window: a tree of lines and panels filled from the host's answers through
 * m_ask, a stack of pages with charts or the reader panel, and service actions that follow the
 * selected node. UpdateDiag sets the controller and the mode, Refresh refills the tree,
 * relabelTree names its nodes, and nodeChanged picks the page and the actions. Measurements come
 * in through AddHardInfo and AddTimeOutInfo and go to m_statistics, whose Repaint callback redraws
 * the charts. A negative m_curController means a group of lines, whose nodes are numbered child *
 * 128 + panel address; DevNames is indexed by the same numbers.
 */
#include "FormHardInfo.h"

#include "ChartView.h"
#include "CommonTexts.h"
#include "CommonWindows.h"
#include "DiagDialogs.h"
#include "DiagFormat.h"
#include "ImageList.h"
#include "ReaderPanel.h"
#include "Reg.h"
#include "SaveActions.h"
#include "ServiceActions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <climits>

namespace {

using namespace DiagRequest;

// The value noted beside it is the same colour with its bytes in blue, green, red order.
const QColor Accent(0x00, 0x40, 0x82); // $00824000
const QColor Face(0xF0, 0xF0, 0xF0);

// Data kept on each tree item. The icon index is stored as a number because a QIcon cannot be
// compared, and Refresh needs it to find a node again.
constexpr int NumberRole = Qt::UserRole, IconRole = Qt::UserRole + 1, PageRole = Qt::UserRole + 2;
// GroupIcon and DurationsIcon are the same image, so an icon alone does not identify a node;
// Refresh compares it together with the number.
constexpr int GroupIcon = 63, ControllerIcon = 89, ReaderControllerIcon = 146, PanelIcon = 90,
              ReaderPanelIcon = 147, SocketIcon = 101, DurationsIcon = 63;
constexpr int NoNameText = 9910;
constexpr int SlotLimit = 65536; // device addresses are 16-bit
// The number of a panel node that is no panel of the line: no address, no
// page, no statistics.
constexpr int OtherPanelNode = INT_MIN + 1;
// Values of the controller type handed to UpdateDiag. showControllerPage and showPanelPage choose
// the offered service actions by them.
constexpr int SegmentedLine = 4, SecondLine = 5, FirstLine = 0, TcpLine = 2, UdpLine = 6;

// Each string serves twice: as the registry value name and, after the prefix "Action", as the name
// of the action, so "AutoHide" belongs to "ActionAutoHide". Renaming one breaks the lookup in the
// constructor.
const char *const AutoHideValue = "AutoHide";
const char *const StayOnTopValue = "StayOnTop";

} // namespace

// The order of the steps matters. The dialogs must exist before buildPages, which hands them to
// the reader panel, and buildActions must run before the menus and pages, which look the actions
// up by name. The tree stays empty here; showEvent fills it.
TFormHardInfo::TFormHardInfo(const QString &rKey, const QString &title, const TDiagAsk &ask, QWidget *parent)
    : QMainWindow(parent, Qt::Tool), m_curRKey(rKey), m_ask(ask)
{
    setObjectName(QStringLiteral("FormHardInfo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    m_dialogs = MakeWindowDialogs(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Accent);
    setPalette(palette);
    buildActions();
    buildMenus();
    buildPages();
    m_statistics.Repaint = [this](const TStatChart &chart) {
        if (auto found = m_charts.find(chart.Name); found != m_charts.end())
            found->second->Render(chart);
    };
    loadPlacement();
    // The word is looked for anywhere in the joined command line, in any letter case. It only sets
    // starting values: a setting saved in the registry is read afterwards and wins.
    if (QCoreApplication::arguments().join(u' ').toUpper().contains(QStringLiteral("KANDREL_ON"))) {
        Action(QStringLiteral("ActionAutoHide"))->setChecked(true);
        Action(QStringLiteral("ActionStayOnTop"))->setChecked(true);
    }
    TReg reg;
    if (reg.OpenKey(m_curRKey, false)) {
        for (const char *name : {AutoHideValue, StayOnTopValue})
            if (reg.ValueExists(QLatin1String(name)))
                Action(QStringLiteral("Action") + QLatin1String(name))->setChecked(reg.ReadBool(QLatin1String(name)));
    }
    // setChecked does not emit triggered, the signal the option is connected to, so the restored
    // state has to be applied by hand. The auto-hide option gets the same treatment in showEvent.
    applyStayOnTop();
}

TFormHardInfo::~TFormHardInfo()
{
    // The reader is stopped while the window's members still exist. As a child widget it is
    // destroyed only later, in the base class destructor, when m_ask and m_dialogs are already
    // gone.
    m_reader->SetRunning(false);
    savePlacement();
}

// Creates an action owned by the window and registers it under its name for Action(). Without a
// hint the tooltip falls back to the caption, while the status tip stays empty.
QAction *TFormHardInfo::action(const QString &name, const QString &caption, const QString &hint)
{
    auto *created = new QAction(caption, this);
    created->setObjectName(name);
    created->setToolTip(hint.isEmpty() ? caption : hint);
    created->setStatusTip(hint);
    m_actions[name] = created;
    return created;
}

// Gives nullptr for an unknown name. The callers here use the result without a check, so a name
// they pass must have been registered in buildActions.
QAction *TFormHardInfo::Action(const QString &name) const
{
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

void TFormHardInfo::buildActions()
{
    const QIcon refreshIcon(ImageListApp().image(12));
    action(QStringLiteral("ActionRefreshFromDB"), QStringLiteral("Обновить из базы"),
           QStringLiteral("Обновить список аппаратуры из базы данных"))
        ->setIcon(refreshIcon);
    action(QStringLiteral("ActionRefreshFromHard"), QStringLiteral("Выполнить поиск"),
           QStringLiteral("Выполнить поиск подключенной аппаратуры"))
        ->setIcon(QIcon(ImageListApp().image(90)));
    action(QStringLiteral("ActionClear"), QStringLiteral("Очистить"), QStringLiteral("Очистить статистику"))
        ->setIcon(QIcon(ImageListApp().image(3)));
    action(QStringLiteral("ActionStayOnTop"), QStringLiteral("Поверх других окон"))->setCheckable(true);
    action(QStringLiteral("ActionAutoHide"), QStringLiteral("Автогашение"))->setCheckable(true);
    action(QStringLiteral("ActionExit"), QStringLiteral("Закрыть"));
    // The order is relied on: buildMenus puts the first five entries above the separator and the
    // two save actions below it. nodeChanged hides the whole list and shows again what suits the
    // selected node, so an action added here takes part in that as well.
    m_serviceActions = {
        action(QStringLiteral("ActionSetSpeedRS232"), QStringLiteral("Установить скорость &COM-порта (порт RS-232)...")),
        action(QStringLiteral("ActionSetSpeedRS485"), QStringLiteral("Установить скорость сети (порт &RS-485)...")),
        action(QStringLiteral("ActionSetSegment"), QStringLiteral("Установить адрес сегмента...")),
        action(QStringLiteral("ActionSetAddress"), QStringLiteral("Установить адрес панели...")),
        action(QStringLiteral("ActionSetClock"), QStringLiteral("Синхронизировать часы"),
               QStringLiteral("Установить дату и время = ПК")),
        action(QStringLiteral("ActionSaveEvents"), QStringLiteral("Сохранить события..."),
               QStringLiteral("Сохранить события панели в файл")),
        action(QStringLiteral("ActionSaveConfigKeys"), QStringLiteral("Сохранить конфигурацию карт..."),
               QStringLiteral("Сохранить конфигурацию карт панели в файл")),
    };
    // Connects an action to a member function through runGuarded, so that an exception from the
    // handler ends as an error message instead of passing into Qt's event loop.
    const auto on = [this](const char *name, auto handler) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    connect(Action(QStringLiteral("ActionRefreshFromDB")), &QAction::triggered, this,
            [this] { runGuarded([this] { Refresh(false, true); }); });
    // In reader mode the argument is false, so the trigger only reloads from the host and no
    // search of the line is started.
    connect(Action(QStringLiteral("ActionRefreshFromHard")), &QAction::triggered, this,
            [this] { runGuarded([this] { Refresh(!readerMode(), true); }); });
    connect(Action(QStringLiteral("ActionClear")), &QAction::triggered, this, [this] { m_statistics.Clear(); });
    connect(Action(QStringLiteral("ActionStayOnTop")), &QAction::triggered, this, &TFormHardInfo::applyStayOnTop);
    connect(Action(QStringLiteral("ActionAutoHide")), &QAction::triggered, this, &TFormHardInfo::applyAutoHide);
    connect(Action(QStringLiteral("ActionExit")), &QAction::triggered, this, &QWidget::close);
    on("ActionSetAddress", &TFormHardInfo::ActionSetAddressExecute);
    on("ActionSetSegment", &TFormHardInfo::ActionSetSegmentExecute);
    on("ActionSetSpeedRS232", &TFormHardInfo::ActionSetSpeedRS232Execute);
    on("ActionSetSpeedRS485", &TFormHardInfo::ActionSetSpeedRS485Execute);
    on("ActionSaveEvents", &TFormHardInfo::ActionSaveEventsExecute);
    on("ActionSaveConfigKeys", &TFormHardInfo::ActionSaveConfigKeysExecute);
}

void TFormHardInfo::buildMenus()
{
    QMenu *diag = menuBar()->addMenu(QStringLiteral("&Диагностика"));
    diag->addActions({Action(QStringLiteral("ActionRefreshFromDB")), Action(QStringLiteral("ActionRefreshFromHard"))});
    diag->addSeparator();
    diag->addAction(Action(QStringLiteral("ActionClear")));
    diag->addSeparator();
    diag->addActions({Action(QStringLiteral("ActionStayOnTop")), Action(QStringLiteral("ActionAutoHide")),
                      Action(QStringLiteral("ActionExit"))});
    m_serviceMenu = menuBar()->addMenu(QStringLiteral("&Сервис"));
    m_serviceMenu->menuAction()->setObjectName(QStringLiteral("ActionService"));
    m_serviceMenu->addActions(m_serviceActions.mid(0, 5));
    m_serviceMenu->addSeparator();
    m_serviceMenu->addActions(m_serviceActions.mid(5));
    // Stays disabled until nodeChanged finds at least one visible service action.
    m_serviceMenu->setEnabled(false);

    m_toolBar = addToolBar(QStringLiteral("Диагностика"));
    m_toolBar->setObjectName(QStringLiteral("ActionToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addActions({Action(QStringLiteral("ActionRefreshFromDB")), Action(QStringLiteral("ActionRefreshFromHard"))});
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(QStringLiteral("ActionClear")));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusPanel0"));
    m_status->setMinimumWidth(290);
    statusBar()->addWidget(m_status, 1);
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background: %1; }").arg(Face.name()));
    // The bars stand on the face colour; the accent shows around them.
    for (QWidget *bar : {static_cast<QWidget *>(menuBar()), static_cast<QWidget *>(m_toolBar)}) {
        // The window's palette carries the accent as its background and child widgets inherit it,
        // so each bar needs a palette of its own and must fill its background itself.
        QPalette face = bar->palette();
        face.setColor(QPalette::Window, Face);
        face.setColor(QPalette::Button, Face);
        bar->setPalette(face);
        bar->setAutoFillBackground(true);
    }
}

void TFormHardInfo::buildPages()
{
    m_mainPanel = new QWidget(this);
    m_mainPanel->setObjectName(QStringLiteral("PanelMain"));
    m_mainPanel->setAutoFillBackground(true);
    QPalette face = m_mainPanel->palette();
    face.setColor(QPalette::Window, Face);
    m_mainPanel->setPalette(face);
    auto *layout = new QHBoxLayout(m_mainPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(m_mainPanel);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName(QStringLiteral("TreeViewHard"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(ImageListApp().size());
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget::item:selected { background: %1; color: white; }").arg(Accent.name()));
    // The context menu is made of the actions added to the tree below. They are the same objects
    // as in the menus, so those hidden by nodeChanged or switchMode are missing here too.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto separator = [this] {
        auto *line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    m_tree->addActions({Action(QStringLiteral("ActionRefreshFromDB")), Action(QStringLiteral("ActionRefreshFromHard")),
                        separator(), Action(QStringLiteral("ActionClear")), separator(),
                        Action(QStringLiteral("ActionSetSpeedRS232")), Action(QStringLiteral("ActionSetSpeedRS485")),
                        Action(QStringLiteral("ActionSetSegment")), Action(QStringLiteral("ActionSetAddress")),
                        separator(), Action(QStringLiteral("ActionSaveEvents"))});
    // While Refresh clears and refills the tree the current item changes several times. m_building
    // mutes those signals, and Refresh calls nodeChanged once itself at the end.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_building)
            runGuarded([this] { nodeChanged(); });
    });
    m_pages = new QStackedWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("PageControlHard"));
    // Wraps a widget in a sheet without margins and appends it to the stack. The layout makes the
    // sheet the parent of the content, which is how the charts and the reader, created without a
    // parent, get their owner.
    const auto page = [this](const QString &name, QWidget *content) {
        auto *sheet = new QWidget(m_pages);
        sheet->setObjectName(name);
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        if (content)
            sheetLayout->addWidget(content);
        m_pages->addWidget(sheet);
    };
    // Files the view under the chart's name, the key by which the Repaint callback set in the
    // constructor finds it.
    const auto chartView = [this](const TStatChart &chart) {
        auto *view = new TChartView(chart);
        m_charts[chart.Name] = view;
        return view;
    };
    m_reader = new TReaderPanel(m_ask, *m_dialogs);
    // The two connections form a loop through the action: a request from the reader panel triggers
    // ActionSetClock, and the trigger reaches the panel's SetClockPending. The menu entry
    // therefore takes the same way as the panel's own request.
    connect(m_reader, &TReaderPanel::SetClockRequested, Action(QStringLiteral("ActionSetClock")), &QAction::trigger);
    connect(Action(QStringLiteral("ActionSetClock")), &QAction::triggered, m_reader, &TReaderPanel::SetClockPending);
    // The sheets must be added in the order of the Page values, because these are used directly as
    // indexes of the stack in setCurrentIndex and in SetDialogs.
    page(QStringLiteral("TabSheetNull"), nullptr);
    page(QStringLiteral("TabSheetHard"), chartView(m_statistics.Hard));
    page(QStringLiteral("TabSheetController"), chartView(m_statistics.Controller));
    page(QStringLiteral("TabSheetControllerKR"), m_reader);
    page(QStringLiteral("TabSheetPanel"), chartView(m_statistics.Panel));
    page(QStringLiteral("TabSheetSocket"), chartView(m_statistics.Socket));
    page(QStringLiteral("TabSheetTimeOut"), chartView(m_statistics.TimeOut));
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({260, 540});
    layout->addWidget(m_splitter);
    setCentralWidget(m_mainPanel);
}

// Replaces the dialogs after construction. A new reader panel is wired like the first one in
// buildPages and takes its place on the same sheet; deleting the old panel also drops its signal
// connections, so the clock action does not reach two panels.
void TFormHardInfo::SetDialogs(std::unique_ptr<TDiagDialogs> dialogs)
{
    // The reader panel keeps a reference to the dialogs: it is rebuilt on them.
    m_dialogs = std::move(dialogs);
    auto *reader = new TReaderPanel(m_ask, *m_dialogs);
    connect(reader, &TReaderPanel::SetClockRequested, Action(QStringLiteral("ActionSetClock")), &QAction::trigger);
    connect(Action(QStringLiteral("ActionSetClock")), &QAction::triggered, reader, &TReaderPanel::SetClockPending);
    QWidget *sheet = m_pages->widget(TabSheetControllerKR);
    // Read before the old panel is deleted, so that the new one carries on in the same running
    // state.
    const bool running = m_reader->Running();
    delete m_reader;
    m_reader = reader;
    sheet->layout()->addWidget(m_reader);
    m_reader->SetRunning(running);
}

// Restores the saved position, or centres a window of 820 by 520 on the primary screen when
// LoadWndPos answers anything but 0.
void TFormHardInfo::loadPlacement()
{
    TWndPos pos{x(), y(), width(), height(), 0, -1, false};
    if (LoadWndPos(m_curRKey, pos, true, true) != 0) {
        resize(820, 520);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        return;
    }
    setGeometry(pos.Left, pos.Top, pos.Width, pos.Height);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The saved monitor is an index into the current screen list. When it no longer fits, for
    // instance after a monitor was unplugged, the primary screen is used.
    QScreen *screen = pos.Monitor >= 0 && pos.Monitor < screens.size() ? screens[pos.Monitor] : QGuiApplication::primaryScreen();
    if (screen) {
        // Fully visible on its monitor.
        const QRect area = screen->availableGeometry();
        QRect frame = geometry();
        // The size is cut down to the screen first. Otherwise the upper bound of the clamps below
        // could fall under the lower one, which std::clamp does not allow.
        frame.setSize(frame.size().boundedTo(area.size()));
        // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919 a window
        // 820 wide may start at 1919 - 820 + 1 = 1100 at most.
        frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
        frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
        setGeometry(frame);
    }
}

void TFormHardInfo::savePlacement()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int monitor = screen() ? int(screens.indexOf(screen())) : -1;
    const QRect frame = readerMode() ? QRect(pos(), size()) : geometry();
    // State codes for the stored placement: 0 normal, 1 minimized, 2 maximized.
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    SaveWndPos(m_curRKey, TWndPos{frame.x(), frame.y(), frame.width(), frame.height(), state, monitor, false},
               !readerMode());
    TReg reg;
    if (reg.OpenKey(m_curRKey, true)) {
        reg.WriteBool(QLatin1String(AutoHideValue), Action(QStringLiteral("ActionAutoHide"))->isChecked());
        reg.WriteBool(QLatin1String(StayOnTopValue), Action(QStringLiteral("ActionStayOnTop"))->isChecked());
    }
}

void TFormHardInfo::applyStayOnTop()
{
    const bool onTop = Action(QStringLiteral("ActionStayOnTop"))->isChecked();
    // Changing a window flag hides a shown window in Qt. The early return avoids that when nothing
    // changes, and it also ends the chain when showEvent calls this method again after the show()
    // below.
    if (onTop == bool(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show();
}

void TFormHardInfo::applyAutoHide() { m_reader->SetAutoHide(Action(QStringLiteral("ActionAutoHide"))->isChecked()); }

// A failure of an action is shown; it never leaves the window's handler.
void TFormHardInfo::runGuarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        m_dialogs->ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        m_dialogs->ShowError(QStringLiteral("Ошибка диагностики."));
    }
}

// A spontaneous event comes from the window system, for example on restoring a minimized window,
// and changes nothing. A show made by the program reloads the tree and clears the statistics; this
// includes the show() calls of applyStayOnTop and switchMode.
void TFormHardInfo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    Refresh(false, true);
    applyAutoHide();
    applyStayOnTop();
}

// The reader panel keeps to the bottom-right corner of its monitor.
void TFormHardInfo::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!readerMode() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    move(area.right() - frameGeometry().width() + 1, area.bottom() - frameGeometry().height() + 1);
}

QString TFormHardInfo::StatusText() const { return m_status->text(); }

// repaint draws at once instead of waiting for the event loop, so progress texts appear even while
// a service action is still running in its handler.
void TFormHardInfo::SetStatus(const QString &text)
{
    m_status->setText(text);
    if (statusBar()->isVisible())
        statusBar()->repaint();
}

// A missing item gives number 0 here and icon -1 below. As 0 is also a valid node number, callers
// that must tell the two apart check the item itself.
int TFormHardInfo::NodeNumber(const QTreeWidgetItem *item) { return item ? item->data(0, NumberRole).toInt() : 0; }
int TFormHardInfo::NodeIcon(const QTreeWidgetItem *item) { return item ? item->data(0, IconRole).toInt() : -1; }

// Finds the first node with this number in tree order, or nullptr. Numbers are not unique: the
// socket and durations nodes share INT_MIN, and further panels share OtherPanelNode.
QTreeWidgetItem *TFormHardInfo::FindNode(int number) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (NodeNumber(*it) == number)
            return *it;
    return nullptr;
}

// Adds a node whose page decides what nodeChanged shows. Without a parent it becomes a top-level
// node in bold accent type. The text is often empty, because relabelTree writes the names of lines
// and panels afterwards.
QTreeWidgetItem *TFormHardInfo::addNode(QTreeWidgetItem *parent, int number, int icon, Page page, const QString &text)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setData(0, NumberRole, number);
    item->setData(0, IconRole, icon);
    item->setData(0, PageRole, int(page));
    item->setIcon(0, QIcon(ImageListApp().image(icon)));
    item->setText(0, text);
    if (!parent) {
        QFont bold = m_tree->font();
        bold.setBold(true);
        item->setFont(0, bold);
        item->setForeground(0, Accent);
    }
    return item;
}

// Rebuilds the tree from the host, or with fromHard from a search of a single controller's line,
// and keeps the selection and scroll position where the nodes still exist. The host is asked for
// exclusive use around the whole rebuild, so every way out has to pass through finish.
void TFormHardInfo::Refresh(bool fromHard, bool clearStatistics)
{
    m_ask.Ask(BeginExclusive);
    m_building = true;
    m_tree->setUpdatesEnabled(false);
    QTreeWidgetItem *selected = m_tree->currentItem();
    QTreeWidgetItem *topItem = m_tree->itemAt(0, 0);
    // The items themselves die in clear(), so only their number and icon are remembered. Both are
    // needed: the socket and durations nodes have the same number INT_MIN and differ only in icons
    // 101 and 63.
    const std::pair<int, int> keepSelected{NodeNumber(selected), NodeIcon(selected)};
    const std::pair<int, int> keepTop{NodeNumber(topItem), NodeIcon(topItem)};
    const bool hadSelection = selected != nullptr, hadTop = topItem != nullptr;
    // Shared by the normal and the failing path: it unmutes the tree signals, names whatever nodes
    // were added, turns painting on again and ends the exclusive use.
    const auto finish = [&] {
        SetStatus(QString());
        m_building = false;
        relabelTree(false);
        m_tree->setUpdatesEnabled(true);
        m_ask.Ask(EndExclusive);
    };
    try {
        m_tree->clear();
        m_pages->setCurrentIndex(TabSheetNull);
        if (clearStatistics)
            m_statistics.Clear();
        // Set before any naming, since relabel reads it to decide whether a number such as 128 is
        // a child line or a panel address.
        m_statistics.Group = m_curController < 0;
        const bool reader = readerMode();
        if (m_curController < 0) {
            fillGroup(addNode(nullptr, m_curController, GroupIcon, TabSheetHard, QString()));
        } else {
            fillController(addNode(nullptr, -m_curController, reader ? ReaderControllerIcon : ControllerIcon,
                                   reader ? TabSheetControllerKR : TabSheetController, QString()),
                           fromHard);
        }
        // A negative answer means there is no socket count to show, and the node is left out.
        if (m_ask.Ask(Sockets) >= 0)
            addNode(nullptr, INT_MIN, SocketIcon, TabSheetSocket, m_statistics.Socket.Title);
        addNode(nullptr, INT_MIN, DurationsIcon, TabSheetTimeOut, m_statistics.TimeOut.Title);
        m_tree->expandAll();
        // Looks up a remembered node in the new tree; when it is gone, the first top-level node
        // stands in for it.
        const auto find = [this](std::pair<int, int> node) -> QTreeWidgetItem * {
            for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
                if (NodeNumber(*it) == node.first && NodeIcon(*it) == node.second)
                    return *it;
            return m_tree->topLevelItem(0);
        };
        QTreeWidgetItem *select = hadSelection ? find(keepSelected) : m_tree->topLevelItem(0);
        m_tree->setCurrentItem(select);
        // Scrolling comes after the selection, because making an item current may itself scroll
        // the tree.
        if (QTreeWidgetItem *top = hadTop ? find(keepTop) : m_tree->topLevelItem(0))
            m_tree->scrollToItem(top, QAbstractItemView::PositionAtTop);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // The selection signals were muted during the rebuild, so the page and the service actions are
    // brought up to date here. After a failure this step is skipped and the exception goes on to
    // the caller.
    nodeChanged();
}

// Walks the numbers of all child lines in one loop, 128 for each. With two children it runs from 0
// to 255: 0 and 128 create the child nodes, and 130 is the panel with address 2 on child 1.
void TFormHardInfo::fillGroup(QTreeWidgetItem *root)
{
    const int children = int(m_ask.Ask(ChildCount));
    QTreeWidgetItem *child = nullptr;
    for (int a = 0; a < children * 128; ++a) {
        if (a % 128 == 0) {
            child = addNode(root, a, ControllerIcon, TabSheetController, QString());
            continue;
        }
        // The host answers -1 to end the walk, 0 for an empty slot, and otherwise a value from
        // which TextAt takes the text.
        const intptr_t answer = m_ask.AskValue(PanelSlot, a);
        if (answer == -1)
            break;
        if (answer != 0)
            addNode(child, a, PanelIcon, TabSheetPanel, TDiagAsk::TextAt(answer));
    }
}

void TFormHardInfo::fillController(QTreeWidgetItem *root, bool fromHard)
{
    const int panelIcon = readerMode() ? ReaderPanelIcon : PanelIcon;
    // A search finds only addresses, so the nodes start without text and get their names from
    // relabelTree. The host's own panel list and the further panels are not consulted in this
    // case.
    if (fromHard) {
        TServiceActions service(m_ask, *m_dialogs, [this](const QString &text) { SetStatus(text); });
        for (int address : service.Search(m_curControllerType))
            addNode(root, address, panelIcon, TabSheetPanel, QString());
        return;
    }
    forEachPanelSlot([&](int i, intptr_t answer) {
        if (answer != 0)
            addNode(root, i, panelIcon, TabSheetPanel, TDiagAsk::TextAt(answer));
    });
    // Must follow the panels above, since addOtherPanels looks up its parent nodes among them.
    if (!readerMode())
        addOtherPanels(root);
}

// The site's further panels with their state, under the panel they hang
// under (or the line): nodes without a page or an address of their own.
void TFormHardInfo::addOtherPanels(QTreeWidgetItem *root)
{
    for (int i = 0; i < SlotLimit && m_ask.Attached(); ++i) {
        const intptr_t answer = m_ask.AskValue(OtherPanel, i);
        // Here 0 ends the walk as well, unlike in the panel slots, where it marks a gap.
        if (answer == -1 || answer == 0)
            break;
        const QString entry = TDiagAsk::TextAt(answer);
        // An entry has the form "parent;text": "5;Gate" goes under panel 5 with the text "Gate".
        // Without a semicolon cut is -1, so left() and mid(0) both yield the whole entry as parent
        // and as text.
        const qsizetype cut = entry.indexOf(u';');
        const int parent = entry.left(cut).toInt();
        // A parent that is 0, not a number or not in the tree puts the node directly under the
        // line.
        QTreeWidgetItem *under = parent > 0 ? FindNode(parent) : nullptr;
        addNode(under ? under : root, OtherPanelNode, PanelIcon, TabSheetNull, entry.mid(cut + 1));
    }
}

// The host's panels by slot until it answers -1. A window without a host
// would never get that answer, nor one whose host fails at every request:
// the walk stops at once without a host, and never goes past the device
// addresses there are.
void TFormHardInfo::forEachPanelSlot(const std::function<void(int, intptr_t)> &visit)
{
    for (int i = 0; i < SlotLimit && m_ask.Attached(); ++i) {
        const intptr_t answer = m_ask.AskValue(PanelSlot, i);
        if (answer == -1)
            break;
        // Empty slots, with the answer 0, are passed on too; the visitor has to skip them.
        visit(i, answer);
    }
}

// Asks the host for the name of a node and stores it in DevNames under the node's number, growing
// the list as needed. The number must not be negative, as it becomes an index; relabelTree sees to
// that.
QString TFormHardInfo::relabel(int number)
{
    const auto grown = size_t(number) + 1;
    if (m_statistics.DevNames.size() < grown)
        m_statistics.DevNames.resize(grown);
    QString name;
    // In a group a multiple of 128 is a child line: 256 is child 2. Other numbers are panels, and
    // 130 gets the suffix " (02h)" from 130 % 128. On a single line AddressText writes the full
    // address instead.
    if (m_statistics.Group && number % 128 == 0) {
        name = m_ask.AskText(ControllerName, uintptr_t(ChildLine(number / 128)));
    } else {
        name = m_ask.AskText(PanelName, uintptr_t(number));
        if (name.isNull())
            name = GetStr(NoNameText);
        name += QStringLiteral(" (%1)").arg(m_statistics.Group ? Hex2(number % 128) + u'h' : AddressText(number));
    }
    m_statistics.DevNames[size_t(number)] = name;
    return name;
}

// Names the nodes afresh and rebuilds DevNames from them, so the list afterwards reaches exactly
// as far as the highest number in the tree. With showPage the current page is shown again under
// the new names.
void TFormHardInfo::relabelTree(bool showPage)
{
    m_statistics.DevNames.assign(1, QString());
    QTreeWidgetItemIterator it(m_tree);
    if (QTreeWidgetItem *root = *it) {
        // The root carries a negative number, the group's own or the negated controller, which
        // cannot serve as an index. Its name therefore goes into entry 0, and the loop below
        // starts after it.
        if (NodeNumber(root) == (m_curController < 0 ? m_curController : -m_curController)) {
            m_statistics.DevNames[0] = m_ask.AskText(ControllerName, 0);
            root->setText(0, m_statistics.DevNames[0]);
        }
        ++it;
    }
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        const int page = item->data(0, PageRole).toInt();
        if (page == TabSheetSocket)
            item->setText(0, QStringLiteral("%1 (%2)").arg(m_statistics.Socket.Title).arg(m_ask.Ask(Sockets)));
        else if (page != TabSheetTimeOut && NodeNumber(item) >= 0)
            item->setText(0, relabel(NodeNumber(item)));
    }
    // Called once all names are in, when DevNames has its final length.
    m_statistics.FitCounters();
    if (showPage)
        nodeChanged();
}

// Stores both speeds of a line for the page being shown. ActionSetSpeedRS485Execute later takes
// the panel's current network speed from here.
void TFormHardInfo::readBaudRate(int line)
{
    m_curBaudRate.BaudRateRS232 = uint32_t(m_ask.AskValue(SerialSpeed, line));
    m_curBaudRate.BaudRateRS485 = uint32_t(m_ask.AskValue(NetSpeed, line));
}

// Brings the page, the service actions and the statistics in line with the current node. In reader
// mode the reader page is shown whatever the node; without a node it is the empty page.
void TFormHardInfo::nodeChanged()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    const int page = readerMode() ? int(TabSheetControllerKR) : item ? item->data(0, PageRole).toInt() : int(TabSheetNull);
    m_pages->setCurrentIndex(page);
    // All are hidden first, so the page methods below only need to show what applies and nothing
    // remains from the previous node.
    for (QAction *service : m_serviceActions)
        service->setVisible(false);
    m_statistics.SocketShown = page == TabSheetSocket;
    m_statistics.TimeOutShown = page == TabSheetTimeOut;
    if (page == TabSheetController)
        showControllerPage(NodeNumber(item));
    else if (page == TabSheetPanel)
        showPanelPage(NodeNumber(item));
    else if (page == TabSheetControllerKR)
        Action(QStringLiteral("ActionSetClock"))->setVisible(m_curController > 0);
    // Runs after the page methods, because their setVisible calls decide whether the service menu
    // has anything to offer.
    bool any = false;
    for (QAction *service : m_serviceActions)
        any = any || service->isVisible();
    m_serviceMenu->setEnabled(any);
    m_serviceMenu->menuAction()->setEnabled(any);
}

void TFormHardInfo::showControllerPage(int number)
{
    const bool group = m_curController < 0;
    // On a single controller the node number is negative and holds no child index, so child 0 is
    // used. In a group 256 / 128 gives child 2.
    const int child = group ? number / 128 : 0;
    if (group)
        m_statistics.ForgetPanel();
    readBaudRate(group ? int(ChildLine(child)) : 0);
    m_statistics.NetSpeed = int(m_curBaudRate.BaudRateRS485);
    // The controller must be positive: for a group no speed actions are offered, even if the type
    // would fit.
    if ((m_curControllerType == SegmentedLine || m_curControllerType == SecondLine) && m_curController > 0) {
        Action(QStringLiteral("ActionSetSpeedRS232"))->setVisible(true);
        Action(QStringLiteral("ActionSetSpeedRS485"))->setVisible(true);
    }
    m_statistics.ShowController(child);
}

void TFormHardInfo::showPanelPage(int number)
{
    const bool group = m_curController < 0;
    readBaudRate(group ? int(ChildLine(number / 128)) : 0);
    if (readerMode())
        m_curBaudRate.BaudRateRS485 = m_curBaudRate.BaudRateRS232;
    m_statistics.NetSpeed = int(m_curBaudRate.BaudRateRS485);
    m_statistics.SetNetworkLine(m_curControllerType == TcpLine || m_curControllerType == UdpLine);
    // The service actions depend on the type of a single line; a group offers none. Types without
    // a case, UdpLine among them, show no actions either.
    if (m_curController > 0) {
        QStringList shown;
        switch (m_curControllerType) {
        case FirstLine:
        case TcpLine: shown = {QStringLiteral("ActionSaveEvents"), QStringLiteral("ActionSaveConfigKeys")}; break;
        case SegmentedLine: shown = {QStringLiteral("ActionSetSegment"), QStringLiteral("ActionSaveConfigKeys")}; break;
        case SecondLine:
            shown = {QStringLiteral("ActionSetAddress"), QStringLiteral("ActionSetSpeedRS485"),
                     QStringLiteral("ActionSaveConfigKeys")};
            break;
        default: break;
        }
        for (const QString &name : shown)
            Action(name)->setVisible(true);
    }
    m_statistics.ShowPanel(number);
}

// Entry point for a change of controller or for news about the current one. The same controller
// and type keep the statistics; a different pair sets up the mode again and, in a visible window,
// reloads the tree with cleared statistics.
void TFormHardInfo::UpdateDiag(int controller, int controllerType)
{
    if (controller == m_curController && controllerType == m_curControllerType) {
        bool changed = false;
        forEachPanelSlot([&](int i, intptr_t answer) {
            const auto &names = m_statistics.DevNames;
            // A panel counts as new when its slot is filled but DevNames has no name for it: the
            // index lies past the end, or the entry is an empty gap left by resize.
            if (answer != 0 && (size_t(i) >= names.size() || names[size_t(i)].isEmpty()))
                changed = true;
        });
        if (changed) {
            // A hidden window needs no refresh here, since showEvent reloads the tree when it
            // appears.
            if (isVisible())
                Refresh(false, false);
        } else {
            relabelTree(true);
        }
        if (m_reader->Running()) {
            m_reader->ForgetReader();
            m_reader->Tick(true);
        }
        return;
    }
    // Controller 0 keeps the current controller and type; the mode is still set up again and a
    // visible window reloaded.
    if (controller != 0) {
        m_curController = controller;
        m_curControllerType = controllerType;
    }
    switchMode();
    if (isVisible())
        Refresh(false, true);
}

// Switches between the framed window with tree and tool bar and the frameless window that shows
// only the reader panel. The main panel is hidden during the change and shown again on both ways
// out.
void TFormHardInfo::switchMode()
{
    const bool reader = readerMode();
    for (const char *name : {"ActionRefreshFromDB", "ActionRefreshFromHard", "ActionClear"})
        Action(QLatin1String(name))->setVisible(!reader);
    m_toolBar->setVisible(!reader);
    Action(QStringLiteral("ActionAutoHide"))->setVisible(reader);
    m_reader->SetRunning(reader);
    m_mainPanel->hide();
    try {
        // Must be read before setWindowFlags, which hides the window. The flags are replaced as a
        // whole, so the stay-on-top bit is carried over explicitly in both branches.
        const bool shown = isVisible();
        if (reader) {
            setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | (windowFlags() & Qt::WindowStaysOnTopHint));
            m_tree->hide();
            m_pages->setCurrentIndex(TabSheetControllerKR);
            // The stack takes the exact size of the reader, so that adjustSize can shrink the
            // window around it. The resulting resize lets resizeEvent move the window into its
            // corner.
            m_pages->setFixedSize(m_reader->size());
            m_reader->DataPanel()->hide();
            adjustSize();
        } else {
            setWindowFlags(Qt::Tool | (windowFlags() & Qt::WindowStaysOnTopHint));
            m_pages->setCurrentIndex(TabSheetNull);
            // Lifts the fixed size that reader mode puts on the stack; otherwise the splitter
            // could not resize the pages.
            m_pages->setMinimumSize(0, 0);
            m_pages->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_tree->show();
        }
        if (shown)
            show();
    } catch (...) {
        m_mainPanel->show();
        throw;
    }
    m_mainPanel->show();
}

void TFormHardInfo::AddHardInfo(int da, int nOk, int nErr, const QString &devName)
{
    if (readerMode() && m_reader->ProgressShown())
        m_reader->StepProgress(nOk);
    m_statistics.AddHardInfo(da, nOk, nErr, devName);
}

// A negative value is not a duration but a progress report of a transfer. It goes to the reader
// panel in reader mode, is dropped otherwise, and never reaches the statistics.
void TFormHardInfo::AddTimeOutInfo(int kind, int timeOut)
{
    if (timeOut < 0) {
        if (readerMode())
            m_reader->TransferProgress(timeOut);
        return;
    }
    m_statistics.AddTimeOutInfo(kind, timeOut);
}

// Gives the number and label of the current node if it is a named device. The negative numbers of
// the socket, durations and further panel nodes are refused, so the actions do nothing there. The
// sign is tested first, because the cast to size_t would turn a negative number into a huge one.
bool TFormHardInfo::selectedDevice(int &number, QString &name) const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    number = NodeNumber(item);
    name = item->text(0);
    return number >= 0 && size_t(number) < m_statistics.DevNames.size();
}

void TFormHardInfo::ActionSetAddressExecute()
{
    int number = 0;
    QString name;
    if (selectedDevice(number, name))
        TServiceActions(m_ask, *m_dialogs, [this](const QString &text) { SetStatus(text); }).SetAddress(number, name);
}

void TFormHardInfo::ActionSetSegmentExecute()
{
    int number = 0;
    QString name;
    if (selectedDevice(number, name))
        TServiceActions(m_ask, *m_dialogs, [this](const QString &text) { SetStatus(text); }).SetSegment(number, name);
}

void TFormHardInfo::ActionSetSpeedRS232Execute()
{
    if (QTreeWidgetItem *item = m_tree->currentItem())
        TServiceActions(m_ask, *m_dialogs, [this](const QString &text) { SetStatus(text); }).SetSpeedRS232(item->text(0));
}

void TFormHardInfo::ActionSetSpeedRS485Execute()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    TServiceActions service(m_ask, *m_dialogs, [this](const QString &text) { SetStatus(text); });
    // A controller node is handled before selectedDevice, which would refuse its negative number;
    // the action then works on the line and needs only its label and type.
    if (item->data(0, PageRole).toInt() == TabSheetController) {
        service.SetControllerNetSpeed(item->text(0), m_curControllerType);
        return;
    }
    int number = 0;
    QString name;
    if (selectedDevice(number, name))
        service.SetPanelNetSpeed(number, name, int(m_curBaudRate.BaudRateRS485));
}

void TFormHardInfo::ActionSaveEventsExecute()
{
    int number = 0;
    QString name;
    // The save gets two callbacks, one for status texts and one that enables or disables the whole
    // window, followed by the controller type.
    if (selectedDevice(number, name))
        TSaveActions(m_ask, *m_dialogs,
                     {[this](const QString &text) { SetStatus(text); }, [this](bool on) { setEnabled(on); }, m_curControllerType})
            .SaveEvents(number, name);
}

void TFormHardInfo::ActionSaveConfigKeysExecute()
{
    int number = 0;
    QString name;
    if (selectedDevice(number, name))
        TSaveActions(m_ask, *m_dialogs,
                     {[this](const QString &text) { SetStatus(text); }, [this](bool on) { setEnabled(on); }, m_curControllerType})
            .SaveConfigKeys(number, name);
}
