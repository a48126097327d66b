/*
 * Keeps one set of table actions working on whichever grid, tree or data control has the focus. An
 * application-wide event filter turns focus, window, key and mouse events into enter and exit
 * calls. Entering a control leaves the old one first, then finds its dataset and key fields,
 * chains handlers into the dataset's events and works out anew which actions are enabled. Leaving
 * takes the handlers out again and disables the actions. A form takes part once CreateTableTools
 * has marked it and hooked its views, and the work of the actions themselves is passed on to
 * helper members such as m_rows and m_moves.
 */
#include "TTT.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "ControlStates.h"
#include "DataLink.h"
#include "Dialogs.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormGray.h"
#include "FormHelpers.h"
#include "GridRecordLink.h"
#include "Hosting.h"
#include "HostShortcut.h"
#include "ProgramReportTools.h"
#include "StatusBarPanels.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TUpDown.h"
#include "TreeData.h"
#include "ValueInput.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

// The card table's N is no order number.
constexpr int cardsTableNumber = 10;

// Runs a command; its failures go to the common handler.
template <typename F>
void guarded(F &&command)
{
    // Slots and data link callbacks run through here because Qt does not support an exception
    // passing through its signal delivery. Anything not derived from std::exception is not caught.
    try {
        command();
    } catch (const std::exception &error) {
        HandleException(error);
    }
}

// Grids and trees are read-only by their "readOnly" property.
bool isReadOnlyView(const QWidget *view)
{
    // A view on which the property was never set yields an invalid QVariant, whose toBool() is
    // false, so it counts as writable.
    return view->property("readOnly").toBool();
}

} // namespace

// Tells the tools when the current data source's record or state changes.
class ToolsDataLink : public DataLink
{
public:
    std::function<void()> onData, onState, onUpdate, onActive;

protected:
    // A new row set, a scroll and a changed field share one callback: after each of them the
    // status bar and the possible moves may differ.
    void dataSetChanged() override { run(onData); }
    void dataSetScrolled() override { run(onData); }
    void recordChanged(Field *) override { run(onData); }
    void editingChanged() override { run(onState); }
    void activeChanged() override { run(onActive); }
    void updateData() override { run(onUpdate); }

private:
    static void run(const std::function<void()> &f)
    {
        // A callback may stay unset; calling an empty std::function would throw.
        if (f)
            guarded(f);
    }
};

// The order matters: the pop-up menu is filled with the actions, so they are created first, and
// the link must exist before the event filter is installed, because the first focus event may
// already lead to setDataSource, which uses m_link.
TTT::TTT(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TT"));
    MindX = QApplication::startDragDistance();
    MindY = QApplication::startDragDistance();
    createActions();
    buildPopupMenu();
    // The empty check is needed on its own: QDir takes an empty path for the current directory,
    // which exists. The folder is looked at once, here, so one created later does not bring the
    // actions back.
    ActionReports->setVisible(!ReportsFolder.isEmpty() && QDir(ReportsFolder).exists());
    ActionDesignReports->setVisible(ActionReports->isVisible());
    m_link = std::make_unique<ToolsDataLink>();
    m_link->onData = [this] { dataChanged(); };
    m_link->onState = [this] { stateChanged(); };
    m_link->onUpdate = [this] { m_editors.ReleaseEditorFocus(); };
    // A dataset opened again (a new period, a host's own refresh) may hold
    // other rows: its count is taken anew.
    m_link->onActive = [this] {
        // For a dataset that is not active there is nothing to count; EnableTableButtons then ends
        // in disableAll.
        if (m_dataSource && m_dataSource->isActive())
            ResetRecordCount(m_dataSource);
        EnableTableButtons();
    };
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_rows.DropUnnamedRowAtEnd(); });
    // Idle: the report tools go when unused, and a hosted program checks its host.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [] {
        // aboutToBlock comes each time the event loop is about to sleep, so both calls run very
        // often and have to stay cheap when there is nothing to do.
        ProgramReportTools::FreeIfIdle();
        SyncWithHost();
    });
}

TTT::~TTT()
{
    // The dataset may outlive the tools, so its event handlers are put back while m_link still
    // exists. The pop-up menu has no parent and is deleted by hand; the actions are children of
    // this object and go with it.
    closeFastSearch();
    unhookDataSet();
    delete PopupMenuTable;
}

// ---- actions ----

QAction *TTT::addAction(const QString &name, const QString &caption, const QString &shortcut, int image, int tag,
                        const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setProperty("imageIndex", image);
    // The tag travels in data(): 0, 1 and 2 for new, edit and copy, 1 to 4 for the four moves. It
    // gives a handler shared by several actions a way to tell them apart.
    action->setData(tag);
    // A lone dash marks a group of actions (the moves): menus that take the
    // action show a separator line, never a "-" item.
    action->setSeparator(caption == QLatin1String("-"));
    QString plain = caption;
    // Without a hint the tool tip is the caption stripped of its mnemonic mark, so "&Новая строка"
    // shows as "Новая строка". The removal works on the copy, and the action's text keeps the
    // mark.
    action->setToolTip(hint.isEmpty() ? plain.remove(QLatin1Char('&')) : hint);
    m_actions << action;
    return action;
}

// Works in three steps: create the actions, connect them, then disable those that need a current
// table. CreateTableTools later adds everything collected in m_actions to the attached forms, so
// an action made without addAction would have no shortcut there.
void TTT::createActions()
{
    ActionNewRec = addAction("ActionNewRec", "&Новая строка", "Ins", 0, 0);
    ActionEditRec = addAction("ActionEditRec", "&Изменить строку", "Shift+Return", 1, 1);
    ActionCopyRec = addAction("ActionCopyRec", "Копи&ровать строку", "Shift+Ctrl+Return", 2, 2);
    ActionCopyDetails = addAction("ActionCopyDetails", "Копия", "", -1, 0);
    ActionDelRec = addAction("ActionDelRec", "&Удалить строку", "Ctrl+Del", 3, 0);
    ActionPostRec = addAction("ActionPostRec", "&Записать строку", "", 4, 0);
    ActionCancelRec = addAction("ActionCancelRec", "&Отменить изменения", "", 5, 0);
    ActionSortBy = addAction("ActionSortBy", "Сортировать по", "", -1, -1);
    // The sort entries are ten fixed slots, made once without a caption and hidden.
    // EnableTableButtons hides them again for a new grid and leaves it to BuildSortItems to set
    // them up, so the menu itself never has to be rebuilt.
    for (int n = 1; n <= 10; ++n) {
        QAction *item = addAction(QStringLiteral("ActionSortBy%1").arg(n), QString(), "", -1, 0);
        item->setCheckable(true);
        item->setVisible(false);
        ActionSortByItems << item;
    }
    // Besides being a separator, this action carries a flag: EnableTableButtons enables it when
    // rows may be moved at all, and dataChanged reads that before it decides on the four single
    // moves.
    ActionMoveRec = addAction("ActionMoveRec", "-", "", -1, 0);
    ActionMoveUp = addAction("ActionMoveUp", "Сдвинуть вверх", "Alt+Up", 6, 1, "Сдвинуть строку вверх");
    ActionMoveDown = addAction("ActionMoveDown", "Сдвинуть вниз", "Alt+Down", 7, 2, "Сдвинуть строку вниз");
    ActionMoveFirst = addAction("ActionMoveFirst", "Сдвинуть в начало", "Shift+Alt+Up", 8, 3, "Сдвинуть строку в начало");
    ActionMoveLast = addAction("ActionMoveLast", "Сдвинуть в конец", "Shift+Alt+Down", 9, 4, "Сдвинуть строку в конец");
    ActionEmptyTable = addAction("ActionEmptyTable", "Очистить таблицу", "", -1, 0, "Очистить всю таблицу");
    ActionTableDefault = addAction("ActionTableDefault", "Восстановить свойства", "", -1, -1);
    ActionDefaultWidth = addAction("ActionDefaultWidth", "Восстановить размер колонок", "", -1, 0);
    ActionDefaultColor = addAction("ActionDefaultColor", "Восстановить цвет колонок", "", -1, 0);
    ActionDefaultFont = addAction("ActionDefaultFont", "Восстановить шрифт колонок", "", -1, 0);
    ActionDefaultTitle = addAction("ActionDefaultTitle", "Восстановить заголовок колонок", "", -1, 0);
    ActionTableProperty = addAction("ActionTableProperty", "Свойства &таблицы...", "", 20, 0, "Свойства таблицы");
    ActionTablePrint = addAction("ActionTablePrint", "&Печать", "Ctrl+P", 23, 0, "Печать таблицы");
    ActionExportToExcel = addAction("ActionExportToExcel", "&Экспорт в Microsoft Excel", "", 13, 0,
                                    "Экспорт таблицы в Microsoft Excel");
    ActionRefresh = addAction("ActionRefresh", "Обновить", "F5", 12, 0, "Обновить");
    ActionCut = addAction("ActionCut", "&Вырезать", "Shift+Ctrl+X", -1, 0);
    ActionCopy = addAction("ActionCopy", "&Копировать", "Shift+Ctrl+C", -1, 0);
    ActionPaste = addAction("ActionPaste", "Вст&авить", "Shift+Ctrl+V", -1, 0);
    ActionReports = addAction("ActionReports", "Отчеты", "F12", 103, 0, "Список отчетов");
    ActionShowReport = addAction("ActionShowReport", "Отчет...", "", 103, 0);
    ActionDesignReports = addAction("ActionDesignReports", "Редактировать отчет...", "", 117, 3, "Редактировать");
    ActionCreateReport = addAction("ActionCreateReport", "Создать отчет...", "", 117, 4, "Создать новый отчет");
    ActionMaster = addAction("ActionMaster", "&Мастер обработки...", "Ctrl+M", 11, 0, "Мастер обработки таблицы");
    ActionSpeedButton = addAction("ActionSpeedButton", "Выбрать значение", "", 10, 0, "Выбрать значение (F4)");
    ActionRename = addAction("ActionRename", "Переименовать", "F2", -1, 0);
    ActionEmptyTable->setVisible(false);

    // The command is captured by value because the connection outlives this method. For the same
    // reason the loops below capture their action by value and not the loop variable by reference.
    const auto on = [this](QAction *action, auto command) {
        connect(action, &QAction::triggered, this, [command] { guarded(command); });
    };
    // New, edit and copy share one handler, which gets the action as its sender. A double click in
    // a grid calls the same handler with the grid instead.
    for (QAction *action : {ActionNewRec, ActionEditRec, ActionCopyRec})
        on(action, [this, action] { m_rows.ActionNewRecExecute(action); });
    on(ActionDelRec, [this] { m_rows.ActionDelRecExecute(); });
    on(ActionPostRec, [this] { m_rows.ActionPostRecExecute(); });
    on(ActionCancelRec, [this] { m_rows.ActionCancelRecExecute(); });
    on(ActionCut, [this] { m_rows.ActionCutExecute(); });
    on(ActionCopy, [this] { m_rows.ActionCopyExecute(); });
    on(ActionPaste, [this] { m_rows.ActionPasteExecute(); });
    for (QAction *item : ActionSortByItems)
        on(item, [this, item] { m_moves.ActionSortByExecute(item); });
    for (QAction *action : {ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast})
        on(action, [this, action] { m_moves.ActionMoveExecute(action); });
    on(ActionEmptyTable, [this] { m_rows.ActionEmptyTableExecute(); });
    on(ActionRefresh, [this] { m_rows.ActionRefreshExecute(); });
    on(ActionRename, [this] { m_rows.ActionRenameExecute(); });
    on(ActionMaster, [this] { m_rows.ActionMasterExecute(); });
    on(ActionTableProperty, [this] { m_columns.ActionTablePropertyExecute(); });
    on(ActionDefaultWidth, [this] { m_columns.ActionDefaultWidthExecute(); });
    on(ActionDefaultColor, [this] { m_columns.ActionDefaultColorExecute(); });
    on(ActionDefaultFont, [this] { m_columns.ActionDefaultFontExecute(); });
    on(ActionDefaultTitle, [this] { m_columns.ActionDefaultTitleExecute(); });
    // The handler is told which action asked; CreateTableTools calls it with a null action when it
    // attaches the main form.
    on(ActionReports, [this] { m_reports.ActionReportsExecute(ActionReports); });
    on(ActionDesignReports, [this] { m_reports.ActionReportsExecute(ActionDesignReports); });
    on(ActionTablePrint, [this] { m_reports.ActionTablePrintExecute(); });
    on(ActionExportToExcel, [this] { m_reports.ActionExportToExcelExecute(); });

    // No control is current yet, so whatever works on one starts disabled. The report, refresh and
    // rename actions are left out and keep Qt's enabled default.
    for (QAction *action : {ActionNewRec, ActionEditRec, ActionCopyRec, ActionDelRec, ActionPostRec, ActionCancelRec,
                            ActionSortBy, ActionMoveRec, ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast,
                            ActionTableProperty, ActionTableDefault, ActionDefaultWidth, ActionDefaultColor,
                            ActionDefaultFont, ActionDefaultTitle, ActionTablePrint, ActionExportToExcel, ActionCut,
                            ActionCopy, ActionPaste, ActionMaster})
        action->setEnabled(false);
}

void TTT::buildPopupMenu()
{
    PopupMenuTable = new QMenu;
    PopupMenuTable->setObjectName(QStringLiteral("PopupMenuTable"));
    QMenu *menu = PopupMenuTable;
    menu->addActions({ActionNewRec, ActionEditRec, ActionCopyRec, ActionDelRec, ActionPostRec, ActionCancelRec});
    menu->addSeparator();
    menu->addActions({ActionCut, ActionCopy, ActionPaste});
    // This separator is hidden, so the sort submenu follows the clipboard items without a line.
    menu->addSeparator()->setVisible(false);
    QMenu *sort = menu->addMenu(ActionSortBy->text());
    sort->addActions(ActionSortByItems);
    menu->addSeparator();
    menu->addActions({ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast});
    menu->addSeparator();
    menu->addAction(ActionEmptyTable);
    menu->addSeparator();
    menu->addAction(ActionTableProperty);
    QMenu *defaults = menu->addMenu(ActionTableDefault->text());
    defaults->addActions({ActionDefaultWidth, ActionDefaultColor, ActionDefaultFont, ActionDefaultTitle});
    // A submenu is shown through a menu action of its own, so the state of ActionTableDefault has
    // to be carried over whenever it changes; otherwise hiding the action would leave the submenu
    // standing.
    connect(ActionTableDefault, &QAction::changed, defaults, [this, defaults] {
        defaults->menuAction()->setVisible(ActionTableDefault->isVisible());
        defaults->menuAction()->setEnabled(ActionTableDefault->isEnabled());
    });
    connect(ActionSortBy, &QAction::changed, sort, [this, sort] { sort->setEnabled(ActionSortBy->isEnabled()); });
    // Set by hand because ActionSortBy was disabled in createActions, before the connection above
    // existed, and that change was never signalled to the submenu.
    sort->setEnabled(false);
    menu->addSeparator();
    menu->addActions({ActionTablePrint, ActionExportToExcel});
    menu->addSeparator();
    menu->addAction(ActionRefresh);
    menu->addSeparator();
    menu->addAction(ActionMaster);
}

// ---- attaching ----

void TTT::CreateTableTools(QWidget *formTo)
{
    // May be called again for a form that has gained controls: actions already added are skipped,
    // and firstHook lets each grid, tree, tab widget and up-down through once. formTo should be a
    // window, since attachedControl looks for the attached mark on a widget's window.
    if (!formTo)
        return;
    // The tools watch every event of the program (their event filter is
    // the application's) and act on the attached forms' ones.
    formTo->setProperty("tableToolsAttached", true);
    // The shared actions' shortcuts work in every attached form.
    for (QAction *action : m_actions)
        if (!formTo->actions().contains(action))
            formTo->addAction(action);
    for (auto *grid : formTo->findChildren<TDBGridEh *>()) {
        if (!firstHook(grid))
            continue;
        // A tool tip the form has set itself is kept; otherwise the grid shows the name of its
        // table, looked up by the dataset's tag.
        if (grid->toolTip().isEmpty() && grid->dataSource())
            grid->setToolTip(GetTableNameW(grid->dataSource()->tag()));
        // With this policy Qt emits customContextMenuRequested, which the connection below needs
        // to open the shared menu.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        m_drawing.Install(grid);
        // The connection belongs to the selection model the grid has now. A model set later brings
        // a new selection model without it, so the grid must have its model before the form is
        // attached.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid](const QModelIndex &current, const QModelIndex &previous) {
                    // Only a change of column in the current grid counts here; a change of row
                    // arrives through the data link.
                    if (grid == m_grid && current.column() != previous.column())
                        guarded([&] { m_editors.ColumnEnter(); });
                });
        // A failed move to another record is reported by the common handler instead of being
        // thrown into the view's own code.
        GridRecordLink::of(grid)->onMoveFailed = [](const std::exception &error) { HandleException(error); };
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] {
            guarded([&] { m_rows.ActionNewRecExecute(grid); });
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &point) {
            // The menu's actions work on the current grid, so a right click on another one opens
            // nothing.
            if (grid == m_grid)
                PopupMenuTable->popup(grid->viewport()->mapToGlobal(point));
        });
    }
    // An up-down without an edit of its own steps the edit before it.
    for (auto *upDown : formTo->findChildren<TUpDown *>())
        if (!upDown->associate() && firstHook(upDown))
            AttachStepper(upDown);
    // Leaving a tab page closes the fast search of the form.
    for (auto *tabs : formTo->findChildren<QTabWidget *>())
        if (firstHook(tabs))
            connect(tabs, &QTabWidget::currentChanged, this, [this] { closeFastSearch(); });
    for (auto *tree : formTo->findChildren<QTreeWidget *>()) {
        if (!firstHook(tree))
            continue;
        m_drawing.Install(tree);
        // Qt tells of the new node after it has become current, so a refusal can only be carried
        // out by setting the previous node again.
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this, tree](QTreeWidgetItem *node, QTreeWidgetItem *previous) {
                    // A Tag other than 0 mutes this handler. Setting the old node back emits the
                    // same signal once more, and without the mark treeChanging would be asked
                    // again and the old node entered a second time.
                    if (tree != m_tree || tree->property("Tag").toInt() != 0)
                        return;
                    guarded([&] {
                        if (treeChanging(node)) {
                            treeChange(node);
                            return;
                        }
                        // Refused: the tree keeps its old node.
                        tree->setProperty("Tag", 1);
                        tree->setCurrentItem(previous);
                        tree->setProperty("Tag", 0);
                    });
                });
        // A tree that has chosen its own way to show a menu keeps it; only one with the default
        // policy gets the shared menu.
        if (tree->contextMenuPolicy() == Qt::DefaultContextMenu) {
            tree->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &point) {
                // Unlike a grid, a tree can be current without a dataset, and then the row actions
                // would have nothing to work on.
                if (tree == m_tree && m_dataSource)
                    PopupMenuTable->popup(tree->viewport()->mapToGlobal(point));
            });
        }
        connect(tree, &QTreeWidget::itemExpanded, this, [this, tree] {
            if (tree == m_tree)
                m_keys.NodeExpanded();
        });
        connect(tree, &QTreeWidget::itemCollapsed, this, [this, tree] {
            if (tree == m_tree)
                m_keys.NodeExpanded();
        });
    }
    m_keys.HookDBControls(formTo);
    // Prepares the reports as soon as the main form is attached, even while it is still being
    // created. The check for an empty menu keeps a second attaching from doing it again.
    if ((IsMainForm(formTo) || IsCreatingMainForm(formTo)) && ActionReports->isEnabled()
        && m_reports.PopupMenuReports->isEmpty())
        guarded([&] { m_reports.ActionReportsExecute(nullptr); });
}

bool TTT::firstHook(QWidget *control)
{
    // The mark is a dynamic property, so it disappears with the widget and no list of hooked
    // controls has to be kept. hookedViewOf reads the same mark to tell which grids and trees
    // belong to the tools.
    if (control->property("tableToolsHooked").toBool())
        return false;
    control->setProperty("tableToolsHooked", true);
    return true;
}

// ---- the current control ----

StatusBarPanels *TTT::firstStatusBar(QWidget *form)
{
    // Visibility is asked relative to the form, so a bar also counts while the form itself is not
    // shown yet, and one that is hidden within the form is passed over.
    for (auto *bar : form->findChildren<StatusBarPanels *>())
        if (bar->isVisibleTo(form))
            return bar;
    return nullptr;
}

// The window of the current grid or tree goes before the active window, because the fast search
// has to be closed in the form it works for even when another window is already active. The result
// may be null when there is no main form.
QWidget *TTT::currentForm() const
{
    if (m_grid)
        return m_grid->window();
    if (m_tree)
        return m_tree->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return MainForm();
}

void TTT::closeFastSearch()
{
    // CloseFastSearch is a callback that may be unset, so it is checked before the call.
    if (m_editors.CloseFastSearch && currentForm())
        m_editors.CloseFastSearch(currentForm());
}

// Answers for the current control, so the enter methods set m_grid, m_tree or m_control before
// they call setDataSource, which passes this answer to findKeyFields. With nothing current the
// answer is true, and no action that changes data is offered.
bool TTT::isReadOnlyControl() const
{
    if (m_grid)
        return isReadOnlyView(m_grid);
    if (m_tree)
        return isReadOnlyView(m_tree);
    if (auto *control = dynamic_cast<TDBControl *>(m_control.data()))
        return control->isReadOnlyEdit();
    return true;
}

// Each exit clears its own pointer, and a call with nothing current does nothing.
void TTT::leaveCurrent()
{
    if (m_grid)
        gridExit(m_grid);
    if (m_tree)
        treeExit(m_tree);
    if (m_control)
        DBControlExit(m_control);
}

void TTT::gridEnter(TDBGridEh *grid)
{
    // Focus coming back from the grid's own cell editor ends here, so the undo list survives a
    // move between a cell and its editor.
    if (grid == m_grid)
        return;
    // Has to come before the new grid is stored: the exits clear the data source and the status
    // bar, which would otherwise wipe what is set below.
    leaveCurrent();
    m_grid = grid;
    m_statusBar = firstStatusBar(grid->window());
    m_keys.KeyReleased();
    // The undo list and the actions follow the grid even when hooking fails.
    const auto finish = [this] {
        m_rows.Undo().Clear(); // the undo list belongs to the grid that is current
        m_editors.Sync();
        EnableTableButtons();
        tidyMenuBar();
    };
    try {
        setDataSource(grid->dataSource());
        if (m_dataSource)
            ResetRecordCount(m_dataSource);
    } catch (...) {
        // The grid is already current at this point, so the actions are brought in line with it
        // before the exception travels on to the event filter, which reports it.
        finish();
        throw;
    }
    finish();
}

void TTT::gridExit(TDBGridEh *grid)
{
    if (grid != m_grid)
        return;
    // The cell editor is closed first, while the dataset and its handlers are still connected,
    // because closing may write the edited value.
    m_editors.CloseGridEditor();
    setDataSource(nullptr);
    m_grid = nullptr;
    m_statusBar = nullptr;
    m_rows.Undo().Clear();
    EnableTableButtons();
    tidyMenuBar();
}

void TTT::treeEnter(QTreeWidget *tree)
{
    if (tree == m_tree)
        return;
    leaveCurrent();
    m_tree = tree;
    m_statusBar = firstStatusBar(tree->window());
    // A tree has no dataset to hand over here, so its current node is announced as if it had just
    // been chosen. Without a node, or when the node is refused, only the actions are brought up to
    // date.
    if (QTreeWidgetItem *node = tree->currentItem(); node && treeChanging(node))
        treeChange(node);
    else
        EnableTableButtons();
    tidyMenuBar();
}

void TTT::treeExit(QTreeWidget *tree)
{
    if (tree != m_tree)
        return;
    if (m_dataSource)
        setDataSource(nullptr);
    m_tree = nullptr;
    m_statusBar = nullptr;
    EnableTableButtons();
    tidyMenuBar();
}

// The main form's menu bar shows no separator next to nothing: the
// actions just shown or hidden may have left some.
void TTT::tidyMenuBar()
{
    // The main form may be missing or may use some other widget in place of a menu bar; in both
    // cases nothing is done.
    if (MainFormBase *form = MainForm())
        if (auto *bar = qobject_cast<QMenuBar *>(form->menuWidget()))
            HideMenuSeparators(bar->actions());
}

void TTT::setDataSource(DataSet *dataSource)
{
    if (dataSource == m_dataSource)
        return;
    // Unhooking works on m_dataSource, so it must run before the pointer is replaced. The key
    // fields are found before the new dataset is hooked, so that a callback never meets fields of
    // the old one.
    unhookDataSet();
    m_dataSource = dataSource;
    findKeyFields(isReadOnlyControl());
    hookDataSet();
}

void TTT::findKeyFields(bool readOnly)
{
    // The three pointers are cleared before anything else, so they never point into a dataset that
    // is no longer current. For a read-only control they stay null, which also keeps the moves
    // disabled.
    FieldID = FieldName = FieldN = nullptr;
    if (!m_dataSource || readOnly)
        return;
    FieldID = m_dataSource->findField(QStringLiteral("ID"));
    FieldName = m_dataSource->findField(QStringLiteral("NAME"));
    // A table without NAME is named by its VAL field, if it has one.
    if (!FieldName)
        FieldName = m_dataSource->findField(QStringLiteral("VAL"));
    FieldN = m_dataSource->findField(QStringLiteral("N"));
    // Without an N field the rows are ordered by ID, unless it is an auto-increment field, whose
    // numbers are given out by the database and cannot serve as order numbers to be exchanged.
    if (!FieldN && FieldID && !IsAutoIncField(FieldID))
        FieldN = FieldID;
    // The sign of the tag does not matter: 10 and -10 both mean the card table. Only a real N
    // field is dropped; an ID taken in its place above is kept.
    if (FieldN && FieldN->fieldName().compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0
        && qAbs(m_dataSource->tag()) == cardsTableNumber)
        FieldN = nullptr;
}

namespace {

// A handler of the tools chained before the one it replaced. Another party
// may keep it in a chain of its own (an editor over the same dataset) and
// call it after the tools moved on: it then passes to the saved handler only.
struct ToolsHook
{
    DataSet::Event saved;
    std::function<void()> own;
    // Used for comparison only and never dereferenced, because a hook can outlive the tools in
    // another party's chain.
    const TTT *tools;
    std::function<bool()> current;

    void operator()(DataSet &dataSet) const
    {
        // The replaced handler runs first and runs in every case, so the host's own handling goes
        // on after the tools have left the dataset.
        if (saved)
            saved(dataSet);
        // Asked after the saved handler has run, since that one may itself have made another
        // dataset current.
        if (current())
            own();
    }
};

// The handler without the tools' own hooks on top: what the tools put there
// goes, what another party chained over them stays.
DataSet::Event withoutToolsHooks(DataSet::Event event, const TTT *tools)
{
    // target() gives null as soon as the outermost handler is not a ToolsHook, so the loop stops
    // at a foreign handler and leaves its chain untouched. Two hooks of these tools over a host
    // handler are reduced to the host handler.
    while (const ToolsHook *hook = event.target<ToolsHook>()) {
        if (hook->tools != tools)
            break;
        event = hook->saved;
    }
    return event;
}

} // namespace

void TTT::hookDataSet()
{
    if (!m_dataSource)
        return;
    DataSet *data = m_dataSource;
    // Each hooking is a session of its own: a hook of an ended one, still
    // called from another party's chain, does nothing of the tools'.
    const int session = ++m_hookSession;
    // Becomes null when the tools are destroyed. The check below tests it before it reads a
    // member, and the handlers, which hold a plain pointer, run only after that check.
    const QPointer<TTT> self(this);
    // The session number catches what the dataset pointer alone would miss. A hook made in session
    // 5 is over once unhookDataSet raises the counter to 6, even if the same dataset is hooked
    // again as session 7.
    const auto current = [self, data, session] {
        return self && self->m_hookSession == session && self->m_dataSource == data;
    };
    const auto chain = [this, current](DataSet::Event saved, std::function<void()> own) {
        return DataSet::Event(ToolsHook{std::move(saved), std::move(own), this, current});
    };
    // For events after which the number of rows may differ. The count is reset first because
    // EnableTableButtons reads it.
    const auto refreshed = [this, data] {
        ResetRecordCount(data);
        m_editors.Sync();
        EnableTableButtons();
    };
    data->afterRefresh = chain(data->afterRefresh, refreshed);
    // Starting an edit does not change the number of rows, so the count is left alone.
    data->afterEdit = chain(data->afterEdit, [this] { m_editors.Sync(); EnableTableButtons(); });
    data->afterPost = chain(data->afterPost, refreshed);
    data->afterDelete = chain(data->afterDelete, refreshed);
    // The undo entry has to go before stateChanged runs, since the cancel action stays enabled as
    // long as the undo list holds something.
    data->afterCancel = chain(data->afterCancel, [this] {
        // The before-image of an edit that was cancelled is no longer needed.
        m_rows.Undo().EditCancelled();
        m_editors.Sync();
        stateChanged();
    });
    m_link->setDataSet(data);
}

void TTT::unhookDataSet()
{
    // The link is taken off first so that no callback arrives while the handlers are being
    // changed. Raising the session number then silences hooks that remain in a foreign chain.
    m_link->setDataSet(nullptr);
    ++m_hookSession;
    // These are the same five events that hookDataSet chains; one added there has to be added here
    // too, or its hook stays on the dataset.
    if (m_dataSource)
        for (DataSet::Event DataSet::*event : {&DataSet::afterRefresh, &DataSet::afterEdit, &DataSet::afterPost,
                                               &DataSet::afterCancel, &DataSet::afterDelete})
            m_dataSource->*event = withoutToolsHooks(m_dataSource->*event, this);
}

void TTT::DBControlEnter(QWidget *control)
{
    auto *dbControl = dynamic_cast<TDBControl *>(control);
    if (!dbControl || control == m_control)
        return;
    leaveCurrent();
    m_control = control;
    m_statusBar = firstStatusBar(control->window());
    // A control not bound to a field gives no dataset, and EnableTableButtons then disables
    // everything. m_control is set beforehand because the search for key fields asks whether it is
    // read-only.
    setDataSource(dbControl->field() ? dbControl->field()->dataSet() : nullptr);
    EnableTableButtons();
    tidyMenuBar();
}

void TTT::DBControlExit(QWidget *control)
{
    if (!control || control != m_control)
        return;
    setDataSource(nullptr);
    m_control = nullptr;
    m_statusBar = nullptr;
    EnableTableButtons();
    tidyMenuBar();
}

// Switching windows does not count as leaving a control, since focusLeft ignores that reason. The
// change to another form's control is made here; if the control is still the current one, entering
// it returns at once.
void TTT::formActivate(QWidget *form)
{
    closeFastSearch();
    // The form's active control is entered again, as if it had just got the focus.
    if (QWidget *focus = form->focusWidget())
        focusEntered(focus);
}

void TTT::formDeactivate(QWidget *)
{
    closeFastSearch();
}

// ---- enabling ----

bool TTT::askRights(QAction *action, QObject *sender)
{
    // Without a host there is nobody to ask and the answer is no. What a yes means depends on the
    // action: for most it permits, but for the sorting and the table properties EnableTableButtons
    // takes it as a ban.
    TableToolsHost *host = MainHost();
    if (!host)
        return false;
    return host->RightsQuestion(TRights(action, sender));
}

void TTT::disableAll()
{
    for (QAction *action : {ActionNewRec, ActionMaster, ActionEditRec, ActionCopyRec, ActionPostRec, ActionCancelRec,
                            ActionDelRec, ActionCut, ActionCopy, ActionPaste, ActionSortBy, ActionMoveRec,
                            ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast, ActionTablePrint,
                            ActionExportToExcel})
        action->setEnabled(false);
    for (QAction *item : ActionSortByItems)
        item->setVisible(false);
    // Disabling ActionTableProperty does more than grey it out: it is the sign by which
    // EnableTableButtons knows that the next grid still needs its sort and property items set up.
    for (QAction *action : {ActionTableProperty, ActionTableDefault}) {
        action->setVisible(false);
        action->setEnabled(false);
    }
    // Panels 3 and 4 are counted from zero, so the bar must have at least five.
    if (m_statusBar && m_statusBar->panelCount() > 4) {
        m_statusBar->setPanelText(3, QString());
        m_statusBar->setPanelText(4, QString());
    }
}

// The one place where rights, read-only state and row count come together. The enter and exit
// methods and most dataset events end here. It finishes with dataChanged and stateChanged, which
// add what depends on the row's position and on the edit under way.
void TTT::EnableTableButtons()
{
    if (!MainHost() || !m_dataSource || !m_dataSource->isActive()) {
        disableAll();
        return;
    }
    DataSet *data = m_dataSource;
    bool allow = !isReadOnlyControl();
    // On the main form a read-only view hides the row actions instead of only disabling them. This
    // uses the answer before row selection is considered, so a grid that selects whole rows keeps
    // them visible but disabled.
    if ((m_grid && IsMainForm(m_grid->window())) || (m_tree && IsMainForm(m_tree->window())))
        for (QAction *action : {ActionNewRec, ActionEditRec, ActionCopyRec, ActionDelRec, ActionPostRec,
                                ActionCancelRec, ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast})
            action->setVisible(allow);
    // The real count is taken only when the status bar has the panels for it. Otherwise
    // curRecCount is just 1 or 0, which is enough for the tests against zero below.
    curRecCount = m_statusBar && m_statusBar->panelCount() > 4 ? RecordCount(data) : (HasRecords(data) ? 1 : 0);
    if (m_grid && m_grid->options().testFlag(TDBGridEh::dgRowSelect))
        allow = false;
    QTreeWidgetItem *node = m_tree ? m_tree->currentItem() : nullptr;
    // In a tree a new row needs a current node, and one that does not stand for a group data
    // source.
    if (m_tree)
        allow = allow && node && !GetTreeData(node).Types.testFlag(TNodeType::ntGroupDataSource);

    // The rights are asked only when the base condition holds, so the host is not troubled about
    // an action that is impossible anyway.
    const auto ask = [&](QAction *action, bool base) { action->setEnabled(base && askRights(action, data)); };
    ask(ActionNewRec, allow);
    ask(ActionMaster, allow);
    // Built anew instead of from allow: a group data source node rules out new rows but not, by
    // itself, work on the existing row. At least one record is required.
    bool rowBase = !isReadOnlyControl() && !(m_grid && m_grid->options().testFlag(TDBGridEh::dgRowSelect))
                   && curRecCount > 0;
    if (m_tree) {
        const TTreeData nodeData = node ? GetTreeData(node) : TTreeData{};
        // The node must carry an object of its own, or the dataset's ID must be 0 with the node
        // lying below another. With PObject 0 and ID 0 a child node passes, while a top-level node
        // does not.
        rowBase = rowBase && node
                  && (nodeData.PObject != 0 || (FieldID && FieldID->asInteger() == 0 && node->parent()));
    }
    ask(ActionEditRec, rowBase);
    ask(ActionCopyRec, rowBase);
    ask(ActionDelRec, rowBase);
    // Cut and paste follow the right to edit; copying changes nothing, so a record in a grid is
    // enough and it also works in a read-only one.
    ActionCut->setEnabled(ActionEditRec->isEnabled() && m_grid);
    ActionPaste->setEnabled(ActionEditRec->isEnabled() && m_grid);
    ActionCopy->setEnabled(curRecCount > 0 && m_grid);
    ActionMoveRec->setEnabled(rowBase && FieldN && askRights(ActionMoveRec, data));

    // Runs once for each grid that becomes current: disableAll switched the property action off
    // when the previous control was left, and the first pass here switches it on again.
    if (m_grid && !ActionTableProperty->isEnabled()) {
        for (QAction *action : {ActionTableProperty, ActionTableDefault, ActionDefaultWidth, ActionDefaultColor,
                                ActionDefaultFont, ActionDefaultTitle, ActionTablePrint, ActionExportToExcel})
            action->setEnabled(true);
        // The answer is read the other way round here and for the properties below: a yes takes
        // the sorting or the property items away.
        const bool noSort = askRights(ActionSortBy, data);
        for (QAction *item : ActionSortByItems)
            item->setVisible(false);
        ActionSortBy->setEnabled(false);
        if (!noSort)
            m_moves.BuildSortItems();
        const bool noProperties = askRights(ActionTableProperty, data);
        ActionTableProperty->setVisible(!noProperties);
        ActionTableDefault->setVisible(!noProperties);
    }
    // Needs ActionMoveRec to be settled already, since the single moves depend on it.
    dataChanged();
    stateChanged();
}

// Tells whether the delete action is out of date, not whether deleting is allowed, and leaves the
// action as it is. If it is enabled now and the rights say no, the result is true; if both agree,
// it is false. The records are asked directly instead of relying on curRecCount.
bool TTT::EnableTableDelButton(DataSet *dataSource)
{
    if (!dataSource || dataSource != m_dataSource || !MainHost() || !dataSource->isActive())
        return false;
    bool base = !isReadOnlyControl() && HasRecords(dataSource);
    if (m_grid && m_grid->options().testFlag(TDBGridEh::dgRowSelect))
        base = false;
    if (m_tree && !m_tree->currentItem())
        base = false;
    const bool answer = base && askRights(ActionDelRec, dataSource);
    return ActionDelRec->isEnabled() != answer;
}

void TTT::EnableTableControls(QWidget *sender, bool isRight, const QColor &readOnlyColor, bool skipComboBox,
                              bool skipEdit, bool skipMemo)
{
    if (!sender)
        return;
    QList<QWidget *> controls = sender->findChildren<QWidget *>();
    // A sender that has a read-only state of its own, or has no children, is treated as a single
    // control, so the inner parts of a compound editor are not set one by one.
    if (controls.isEmpty() || SetReadOnlyState(sender, -1) >= 0)
        controls = {sender};
    for (QWidget *control : controls) {
        // The exact class name is compared, so the skip flags do not apply to a derived class with
        // its own meta-object, such as a data-bound edit.
        const QByteArray kind = control->metaObject()->className();
        if ((skipComboBox && kind == "QComboBox") || (skipEdit && kind == "QLineEdit")
            || (skipMemo && (kind == "QTextEdit" || kind == "QPlainTextEdit")))
            continue;
        // A negative answer means the control has no read-only state; it is left alone, and so is
        // its neighbour.
        if (SetReadOnlyState(control, isRight ? 0 : 1, readOnlyColor) < 0)
            continue;
        // The picker button or stepper right after the control follows it.
        QWidget *next = control->nextInFocusChain();
        // The next widget in tab order counts as belonging to the control only under the same
        // parent, so a button of the next group is not touched.
        if (next && (next->inherits("QAbstractButton") || next->inherits("QAbstractSpinBox"))
            && next->parentWidget() == control->parentWidget())
            next->setEnabled(isRight);
    }
}

void TTT::stateChanged()
{
    const bool editing = m_dataSource && IsEditing(m_dataSource);
    ActionPostRec->setEnabled(editing);
    // Cancel is useful beyond an edit under way: it stays enabled while the undo list holds a
    // before-image or a data edit holds text not yet taken over.
    ActionCancelRec->setEnabled(editing || !m_rows.Undo().IsEmpty() || TypedControl());
}

TDBEdit *TTT::TypedControl() const
{
    auto *edit = qobject_cast<TDBEdit *>(m_control.data());
    // A read-only edit never counts as typed in, even if its text is marked as modified.
    return edit && edit->isModified() && !edit->isReadOnlyEdit() ? edit : nullptr;
}

void TTT::dataChanged()
{
    updateStatusBar();
    const bool canMove = ActionMoveRec->isEnabled() && m_dataSource && m_dataSource->isActive();
    const bool first = canMove && m_dataSource->bof();
    const bool last = canMove && m_dataSource->eof();
    // bof/eof mark only a move that hit an end: ask the neighbours directly.
    bool atFirst = first, atLast = last;
    if (canMove && !first && !last) {
        // recNo counts from 1, the window of loaded rows from 0. With 50 rows loaded and recNo 50
        // the index is 49, the last one; moving down is then refused only if lastIsReal says that
        // the table ends there too.
        const int index = m_dataSource->recNo() - 1;
        atFirst = index == 0 && m_dataSource->firstIsReal();
        atLast = index == m_dataSource->windowCount() - 1 && m_dataSource->lastIsReal();
    }
    ActionMoveUp->setEnabled(canMove && !atFirst);
    ActionMoveFirst->setEnabled(canMove && !atFirst);
    ActionMoveDown->setEnabled(canMove && !atLast);
    ActionMoveLast->setEnabled(canMove && !atLast);
}

// ---- events ----

namespace {

// The hooked grid or tree a widget is or lies in (its cell or node
// editor), or none.
template <typename View>
View *hookedViewOf(QObject *object)
{
    // The nearest view of the wanted type decides, even if it is not hooked. The walk stops at a
    // window, so a dialog that merely has the grid as its parent is not taken for a part of it.
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *view = qobject_cast<View *>(o))
            return view->property("tableToolsHooked").toBool() ? view : nullptr;
        if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            return nullptr;
    }
    return nullptr;
}

TDBGridEh *gridOf(QObject *object)
{
    return hookedViewOf<TDBGridEh>(object);
}

QTreeWidget *treeOf(QObject *object)
{
    return hookedViewOf<QTreeWidget>(object);
}

QTreeWidget *hookedTree(QObject *object)
{
    // Takes the object itself only, unlike treeOf, so keys typed into a node editor inside the
    // tree are not treated as keys of the tree.
    auto *tree = qobject_cast<QTreeWidget *>(object);
    return tree && tree->property("tableToolsHooked").toBool() ? tree : nullptr;
}

// A widget of a form the tools are attached to, outside the grids and trees.
QWidget *attachedControl(QObject *object)
{
    // The filter also sees objects that are no widgets, so the type is checked before the static
    // cast.
    if (!object->isWidgetType() || gridOf(object) || treeOf(object))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    return widget->window()->property("tableToolsAttached").toBool() ? widget : nullptr;
}

// A window the operator enters or leaves. A pop-up (a completer's list, a
// menu) is no form of his: one that goes as its dialog is destroyed would
// otherwise send the tools into a window half torn down.
QWidget *enteredOrLeftForm(QObject *watched)
{
    auto *form = qobject_cast<QWidget *>(watched);
    return form && form->isWindow() && form->windowType() != Qt::Popup ? form : nullptr;
}

} // namespace

// True swallows an event, false lets it go on. Focus and window events are only watched and always
// go on, while for keys, tree and grid clicks and the wheel the helper's answer decides.
bool TTT::eventFilter(QObject *watched, QEvent *event)
{
    try {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The question travels up from the focus widget to its window:
            // answer it once, where it starts.
            if (watched == QApplication::focusObject()
                || (!QApplication::focusObject() && watched->isWidgetType()
                    && static_cast<QWidget *>(watched)->isWindow()))
                return shortcutOverride(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::FocusIn:
            focusEntered(watched);
            break;
        case QEvent::FocusOut:
            focusLeft(watched, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::WindowActivate:
            if (QWidget *form = enteredOrLeftForm(watched))
                formActivate(form);
            break;
        case QEvent::WindowDeactivate:
            if (QWidget *form = enteredOrLeftForm(watched))
                formDeactivate(form);
            break;
        case QEvent::KeyPress:
            return keyPressed(watched, static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            if (gridOf(watched))
                m_keys.KeyReleased();
            break;
        case QEvent::MouseButtonPress:
            // Mouse events arrive at the viewport, the inner widget of a scrolling view, so the
            // tree is its parent. The same goes for the grid below.
            if (QTreeWidget *tree = hookedTree(watched->parent()))
                return m_keys.TreeMousePress(tree, event);
            break;
        case QEvent::MouseButtonRelease:
            if (auto *grid = qobject_cast<TDBGridEh *>(watched->parent()); grid && gridOf(grid))
                return m_keys.GridMouseRelease(grid, event);
            break;
        case QEvent::MouseButtonDblClick:
            if (QWidget *control = attachedControl(watched))
                m_keys.DBControlDblClick(control);
            break;
        case QEvent::Wheel:
            // Grids and trees are no attached controls in this sense, so the wheel keeps scrolling
            // them as usual.
            if (QWidget *control = attachedControl(watched))
                return m_keys.FormMouseWheel(control->window(),
                                              static_cast<QWheelEvent *>(event)->angleDelta().y());
            break;
        default:
            break;
        }
    } catch (const std::exception &error) {
        // An exception must not leave an event filter. The event counts as handled, so the control
        // does not carry on with an action that has just failed.
        HandleException(error);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TTT::focusEntered(QObject *watched)
{
    // The grid is tried first: focus in one of its cell editors makes the grid current, not the
    // editor. A widget outside the attached forms changes nothing.
    if (TDBGridEh *grid = gridOf(watched))
        gridEnter(grid);
    else if (QTreeWidget *tree = treeOf(watched))
        treeEnter(tree);
    else if (QWidget *control = attachedControl(watched))
        DBControlEnter(control);
}

namespace {

// The widget lies in `owner`, or in a pop-up of a widget there (the list of
// a drop-down editor).
bool within(const QWidget *owner, const QWidget *widget)
{
    // Goes from window to window: a drop-down list is a window of its own, so the search continues
    // at the widget it belongs to, say an editor in a grid cell, and finds the grid from there. A
    // null widget lies nowhere.
    for (; widget; widget = widget->window()->parentWidget())
        if (widget == owner || owner->isAncestorOf(widget))
            return true;
    return false;
}

} // namespace

void TTT::focusLeft(QObject *watched, Qt::FocusReason reason)
{
    // A menu that opens or another window that becomes active leaves the control current, so the
    // menu's actions still have their table. formActivate deals with the change of window.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    // Already the widget that receives the focus, or null when no widget of the program has it;
    // null lies within nothing, so the control is then left.
    QWidget *focus = QApplication::focusWidget();
    // The grey overlay takes the focus while a message stands over the
    // window (a refused value told): the operator has not left anything, and
    // a cell editor closed now would write its refused value once more.
    if (qobject_cast<TFormGray *>(focus))
        return;
    if (TDBGridEh *grid = gridOf(watched)) {
        // The grid's own cell editor and the fast search panel work for
        // the grid: it stays current (so does a tree for its node editor).
        if (!CellEditors::FastSearchHasFocus() && !within(grid, focus))
            gridExit(grid);
    } else if (QTreeWidget *tree = treeOf(watched)) {
        // An exit would drop the dataset, so a node editor that takes the focus must not cause
        // one.
        if (!within(tree, focus))
            treeExit(tree);
    } else if (QWidget *control = attachedControl(watched); control && !within(control, focus)) {
        DBControlExit(control);
    }
}

// Keys of the grids and trees, of the attached forms' controls (their own
// keys first), and Enter that reaches an attached form unhandled.
bool TTT::keyPressed(QObject *watched, QKeyEvent *event)
{
    // Only the grid itself is meant: keys typed into its cell editor have another receiver and do
    // not match this cast.
    if (auto *grid = qobject_cast<TDBGridEh *>(watched); grid && gridOf(grid))
        return m_keys.GridKeyPress(grid, event);
    if (QTreeWidget *tree = hookedTree(watched))
        return m_keys.TreeKeyPress(tree, event);
    QWidget *control = attachedControl(watched);
    if (!control)
        return false;
    // A key that no control accepted travels up to the window and arrives here. A form that sets
    // ownKeyDown handles such keys itself.
    if (control->isWindow())
        return !control->property("ownKeyDown").toBool() && m_keys.FormKeyDown(control, event);
    return m_keys.ControlKeyPress(control, event);
}

// Every key reaches the application once as a shortcut question. In hosted
// mode the keys the program does not keep for itself go to the host, which
// runs its own action with that shortcut: only function keys and Ctrl or
// Alt combinations, never plain typing (that would leak what the user types
// to another program).
bool TTT::shortcutOverride(QKeyEvent *event)
{
    const QKeyCombination key = event->keyCombination();
    const bool active = IsApplicationActive();
    // A report's shortcut is run right at the question stage; true ends the matter, and the key is
    // neither offered to other shortcuts here nor sent to the host.
    if (active && ActionReports->isEnabled() && IsReportShortcut(key) && m_reports.RunReportShortcut(QKeySequence(key)))
        return true;
    // Repeats of a held key are not passed on, otherwise the host would run its action again and
    // again.
    if (!IsHosted() || !HasMainForm() || IsTerminating() || event->isAutoRepeat())
        return false;
    // F12 and F2, the shortcuts of the report list and of renaming, stay here while the program is
    // active. When it is not, they may go to the host like other keys.
    const bool keptHere = active && (QKeySequence(key) == ActionReports->shortcut()
                                     || QKeySequence(key) == ActionRename->shortcut());
    if (!keptHere && IsHostShortcut(key))
        SendToHost(HostShortcutMessage, HostShortcutRecordSize, HostShortcutRecord(key));
    // False even after the key was sent, so the focus control still gets its usual chance at it.
    return false;
}
