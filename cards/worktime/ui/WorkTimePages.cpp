/*
 * Builds the work-time pages and keeps their grids, calendar and filters in step with the chosen
 * person and period. Two paths use the accounting object: DBEditWTCardIDChange computes the one
 * shown person for the left side, and ActionReportExecute runs the report over several persons for
 * the right side; both copy results into the tables the grids display. TreeViewWorkTimeClick then
 * filters the active grid's table and brings it to the same person. The last computed person and
 * period are remembered to skip repeated work, and a person number of -1 marks them stale. Start
 * must run first, because the handlers return early until it sets m_started.
 */
#include "WorkTimePages.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "Dialogs.h"
#include "FilterExpression.h"
#include "Field.h"
#include "FormCalendar.h"
#include "FormSelectObject.h"
#include "Hosting.h"
#include "ObjectIcons.h"
#include "Reg.h"
#include "TDBGridEh.h"
#include "TFRT.h"
#include "TTT.h"
#include "TableToolsHost.h"
#include "TTreeCols.h"
#include "TreeData.h"
#include "TreeFilters.h"
#include "ValueInput.h"
#include "WaitCursor.h"
#include "WorkTimeGrid.h"
#include "WorkTimeParamsPage.h"
#include "WorkTimeDeclineRules.h"
#include "WorkTimeReportAccounting.h"
#include "WorkTimeTables.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Number of the status-bar text shown both while a grid filter is applied and while the shown
// person is computed.
constexpr int textSettingFilter = 9008;
constexpr int graphKind = -33; // the work-graph branch of the tree (minus the table's number)

// The width of a period edit that shows its whole date: a date's digits,
// the edit's own text margins and the cursor, inside the style's frame.
int dateEditWidth(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    constexpr int lineEditMargins = 2 * 2 + 1; // QLineEdit's inner margins and its cursor
    const QSize text(edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + margins.left()
                         + margins.right() + lineEditMargins,
                     edit->fontMetrics().height());
    // The style adds its own frame to the bare text size, so the width follows the style in use
    // instead of a fixed number of pixels.
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}
constexpr int graphPicker = -16; // the object picker's kind for work graphs
constexpr int pageDeclineSummary = 1;

QAction *makeAction(QObject *parent, const char *name, const QString &caption, bool checkable = false)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

// Stacks an optional bar over the content without margins. The content takes all the stretch, so
// the bar keeps its natural height; with a null top the box holds the content alone. The layout
// reparents both widgets to the box, which then owns them.
QWidget *boxOf(QWidget *top, QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (top)
        layout->addWidget(top);
    layout->addWidget(content, 1);
    return box;
}

// The grid is made without a parent: the layout, splitter or tab it is put into takes ownership.
// Columns appear in the order of the list.
TDBGridEh *dbGrid(const QString &name, TFCustomDataSet *table, const QStringList &columns = {})
{
    auto *grid = new TDBGridEh;
    grid->setObjectName(name);
    grid->setDataSource(table);
    for (const QString &column : columns)
        grid->addColumn(column);
    return grid;
}

// The topic columns of the grids on the day table: the person, the day and
// the values of their topic.
QStringList dayColumns(const QStringList &topic)
{
    // The six common columns come first, so a topic of two fields, such as LAbsentTLA and
    // LAbsentCLA, gives a grid of eight columns.
    return QStringList{"LTabN", "CFIO", "LFirm", "LDepartment", "D", "CDay"} + topic;
}

} // namespace

TWorkTimePages::TWorkTimePages(TDM &dm, TDMTables &tables, TTT *tools, TWorkTimeHost host, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_t(tables), m_tools(tools), m_host(std::move(host)),
      m_wtTables(new TWorkTimeTables(m_params, this))
{
    setObjectName(QStringLiteral("TabSheetWorkTime"));
    // Works with the parameters as they are before loading; Start replaces this object once the
    // stored ones have been read.
    m_accounting = std::make_unique<TWorkTimeReportAccounting>(m_dm.Database, m_params, IsKandrelOn());
    // The actions must exist before the two sides are built: createLeft binds ActionD to the date
    // button and createRight puts the others on its tool bars.
    createActions();
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("SplitterWorkTime"));
    split->addWidget(createLeft());
    split->addWidget(createRight());
    split->setStretchFactor(1, 1);
    // Dragged to its end, the left side keeps what it needs to be read.
    split->setChildrenCollapsible(false);
    split->setSizes({360, 900});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // Lets the tables ask for the current choice instead of holding a copy. Away from the declines
    // page the default choice is returned. Item 0 is all declines, 1 is one person, and from 2 on
    // the item data holds a decline type's id; the first two items carry no data, so their typeId
    // is 0. An empty combo box has index -1, which is raised to 0.
    m_wtTables->declineChoice = [this] {
        WTDeclineChoice choice;
        if (PageControlWorkTime->currentWidget() != TabSheetWorkTimeDeclines)
            return choice;
        choice.item = qMax(0, ComboBoxPDeclines->currentIndex());
        choice.card = currentPerson();
        choice.typeId = ComboBoxPDeclines->currentData().toInt();
        return choice;
    };
    adaptDataModule();
}

TWorkTimePages::~TWorkTimePages()
{
    // ActionPrintTabelExecute hands TFRT a plain pointer to m_accounting. It is withdrawn here,
    // before the unique_ptr member is destroyed, so that no dangling pointer stays behind.
    TFRT::SetWorkTimeAccounting(nullptr);
}

void TWorkTimePages::createActions()
{
    ActionWTReports = makeAction(this, "ActionWTReports", QStringLiteral("УРВ"), true);
    ActionWTDeclines = makeAction(this, "ActionWTDeclines", QStringLiteral("Отклонения"), true);
    ActionWTGraphics = makeAction(this, "ActionWTGraphics", QStringLiteral("Графики"), true);
    ActionReport = makeAction(this, "ActionReport", QStringLiteral("Рассчитать"));
    ActionReport->setToolTip(QStringLiteral("Рассчитать УРВ за выбранный период"));
    ActionReport->setShortcut(QKeySequence(QStringLiteral("F6")));
    ActionReportAll = makeAction(this, "ActionReportAll", QStringLiteral("для списка сотрудников"));
    ActionReportCur = makeAction(this, "ActionReportCur", QStringLiteral("для текущего сотрудника"));
    // Nothing chooses the persons of this mode: it stays unavailable.
    ActionReportGroup = makeAction(this, "ActionReportGroup", QStringLiteral("выбрать сотрудников..."));
    ActionReportGroup->setEnabled(false);
    ActionReportGroup->setVisible(false);
    ActionRepRefresh = makeAction(this, "ActionRepRefresh", QStringLiteral("Пересчитать"));
    ActionRepRefresh->setToolTip(QStringLiteral("Пересчитать УРВ"));
    ActionPrintWT = makeAction(this, "ActionPrintWT", QStringLiteral("&Печать"));
    ActionPrintTabel = makeAction(this, "ActionPrintTabel", QStringLiteral("Табель"));
    ActionPrintTabel->setToolTip(QStringLiteral("Табель учета рабочего времени"));
    for (QAction *action : {ActionRepRefresh, ActionPrintWT, ActionPrintTabel})
        action->setEnabled(false); // until a report has been computed
    ActionD = makeAction(this, "ActionD", QStringLiteral("..."));
    ActionFilterWTEmpty = makeAction(this, "ActionFilterWTEmpty", QStringLiteral("Скрыть пустые строки"), true);
    ActionFilterWTGroup = makeAction(this, "ActionFilterWTGroup", QStringLiteral("Группе"), true);
    ActionFilterWTFirm = makeAction(this, "ActionFilterWTFirm", QStringLiteral("Фирме"), true);
    ActionFilterWTDepartment = makeAction(this, "ActionFilterWTDepartment", QStringLiteral("Подразделению"), true);
    ActionFilterWTPost = makeAction(this, "ActionFilterWTPost", QStringLiteral("Должности"), true);
    ActionFilterWTGraph = makeAction(this, "ActionFilterWTGraph", QStringLiteral("Рабочему графику"), true);
    // The switches start checked, so at first each kind of tree node counts in the filter. Qt
    // emits triggered for an operator's click or trigger(), not for setChecked, so setting them
    // here starts no filtering.
    for (QAction *filter : {ActionFilterWTGroup, ActionFilterWTFirm, ActionFilterWTDepartment, ActionFilterWTPost,
                            ActionFilterWTGraph}) {
        filter->setChecked(true);
        connect(filter, &QAction::triggered, this, [this] { TreeViewWorkTimeClick(); });
    }
    ActionInsertDay = makeAction(this, "ActionInsertDay", QStringLiteral("Вставить день"));
    ActionInsertDay->setToolTip(QStringLiteral("Вставить день перед текущей строкой"));
    ActionInsertDay->setShortcut(QKeySequence(QStringLiteral("Ctrl+Insert")));
    ActionInsertDay->setProperty("category", QStringLiteral("Рабочее время"));
    ActionWDecNameColor = makeAction(this, "ActionWDecNameColor", QStringLiteral("Цвет типа отклонения..."));
    // The action is captured because the three groups share one handler, which must know which was
    // pressed. Qt has already toggled the check when the handler runs; that is why the handler
    // keeps the earlier state in the "was" property.
    for (QAction *group : {ActionWTReports, ActionWTDeclines, ActionWTGraphics})
        connect(group, &QAction::triggered, this, [this, group] { ActionWTReportsExecute(group); });
    for (QAction *report : {ActionReport, ActionReportAll, ActionReportCur, ActionReportGroup, ActionRepRefresh})
        connect(report, &QAction::triggered, this, [this, report] { ActionReportExecute(report); });
    connect(ActionPrintWT, &QAction::triggered, this, &TWorkTimePages::ActionPrintWTExecute);
    connect(ActionPrintTabel, &QAction::triggered, this, &TWorkTimePages::ActionPrintTabelExecute);
    connect(ActionFilterWTEmpty, &QAction::triggered, this, &TWorkTimePages::ActionFilterWTEmptyExecute);
    connect(ActionInsertDay, &QAction::triggered, this, &TWorkTimePages::ActionInsertDayExecute);
    connect(ActionWDecNameColor, &QAction::triggered, this, &TWorkTimePages::ActionWDecNameColorExecute);
    // Qt fires a shortcut only for an action attached to a widget, so the two actions with
    // shortcuts are added to the page itself and do not depend on a tool bar.
    addActions({ActionReport, ActionInsertDay});
}

QWidget *TWorkTimePages::createLeft()
{
    TreeViewWorkTimeCards = new QTreeWidget;
    TreeViewWorkTimeCards->setObjectName(QStringLiteral("TreeViewWorkTimeCards"));
    TreeViewWorkTimeCards->setHeaderLabel(QStringLiteral("Фильтр рабочего времени"));
    TreeViewWorkTimeCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetCheckImages(TreeViewWorkTimeCards, true);
    // A changed check box filters the card list anew. The m_started test keeps the many item
    // changes made while Start fills the tree from doing so.
    connect(TreeViewWorkTimeCards, &QTreeWidget::itemChanged, this, [this] {
        if (m_started && m_host.filterPersons)
            m_host.filterPersons();
    });
    DBGridWTCards = dbGrid(QStringLiteral("DBGridWTCards"), m_t.TableCards, {"N", "CFIO", "LFIRM", "LWGRAPH"});
    for (const auto &[field, title] : {std::pair{"CFIO", "ФИО"}, {"LFIRM", "Фирма"}, {"LWGRAPH", "Рабочий график"}})
        DBGridWTCards->columnByField(QString::fromLatin1(field))->setTitleCaption(QString::fromUtf8(title));

    auto *period = new QWidget;
    auto *row = new QHBoxLayout(period);
    row->setContentsMargins(2, 2, 2, 2);
    MaskEditDFrom = new QLineEdit;
    MaskEditDFrom->setObjectName(QStringLiteral("MaskEditDFrom"));
    MaskEditDTo = new QLineEdit;
    MaskEditDTo->setObjectName(QStringLiteral("MaskEditDTo"));
    for (QLineEdit *edit : {MaskEditDFrom, MaskEditDTo}) {
        // Each 9 in the mask demands a digit, and Qt emits returnPressed only when the mask is
        // satisfied. A half-filled date therefore does not reach MaskEditDKeyPress through Enter.
        edit->setInputMask(QStringLiteral("99.99.9999;_"));
        edit->setFixedWidth(dateEditWidth(edit));
        connect(edit, &QLineEdit::returnPressed, this, &TWorkTimePages::MaskEditDKeyPress);
    }
    const QDate today = QDate::currentDate();
    // The first period runs from the first day of the current month to today; on the first of a
    // month both edits hold the same date.
    MaskEditDFrom->setText(QDate(today.year(), today.month(), 1).toString(QStringLiteral("dd.MM.yyyy")));
    MaskEditDTo->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
    auto *date = new QToolButton;
    date->setObjectName(QStringLiteral("ButtonD"));
    date->setDefaultAction(ActionD);
    date->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // After the date dialog both edits are read again. If neither the person nor the period
    // changed, DBEditWTCardIDChange returns before computing anything.
    connect(ActionD, &QAction::triggered, this, [this, date] {
        InputDateTime(date);
        DBEditWTCardIDChange(true);
    });
    row->addWidget(new QLabel(QStringLiteral("Период с")));
    row->addWidget(MaskEditDFrom);
    row->addWidget(new QLabel(QStringLiteral("по")));
    row->addWidget(MaskEditDTo);
    row->addWidget(date);
    row->addStretch();

    ScrollBoxGraph = new QScrollArea;
    ScrollBoxGraph->setObjectName(QStringLiteral("ScrollBoxGraph"));
    auto *months = new QWidget;
    months->setObjectName(QStringLiteral("ScrollBoxGraphMonths"));
    months->setLayout(new QHBoxLayout);
    months->layout()->setContentsMargins(2, 2, 2, 2);
    ScrollBoxGraph->setWidget(months);
    ScrollBoxGraph->setWidgetResizable(true);
    // A month's whole week stays in sight however far the splitter goes.
    ScrollBoxGraph->setMinimumWidth(7 * TFormCalendar::CellWidth + 2 * ScrollBoxGraph->frameWidth()
                                    + months->layout()->contentsMargins().left()
                                    + months->layout()->contentsMargins().right()
                                    + ScrollBoxGraph->verticalScrollBar()->sizeHint().width());
    // The hidden calendar is not shown itself: drawCalendar uses it to create the month panels and
    // to paint their days.
    Calendar = new TFormCalendar(this);
    Calendar->hide();
    createDayActions();
    // The grids' paint callbacks refer to this object, so it must not be replaced while they
    // exist.
    const TWorkTimeTables &wt = *m_wtTables;
    DBGridWTGraph = new TWorkTimeGrid(QStringLiteral("DBGridWTGraph"), wt.TableWTGraph, wt);
    DBGridWorkTime = new TWorkTimeGrid(QStringLiteral("DBGridWorkTime"), wt.TableWorkTime, wt);
    DBGridWorkTime->ShowOnly({"CDateTimeIn", "CDateTimeOut", "WorkTime"});
    DBGridFILO = new TWorkTimeGrid(QStringLiteral("DBGridFILO"), wt.TableFILO, wt);
    PageControlPerson = new QTabWidget;
    PageControlPerson->setObjectName(QStringLiteral("PageControlPerson"));
    PageControlPerson->addTab(ScrollBoxGraph, QStringLiteral("Календарь"));
    PageControlPerson->addTab(DBGridWTGraph, QStringLiteral("График"));
    PageControlPerson->addTab(DBGridWorkTime, QStringLiteral("Интервалы"));
    PageControlPerson->addTab(DBGridFILO, QStringLiteral("ПП - ПУ"));

    auto *left = new QSplitter(Qt::Vertical);
    left->setObjectName(QStringLiteral("PanelWorkTimeLeft"));
    left->addWidget(TreeViewWorkTimeCards);
    left->addWidget(boxOf(period, DBGridWTCards));
    left->addWidget(PageControlPerson);
    left->setSizes({200, 220, 300});
    return left;
}

// Stores the page in the caller's member and adds its tab, so the order of calls is the order of
// the tabs. The name is set on the content itself: a bare grid passed here would lose its own
// object name, which is why the grids come wrapped by boxOf.
QWidget *TWorkTimePages::reportPage(QWidget *&page, const QString &name, const QString &caption, QWidget *content)
{
    page = content;
    page->setObjectName(name);
    PageControlWorkTime->addTab(page, caption);
    return page;
}

QWidget *TWorkTimePages::createRight()
{
    const TWorkTimeTables &wt = *m_wtTables;
    auto *toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("ActionToolBarWorkTime"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({ActionWTReports, ActionWTDeclines, ActionWTGraphics});
    toolBar->addSeparator();
    toolBar->addAction(ActionReport);
    auto *persons = new QMenu(toolBar);
    persons->addActions({ActionReportAll, ActionReportCur, ActionReportGroup});
    // Pressing the button itself does the same as ActionReportAll: ActionReportExecute treats both
    // as the list mode. The menu offers the other choice of persons.
    ActionReport->setMenu(persons);
    toolBar->addActions({ActionRepRefresh, ActionPrintWT, ActionPrintTabel, ActionFilterWTEmpty});
    // The filter's switches on a line of their own: beside the rest they do
    // not all fit a 1600 px window.
    auto *filterBar = new QToolBar;
    filterBar->setObjectName(QStringLiteral("ActionToolBarWorkTimeFilter"));
    filterBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    filterBar->addWidget(new QLabel(QStringLiteral("Фильтр по: ")));
    filterBar->addActions({ActionFilterWTGroup, ActionFilterWTFirm, ActionFilterWTDepartment, ActionFilterWTPost,
                           ActionFilterWTGraph});

    PageControlWorkTime = new QTabWidget;
    PageControlWorkTime->setObjectName(QStringLiteral("PageControlWorkTime"));
    const auto grid = [&wt](const char *name, TClientDataSet *table) {
        return new TWorkTimeGrid(QString::fromLatin1(name), table, wt);
    };
    DBGridWTReport = grid("DBGridWTReport", wt.TableWTReport);
    // This grid and the five after it share TableWTRDays, and with it one filter and one current
    // row. A change of page must therefore filter the table again for the page now open, which
    // TreeViewWorkTimeClick does on each currentChanged.
    DBGridWTReportDays = grid("DBGridWTReportDays", wt.TableWTRDays);
    DBGridWTReportProguls = grid("DBGridWTReportProguls", wt.TableWTRDays);
    DBGridWTReportTFromProguls = grid("DBGridWTReportTFromProguls", wt.TableWTRDays);
    DBGridWTReportLAProguls = grid("DBGridWTReportLAProguls", wt.TableWTRDays);
    DBGridWTReportOpozds = grid("DBGridWTReportOpozds", wt.TableWTRDays);
    DBGridWTReportRanoUshs = grid("DBGridWTReportRanoUshs", wt.TableWTRDays);
    DBGridWTRWorkTime = grid("DBGridWTRWorkTime", wt.TableWTRWorkTime);
    DBGridWTRFILO = grid("DBGridWTRFILO", wt.TableWTRFILO);
    DBGridWTRDeclines = grid("DBGridWTRDeclines", wt.TableWTRDeclines);
    DBGridWTReport->setToolTip(ObjectActionCaption(QStringLiteral("ActionWorkTimeReport")));
    DBGridWTRWorkTime->setToolTip(ObjectActionCaption(QStringLiteral("ActionWorkTimeReportInOut")));
    // The column dialog changed the visible columns: the empty-rows filter follows them.
    for (TWorkTimeGrid *report : {DBGridWTReport, DBGridWTReportDays, DBGridWTReportProguls, DBGridWTReportTFromProguls,
                                  DBGridWTReportLAProguls, DBGridWTReportOpozds, DBGridWTReportRanoUshs,
                                  DBGridWTRWorkTime, DBGridWTRFILO, DBGridWTRDeclines})
        report->onLayoutChanged = [this](TDBGridEh &) { TreeViewWorkTimeClick(); };
    DBGridWTRWorkTime->ShowOnly({"LTabN", "CFIO", "LGroup", "LFirm", "LDepartment", "LPost", "LWGraph", "CDateTimeIn",
                                 "CDateTimeOut", "WorkTime"});
    // The pages below differ only in the columns they show. FilterColumns passes this visibility
    // on to the not-empty filter, so changing a list here can also change which rows its page
    // keeps.
    DBGridWTReportProguls->ShowOnly(dayColumns({"LAbsentT", "LAbsentC", "LAbsentTFrom", "LAbsentTLA"}));
    DBGridWTReportTFromProguls->ShowOnly(dayColumns({"LAbsentTFrom", "LAbsentCFrom"}));
    DBGridWTReportLAProguls->ShowOnly(dayColumns({"LAbsentTLA", "LAbsentCLA"}));
    DBGridWTReportOpozds->ShowOnly(dayColumns({"LInT", "LInC", "LInTFrom", "LInTDinTo", "LInTFromIn", "LInTFromOut"}));
    DBGridWTReportRanoUshs->ShowOnly(
        dayColumns({"EOutT", "EOutC", "EOutTTo", "EOutTDinFrom", "EOutTToIn", "EOutTToOut"}));

    reportPage(TabSheetWorkTimeReport, "TabSheetWorkTimeReport", "Общий", boxOf(nullptr, DBGridWTReport));
    reportPage(TabSheetWorkTimeReportDays, "TabSheetWorkTimeReportDays", "Подробный", boxOf(nullptr, DBGridWTReportDays));
    PageControlProguls = new QTabWidget;
    PageControlProguls->setObjectName(QStringLiteral("PageControlProguls"));
    // The tab pages are the grids themselves, without a box around them. ActiveReportGrid casts
    // the current page straight to TWorkTimeGrid, so wrapping one of them would make that cast
    // wrong.
    TabSheetAllProguls = DBGridWTReportProguls;
    TabSheetTFromProguls = DBGridWTReportTFromProguls;
    TabSheetLAProguls = DBGridWTReportLAProguls;
    PageControlProguls->addTab(TabSheetAllProguls, QStringLiteral("Все"));
    PageControlProguls->addTab(TabSheetTFromProguls, QStringLiteral("Не вышедшие"));
    PageControlProguls->addTab(TabSheetLAProguls, QStringLiteral("Длительно отсутствовавшие"));
    // Connected after the tabs were added, because adding the first tab to an empty tab widget
    // already emits currentChanged.
    connect(PageControlProguls, &QTabWidget::currentChanged, this, [this] { TreeViewWorkTimeClick(); });
    reportPage(TabSheetWorkTimeReportProguls, "TabSheetWorkTimeReportProguls", "Прогульщики",
               boxOf(nullptr, PageControlProguls));
    reportPage(TabSheetWorkTimeReportOpozds, "TabSheetWorkTimeReportOpozds", "Опоздавшие",
               boxOf(nullptr, DBGridWTReportOpozds));
    reportPage(TabSheetWorkTimeReportRanoUshs, "TabSheetWorkTimeReportRanoUshs", "Рано ушедшие",
               boxOf(nullptr, DBGridWTReportRanoUshs));
    reportPage(TabSheetWTReport, "TabSheetWTReport", "Рабочее время", boxOf(nullptr, DBGridWTRWorkTime));
    reportPage(TabSheetWorkTimeFILO, "TabSheetWorkTimeFILO", "ПП - ПУ", boxOf(nullptr, DBGridWTRFILO));
    ComboBoxPDeclines = new QComboBox;
    ComboBoxPDeclines->setObjectName(QStringLiteral("ComboBoxPDeclines"));
    // The positions of these two items matter: declineChoice passes the index on, GridTitle tests
    // for 1 and for more than 1, and finishReport appends the decline types behind them.
    // resetDeclineChoice must restore the same two in the same order.
    ComboBoxPDeclines->addItems({QStringLiteral("Все"), QStringLiteral("По человеку")});
    // The activated signal comes only from the operator's choice, so clearing and refilling the
    // box around a report run causes no filtering.
    connect(ComboBoxPDeclines, &QComboBox::activated, this, [this] { TreeViewWorkTimeClick(ComboBoxPDeclines); });
    auto *choice = new QWidget;
    auto *choiceRow = new QHBoxLayout(choice);
    choiceRow->setContentsMargins(2, 2, 2, 2);
    choiceRow->addWidget(new QLabel(QStringLiteral("Отклонения:")));
    choiceRow->addWidget(ComboBoxPDeclines);
    choiceRow->addStretch();
    reportPage(TabSheetWorkTimeDeclines, "TabSheetWorkTimeDeclines", "Отклонения", boxOf(choice, DBGridWTRDeclines));
    reportPage(TabSheetWorkGraphics, "TabSheetWorkGraphics", "Рабочие графики", createGraphsPage());
    reportPage(TabSheetWGDecNames, "TabSheetWGDecNames", "Типы отклонений", createDecNamesPage());
    reportPage(TabSheetWGDeclines, "TabSheetWGDeclines", "Отклонения", createDeclinesPage());
    TabSheetWTParams = new TWorkTimeParamsPage(m_params);
    PageControlWorkTime->addTab(TabSheetWTParams, QStringLiteral("Параметры расчета"));
    // Applied values count from the next computation; the shown person's is one.
    TabSheetWTParams->applied = [this] {
        // The accounting gets the new values at once, but nothing is computed here. The -1 only
        // makes the next DBEditWTCardIDChange pass its "nothing changed" test even for the same
        // person and period.
        m_accounting->SetParams(m_params);
        m_computedPerson = -1;
    };
    connect(PageControlWorkTime, &QTabWidget::currentChanged, this, [this] { TreeViewWorkTimeClick(PageControlWorkTime); });
    return boxOf(boxOf(toolBar, filterBar), PageControlWorkTime);
}

// ---- switching the page groups ----

bool TWorkTimePages::pageEnabled(QWidget *page) const
{
    // A page without the property counts as enabled, since a missing property reads as false;
    // setPageRights writes it for the pages that depend on rights.
    return !page->property("rightOff").toBool();
}

void TWorkTimePages::setTabShown(QTabWidget *tabs, QWidget *page, bool shown)
{
    // The tab is hidden, not removed, so it keeps its index and returns to the same place.
    tabs->setTabVisible(tabs->indexOf(page), shown);
}

bool TWorkTimePages::tabShown(QTabWidget *tabs, QWidget *page) const
{
    return tabs->isTabVisible(tabs->indexOf(page));
}

// Opens one of the three page groups and hides the pages of the others. The checks act like radio
// buttons kept by hand: "was" holds the state before the click, and the handler writes both the
// check and the property.
void TWorkTimePages::ActionWTReportsExecute(QAction *sender)
{
    // The check the action had before this trigger toggled it.
    const bool wasChecked = sender->property("was").toBool();
    // Pressing the group that is already open would uncheck it. With reports open, the click turns
    // its check off, "was" is still true, and all three checks are put back with nothing else
    // changed. The same happens when the pending edits could not be posted.
    if (!PostAllTables() || wasChecked) {
        for (QAction *a : {ActionWTReports, ActionWTDeclines, ActionWTGraphics})
            a->setChecked(a->property("was").toBool());
        return;
    }
    BeginWait();
    // Runs after success and after an exception alike, so that EndWait matches BeginWait. The
    // other report pages take their visibility from the general report page, which the body has
    // switched by then.
    const auto finish = [this] {
        const bool reports = tabShown(PageControlWorkTime, TabSheetWorkTimeReport);
        for (QWidget *page : {TabSheetWorkTimeReportDays, TabSheetWorkTimeReportOpozds, TabSheetWorkTimeReportRanoUshs,
                              TabSheetWorkTimeReportProguls, TabSheetWTReport, TabSheetWorkTimeFILO,
                              TabSheetWorkTimeDeclines})
            setTabShown(PageControlWorkTime, page, pageEnabled(page) && reports);
        TreeViewWorkTimeClick();
        EndWait();
    };
    try {
        for (QAction *a : {ActionWTReports, ActionWTDeclines, ActionWTGraphics}) {
            a->setChecked(a == sender);
            a->setProperty("was", a == sender);
        }
        // A group can be checked while its action is disabled for lack of rights; both conditions
        // are needed before its pages are shown.
        const bool declines = ActionWTDeclines->isChecked() && ActionWTDeclines->isEnabled();
        setTabShown(PageControlWorkTime, TabSheetWorkTimeReport, ActionWTReports->isChecked());
        setTabShown(PageControlWorkTime, TabSheetWorkGraphics,
                    ActionWTGraphics->isChecked() && ActionWTGraphics->isEnabled());
        setTabShown(PageControlWorkTime, TabSheetWGDecNames, declines && pageEnabled(TabSheetWGDecNames));
        // The two decline lists have separate rights. Their common page is shown when at least one
        // of them is allowed, and if neither is, the page of decline types opens instead.
        const bool single = declines && pageEnabled(TabSheetWCardDeclines);
        const bool group = declines && pageEnabled(TabSheetWGroupDeclines);
        setTabShown(PageControlDeclines, TabSheetWCardDeclines, single);
        setTabShown(PageControlDeclines, TabSheetWGroupDeclines, group);
        setTabShown(PageControlWorkTime, TabSheetWGDeclines, single || group);
        if (ActionWTReports->isChecked())
            PageControlWorkTime->setCurrentWidget(TabSheetWorkTimeReport);
        else if (ActionWTDeclines->isChecked())
            PageControlWorkTime->setCurrentWidget(single || group ? TabSheetWGDeclines : TabSheetWGDecNames);
        else {
            PageControlWorkTime->setCurrentWidget(TabSheetWorkGraphics);
            fillDaysGrid();
        }
        // With exactly one list allowed, that one is opened. With both allowed, the list opened
        // last stays in front.
        if (single != group)
            PageControlDeclines->setCurrentWidget(single ? TabSheetWCardDeclines : TabSheetWGroupDeclines);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- filtering the report grids ----

TWorkTimeGrid *TWorkTimePages::ActiveReportGrid() const
{
    QWidget *page = PageControlWorkTime->currentWidget();
    if (page == TabSheetWorkTimeReportProguls) {
        QWidget *sub = PageControlProguls->currentWidget();
        return sub == TabSheetAllProguls || sub == TabSheetTFromProguls || sub == TabSheetLAProguls
                   ? static_cast<TWorkTimeGrid *>(sub)
                   : nullptr;
    }
    const std::pair<QWidget *, TWorkTimeGrid *> grids[] = {
        {TabSheetWorkTimeReport, DBGridWTReport},          {TabSheetWorkTimeReportDays, DBGridWTReportDays},
        {TabSheetWorkTimeReportOpozds, DBGridWTReportOpozds}, {TabSheetWorkTimeReportRanoUshs, DBGridWTReportRanoUshs},
        {TabSheetWTReport, DBGridWTRWorkTime},             {TabSheetWorkTimeFILO, DBGridWTRFILO},
        {TabSheetWorkTimeDeclines, DBGridWTRDeclines}};
    for (const auto &[tab, grid] : grids)
        if (tab == page)
            return grid;
    return nullptr;
}

// Places a report column under a group node in the column dialog's tree. True means the question
// was answered and NewNode is the node made for the column; false leaves the question untouched
// for other grids, a missing field or a field without a group.
bool TWorkTimePages::TreeColsQuestion(TTreeCols &question) const
{
    const TDBGridEh *grouped[] = {DBGridWTReport,         DBGridWTReportDays,   DBGridWTReportProguls,
                                  DBGridWTReportTFromProguls, DBGridWTReportLAProguls, DBGridWTReportOpozds,
                                  DBGridWTReportRanoUshs};
    if (!question.Field || std::find(std::begin(grouped), std::end(grouped), question.DBGrid) == std::end(grouped))
        return false;
    const std::optional<WTColumnGroup> group = WorkTimeColumnGroup(question.Field->fieldName());
    if (!group)
        return false;
    // A group is recognised by its image alone, so two groups with the same image would share a
    // node. The first column of a group creates the node and later columns find it here.
    QTreeWidgetItem *groupNode = nullptr;
    for (QTreeWidgetItemIterator it(question.TreeView); *it && !groupNode; ++it)
        if (GetNodeImage(*it) == group->image)
            groupNode = *it;
    if (!groupNode) {
        // On entry NewNode is the wanted parent, if there is one; otherwise the group goes under
        // the tree's first top node. After this it is overwritten with the column's own node.
        QTreeWidgetItem *parent = question.NewNode ? question.NewNode : question.TreeView->topLevelItem(0);
        groupNode = AddTreeNode(question.TreeView, parent, group->caption, {}, nullptr, 0, 0, group->image);
    }
    question.NewNode = new QTreeWidgetItem(groupNode);
    return true;
}

// Gives a grid's printed title: the report's name followed by the period of the last completed
// run, which ActionReportExecute keeps in StrWTRCaption. For other controls it returns false and
// leaves the title alone.
bool TWorkTimePages::GridTitle(TTitle &title) const
{
    const auto report = [](const char *action) { return ObjectActionCaption(QString::fromLatin1(action)); };
    QString text;
    if (title.Control == DBGridWTReport || title.Control == DBGridWTRWorkTime)
        text = title.Title;
    else if (title.Control == DBGridWTReportDays)
        text = report("ActionWorkTimeReportDays");
    else if (title.Control == DBGridWTReportProguls)
        text = report("ActionWorkTimeReportProgul");
    else if (title.Control == DBGridWTReportTFromProguls)
        text = report("ActionWorkTimeReportProgul") + QStringLiteral(" (не вышедшим на работу)");
    else if (title.Control == DBGridWTReportLAProguls)
        text = report("ActionWorkTimeReportProgul") + QStringLiteral(" (длительно отсутствовавшим)");
    else if (title.Control == DBGridWTReportOpozds)
        text = report("ActionWorkTimeReportOpozd");
    else if (title.Control == DBGridWTReportRanoUshs)
        text = report("ActionWorkTimeReportRanoUsh");
    else if (title.Control == DBGridWTRFILO)
        text = report("ActionWorkTimeFILO");
    else if (title.Control == DBGridWTRDeclines) {
        text = report("ActionWorkTimeDeclines");
        const TClientDataSet *declines = m_wtTables->TableWTRDeclines;
        // Item 1 names the person of the table's current row, and only if there is a row to read.
        // Items from 2 on are decline types, named by the text of the box.
        if (ComboBoxPDeclines->currentIndex() == 1 && HasRecords(declines))
            text += QStringLiteral(" (для %1)").arg(declines->fieldByName(QStringLiteral("CFIO"))->displayText());
        else if (ComboBoxPDeclines->currentIndex() > 1)
            text += QStringLiteral(" (%1)").arg(ComboBoxPDeclines->currentText());
    } else
        return false;
    title.Title = text + QLatin1Char(' ') + StrWTRCaption;
    return true;
}

// Combines the host's group and firm filters with the parts collected from the tree. Each node is
// matched to a kind by its data source, and a kind whose switch is off adds nothing. Host
// callbacks that are not set count as empty filters.
QString TWorkTimePages::treeFilter() const
{
    const QString base = AddListItem(m_host.groupFilter ? m_host.groupFilter() : QString(),
                                     m_host.firmFilter ? m_host.firmFilter() : QString(), QStringLiteral("and"), false);
    WTTreeFilterParts parts;
    const struct
    {
        DataSet *source;
        QAction *action;
        QStringList *list;
        const char *f, *g;
    } kinds[] = {{m_t.TableCardGroups, ActionFilterWTGroup, &parts.groups, "PGROUP", ""},
                 {m_t.TableFirms, ActionFilterWTFirm, &parts.firms, "PFIRM", "PDEPARTMENT"},
                 {m_t.TableDeparts, ActionFilterWTDepartment, &parts.departments, "PFIRM", "PDEPARTMENT"},
                 {m_t.TablePosts, ActionFilterWTPost, &parts.posts, "PPOST", ""},
                 {m_t.TableWorkGraphics, ActionFilterWTGraph, &parts.graphs, "PWGRAPH", ""}};
    for (QTreeWidgetItemIterator it(TreeViewWorkTimeCards); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        // Nodes without a positive object number stand for no record, so they give no condition.
        if (data.PObject <= 0)
            continue;
        for (const auto &kind : kinds)
            if (data.DataSource == kind.source && kind.action->isChecked())
                AddTreeFilterPart(*kind.list, GetTreeNodeFilter(*it, QString::fromLatin1(kind.f), QString::fromLatin1(kind.g)));
    }
    return WorkTimeTreeFilter(base, parts);
}

// Adds what the page itself demands. The absence, lateness and early-leaving pages drop empty rows
// whatever the switch says; other pages do so only with ActionFilterWTEmpty checked. The declines
// page uses its combo box instead.
QString TWorkTimePages::extraFilter(TWorkTimeGrid *grid, QObject *sender) const
{
    if (grid == DBGridWTRDeclines)
        return DeclinesPageFilter(m_wtTables->declineChoice());
    QWidget *page = PageControlWorkTime->currentWidget();
    if (ActionFilterWTEmpty->isChecked() || page == TabSheetWorkTimeReportProguls || page == TabSheetWorkTimeReportOpozds
        || page == TabSheetWorkTimeReportRanoUshs)
        return GetNotEmptyFilter(grid->FilterColumns(), sender == ActionFilterWTEmpty);
    return {};
}

// Common entry for whatever can change the visible rows: filter switches, page changes, column
// layout, the decline choice and the end of a run. It does nothing before Start has finished or
// while the host reports the pages as not shown.
void TWorkTimePages::TreeViewWorkTimeClick(QObject *sender)
{
    if (!m_started || !m_host.shown || !m_host.shown())
        return;
    if (PageControlWorkTime->currentWidget() == TabSheetWGDecNames) {
        ActionToolBarWDecNamesResize();
        return;
    }
    TWorkTimeGrid *grid = ActiveReportGrid();
    if (!grid)
        return;
    const QString filter = WorkTimeGridFilter(treeFilter(), extraFilter(grid, sender));
    // An unchanged filter is not applied again, which saves a pass over the table. The declines
    // table is the exception and is filtered anew each time.
    if (grid->table()->filter() != filter || grid == DBGridWTRDeclines)
        applyFilter(grid, filter);
    keepSamePerson(grid);
}

// Sets the filter while trying to keep the operator's row. Position and bookmark are taken before
// the filter changes, since afterwards the row may no longer be in the table.
void TWorkTimePages::applyFilter(TWorkTimeGrid *grid, const QString &filter)
{
    TClientDataSet *table = grid->table();
    const QString previous = table->filter();
    const Bookmark kept = table->bookmark();
    const bool atStart = table->bof(), atEnd = table->eof();
    BeginWait();
    if (!filter.isEmpty())
        SetStatusText(m_host.statusBar, GetStrW(textSettingFilter));
    try {
        table->setFilter(filter);
        // An empty filter switches filtering off, except for the declines table, which stays
        // filtered even without a filter text.
        table->setFiltered(!filter.isEmpty() || table == m_wtTables->TableWTRDeclines);
    } catch (const EFilterSyntax &) {
        table->setFilter(previous); // a refused filter leaves the table as it was
    }
    if (atStart)
        table->first();
    else if (atEnd)
        table->last();
    // The kept row takes precedence over the first or last row chosen above; that choice remains
    // only when there was no position to keep. If the row cannot be reached any more, the first
    // remaining one becomes current.
    if (kept.position >= 0 && table->recordCount() > 0) {
        try {
            table->gotoBookmark(kept);
        } catch (...) {
            table->first(); // the kept row is filtered out
        }
    }
    if (m_tools)
        m_tools->EnableTableButtons();
    grid->FollowTable();
    SetStatusText(m_host.statusBar, QString());
    EndWait();
}

// Person 0 means that nobody is chosen. In that case, as with a closed or empty table, the current
// row is left where it is.
void TWorkTimePages::locatePerson(TClientDataSet *table, int person)
{
    if (table->isActive() && table->recordCount() > 0 && person > 0)
        table->locate(QStringLiteral("PCard"), person);
}

// Carries the person from one report table to another when the page changes. The general report
// follows the day table, while the day pages and the remaining grids follow the general report. So
// moving from the general to the detailed page and back stays on one person. A source without rows
// gives 0, which locatePerson ignores.
void TWorkTimePages::keepSamePerson(TWorkTimeGrid *grid)
{
    const TWorkTimeTables &wt = *m_wtTables;
    const auto current = [](TClientDataSet *t) {
        return t->isActive() && t->recordCount() > 0 ? t->fieldByName(QStringLiteral("PCard"))->asInteger() : 0;
    };
    if (grid == DBGridWTReport)
        locatePerson(wt.TableWTReport, current(wt.TableWTRDays));
    else if (grid == DBGridWTRWorkTime || grid == DBGridWTRDeclines || grid == DBGridWTRFILO)
        locatePerson(grid->table(), current(wt.TableWTReport));
    else
        locatePerson(wt.TableWTRDays, current(wt.TableWTReport));
    grid->FollowTable();
}

void TWorkTimePages::ActionFilterWTEmptyExecute()
{
    TreeViewWorkTimeClick();
}

void TWorkTimePages::ActionPrintWTExecute()
{
    TWorkTimeGrid *grid = ActiveReportGrid();
    if (!grid)
        return;
    grid->setFocus();
    if (m_tools)
        m_tools->ActionTablePrint->trigger();
}

// ---- the time sheet and the report run ----

void TWorkTimePages::ActionPrintTabelExecute()
{
    // The sheet makes the accounting select other persons' times. Calculated fields of the graph
    // table are switched off meanwhile and come back in finish, which also runs after an
    // exception.
    BusyWait = true;
    BeginWait();
    TClientDataSet *graph = m_wtTables->TableWTGraph;
    graph->setAutoCalcFields(false);
    const auto finish = [this, graph] {
        BusyWait = false;
        if (!IsTerminating()) {
            graph->setAutoCalcFields(true);
            // The sheet ran selections for other persons: the shown one is computed again.
            m_computedPerson = -1;
            DBEditWTCardIDChange(true);
        }
        EndWait();
    };
    try {
        if (!ActionWTReports->isChecked())
            ActionWTReports->trigger();
        PageControlWorkTime->setCurrentWidget(TabSheetWorkTimeReport);
        // Filters first and reads second: the next line hands the table's filter text to the
        // accounting, so it has to be up to date. The sender makes extraFilter pass true to
        // GetNotEmptyFilter whenever that filter is used.
        TreeViewWorkTimeClick(ActionFilterWTEmpty);
        m_accounting->setWTReportFilter(m_wtTables->TableWTReport->filter());
        // Only a plain pointer is passed on; m_accounting keeps the ownership, and the destructor
        // withdraws the pointer.
        TFRT::SetWorkTimeAccounting(m_accounting.get());
        TFRT *tools = TFRT::Instance();
        // A message appears only if the preview did not open and there are no reports at all; a
        // preview that fails with reports present ends silently here.
        if (!tools->PreviewWorkTab(MakePath(AppRegKey, QStringLiteral("FormRepWorkTab"), QString(), true, CurrentUserID),
                                   ActionPrintTabel->toolTip(), 0)
            && !tools->hasReports())
            ShowMessageDlg(tools->reportProblem(), QMessageBox::Warning, QMessageBox::Ok);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// The report over the persons of the card list (or the current person) for
// the period of the edits.
void TWorkTimePages::ActionReportExecute(QAction *sender)
{
    // The mode outlives the call. ActionRepRefresh matches none of the branches, so a
    // recalculation covers the same kind of choice as the run before it: after a run for the
    // current person, only the person current now is computed.
    if (sender == ActionReportCur)
        m_reportMode = ReportCurrent;
    else if (sender == ActionReportGroup)
        m_reportMode = ReportChosen;
    else if (sender != ActionRepRefresh)
        m_reportMode = ReportList;
    if (!HasRecords(m_t.TableCards))
        return;
    // The run processes events, so the focused widget could be deleted meanwhile. The QPointer
    // then turns null, and finishReport skips giving the focus back.
    QPointer<QWidget> focus = QApplication::focusWidget();
    BusyWait = true;
    BeginWait(true);
    bool done = false;
    QStringList warnings;
    try {
        // Reads the period from the edits before it is used below. If the operator refuses a very
        // long period, the former one is restored, and the report is run for that.
        DBEditWTCardIDChange(true);
        // The old results go before the run starts, so a run that is stopped or fails cannot leave
        // them beside the new period.
        emptyReport();
        done = m_accounting->RunReport(GetDateOfDay(curDFrom), GetDateOfDay(curDTo), reportPersons(), runProgress(),
                                       &warnings);
    } catch (...) {
        finishReport(false, focus);
        throw;
    }
    finishReport(done, focus);
    // Must follow finishReport, which clears the status bar and would wipe the warnings.
    if (!warnings.isEmpty())
        SetStatusText(m_host.statusBar, warnings.join(QStringLiteral("; ")));
    if (!done)
        return;
    StrWTRCaption = AddListItem(QStringLiteral("с ") + curStrDFrom, curStrDTo, QStringLiteral(" по "), false).trimmed();
    // emptyReport switched these off before the run; they come back only here, after a run that
    // completed.
    for (QAction *action : {ActionRepRefresh, ActionPrintWT, ActionPrintTabel})
        action->setEnabled(true);
    // A recalculation ends without a message, which also lets RefreshAll run it without a dialog.
    if (sender != ActionRepRefresh)
        ShowMessageDlg(QStringLiteral("Формирование УРВ успешно завершено."), QMessageBox::Information, QMessageBox::Ok);
}

// Reads the declines again, computes the shown person anew and repeats the report. The refresh
// action is enabled only once a report has completed, so its state tells whether there is one to
// repeat.
void TWorkTimePages::RefreshAll()
{
    for (TFTable *declines : {m_t.TableWGDeclines, m_t.TableWGroupDeclines})
        RefreshDataSet(declines);
    m_computedPerson = -1;
    DBEditWTCardIDChange(true);
    if (ActionRepRefresh->isEnabled())
        ActionReportExecute(ActionRepRefresh);
}

std::vector<int> TWorkTimePages::reportPersons() const
{
    if (m_reportMode == ReportCurrent)
        return {currentPerson()};
    // The chosen persons have no selection of their own: the list is taken.
    std::vector<int> persons;
    // Takes the IDs of the whole card list in its current order.
    ForEachRecord(m_t.TableCards, [&persons](DataSet &d) { persons.push_back(d.fieldByName(QStringLiteral("ID"))->asInteger()); });
    return persons;
}

// Each person is named in the status bar; Esc during the wait clears
// BusyWait and the operator then confirms the stop.
WTRunProgress TWorkTimePages::runProgress()
{
    WTRunProgress progress;
    // Called by the accounting with a person about to be processed; true stops the run. Processing
    // events here lets the status text be painted and the Esc key arrive. While BusyWait is still
    // set the run goes on without a question.
    progress.stopBefore = [this](const WTPerson &person) {
        SetStatusText(m_host.statusBar, QStringLiteral("Обрабатывается %1...")
                                            .arg(FormatPersonName(person.Name1, person.Name2, person.Name3, true)));
        QCoreApplication::processEvents();
        if (IsTerminating())
            return true;
        if (BusyWait)
            return false;
        // The wait is lifted while the question is open and set again afterwards. Answering "go
        // on" also sets BusyWait back to true, so that a later Esc can be noticed; on a stop it
        // stays false.
        EndWait(true);
        const bool stop = AskStopOperation();
        BeginWait(true);
        BusyWait = !stop;
        return stop;
    };
    progress.summing = [this] {
        // The message about totals is shown only if firm or department totals were asked for in
        // the parameters.
        if (m_params.FirmSummary || m_params.DepSummary)
            SetStatusText(m_host.statusBar, QStringLiteral("Идет подсчет итогов отчета..."));
    };
    return progress;
}

// The report tables and the decline choice are emptied, and the refresh and
// print actions wait for a run that completes.
void TWorkTimePages::emptyReport()
{
    m_wtTables->EmptyReport();
    // The decline types in the box belong to the previous report, so they leave together with its
    // rows.
    resetDeclineChoice();
    for (QAction *action : {ActionRepRefresh, ActionPrintWT, ActionPrintTabel})
        action->setEnabled(false);
}

void TWorkTimePages::resetDeclineChoice()
{
    ComboBoxPDeclines->clear();
    ComboBoxPDeclines->addItems({QStringLiteral("Все"), QStringLiteral("По человеку")});
}

// Always after a run: the tables show what the run left, the shown person
// is computed again, the focus comes back and the report pages open.
void TWorkTimePages::finishReport(bool done, QWidget *focus)
{
    BusyWait = false;
    SetStatusText(m_host.statusBar, QString());
    // While the program is closing only the wait is ended; tables and pages are left alone.
    if (IsTerminating()) {
        EndWait(true);
        return;
    }
    if (done) {
        m_wtTables->FillReport(m_accounting->report().tables());
        // Each type's id goes into the item data, where declineChoice reads it as typeId. The
        // first type gets index 2, behind the two fixed items.
        for (const auto &[id, name] : m_accounting->report().declineTypes())
            ComboBoxPDeclines->addItem(name, id);
    } else {
        emptyReport();
    }
    // From here on the wait ends on each way out, including an exception in the filtering or in
    // the computation below.
    const auto finish = qScopeGuard([this] { EndWait(true); });
    TreeViewWorkTimeClick();
    m_computedPerson = -1;
    DBEditWTCardIDChange(true);
    // Rewinds the tables last, because the filtering and person tracking above may have moved
    // their current rows.
    for (TClientDataSet *table : m_wtTables->reportTables())
        table->first();
    if (focus)
        focus->setFocus();
    // Triggered only when another group is open: a trigger on the open group would just have its
    // check put back.
    if (!ActionWTReports->isChecked())
        ActionWTReports->trigger();
}

// ---- the period and the shown person ----

bool TWorkTimePages::live() const
{
    return m_dm.Database.isConnected() && !IsTerminating();
}

int TWorkTimePages::currentPerson() const
{
    // An empty card list gives 0, which callers read as "no person".
    return HasRecords(m_t.TableCards) ? m_t.TableCards->fieldByName(QStringLiteral("ID"))->asInteger() : 0;
}

void TWorkTimePages::MaskEditDKeyPress()
{
    // A valid date is written back in full form. Text that is no date is left as it is here, and
    // DBEditWTCardIDChange then replaces it with the date last computed.
    for (QLineEdit *edit : {MaskEditDFrom, MaskEditDTo}) {
        const QString text = GetMaskDate(edit->text());
        const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!text.isEmpty() && date.isValid())
            edit->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
    }
    DBEditWTCardIDChange(true);
}

// Computes the times of the current person for the period and refreshes the left side. With
// fromEdits the period is first read from the two edits; without it the period already held is
// kept, so text being typed is not taken. m_hintDFrom and m_hintDTo hold the period last computed
// and serve both as fallback and for comparison.
void TWorkTimePages::DBEditWTCardIDChange(bool fromEdits)
{
    if (!m_started || !live() || !m_host.shown || !m_host.shown())
        return;
    const int person = currentPerson();
    if (fromEdits) {
        // On success it sets text and day number together. Without a valid date the edit and the
        // text return to the hint, and the day number keeps its former value.
        const auto take = [](QLineEdit *edit, const QString &hint, QString &text, int &day) {
            text = GetMaskDate(edit->text());
            const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
            if (date.isValid()) {
                day = GetDayNumber(date);
                return;
            }
            edit->setText(hint); // no date: the text of the period last computed comes back
            text = hint;
        };
        take(MaskEditDFrom, m_hintDFrom, curStrDFrom, curDFrom);
        take(MaskEditDTo, m_hintDTo, curStrDTo, curDTo);
        // The question comes only for a changed period, so moving through persons does not repeat
        // it. A difference of 365 days, which is 366 days counting both ends, still passes; a
        // difference of 366 asks.
        if (curDTo - curDFrom > 365 && (curStrDFrom != m_hintDFrom || curStrDTo != m_hintDTo)) {
            const QString question = QStringLiteral("Указан слишком большой период!\nОбработка его может занять "
                                                    "длительное время.\n\nПродолжить ?");
            // If askLongPeriod is set, it answers in place of the message dialog.
            const bool yes = askLongPeriod ? askLongPeriod(question)
                                           : ShowMessageDlg(question, QMessageBox::Question,
                                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
            if (!yes) {
                // Edits, texts and day numbers go back together. They must agree, because the test
                // below compares the texts while the computation uses the numbers.
                MaskEditDFrom->setText(m_hintDFrom);
                MaskEditDTo->setText(m_hintDTo);
                curStrDFrom = m_hintDFrom;
                curStrDTo = m_hintDTo;
                curDFrom = GetDayNumber(QDate::fromString(m_hintDFrom, QStringLiteral("dd.MM.yyyy")));
                curDTo = GetDayNumber(QDate::fromString(m_hintDTo, QStringLiteral("dd.MM.yyyy")));
            }
        }
        // Done before the early return below, so the report moves to the person even when nothing
        // has to be computed. On a page without a report grid the day table is moved instead.
        if (TWorkTimeGrid *grid = ActiveReportGrid())
            locatePerson(grid->table(), person);
        else
            locatePerson(m_wtTables->TableWTRDays, person);
        // The tree is left alone while a new card is being inserted, and while the operator is
        // working in the tree and would lose the selection there.
        if (!IsInserting(m_t.TableCards) && !TreeViewWorkTimeCards->hasFocus())
            followPersonInTree();
    }
    // Stops here if person and period are those last computed. Code that makes the result stale
    // sets m_computedPerson to -1 to get past this line.
    if (person == m_computedPerson && curStrDFrom == m_hintDFrom && curStrDTo == m_hintDTo)
        return;
    BeginWait();
    SetStatusText(m_host.statusBar, GetStrW(textSettingFilter));
    const auto finish = [this] {
        SetStatusText(m_host.statusBar, QString());
        EndWait();
    };
    try {
        m_hintDFrom = curStrDFrom;
        m_hintDTo = curStrDTo;
        m_computedPerson = person;
        const int graph = person ? m_t.TableCards->fieldByName(QStringLiteral("PWGRAPH"))->asInteger() : 0;
        if (person)
            m_accounting->SelectWorkTime(person, graph, GetDateOfDay(curDFrom), GetDateOfDay(curDTo), false);
        // Without a person an empty selection is filled in, so the grids do not keep the rows of
        // the person shown before.
        m_wtTables->FillSelection(person ? m_accounting->selection() : WorkTimeSelection{});
        drawCalendar();
        applyYearlyDeclines();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TWorkTimePages::followPersonInTree()
{
    if (HasRecords(m_t.TableCards) && m_host.selectPersonNodes)
        m_host.selectPersonNodes(TreeViewWorkTimeCards);
}

// One month panel per month of the selection, each day in its plan's colour.
void TWorkTimePages::drawCalendar()
{
    QWidget *months = ScrollBoxGraph->widget();
    QFrame *panel = nullptr;
    int used = 0;
    for (const WTGraphRow &row : m_accounting->selection().graph) {
        const QDate day = GetDateOfDay(row.D);
        const QDate month(day.year(), day.month(), 1);
        if (!panel || TFormCalendar::FirstDay(panel) != month) {
            // Existing panels are used again, and new ones are made only when they run out. Going
            // from one month to three creates two; going back to one deletes two after the loop.
            if (used == m_monthPanels.size()) {
                m_monthPanels << Calendar->CreateCalendar(months);
                months->layout()->addWidget(m_monthPanels.last());
            }
            panel = m_monthPanels[used++];
            Calendar->InitCalendar(panel, month, false);
        }
        const WTCalendarMark mark = CalendarDayMark(row);
        // A mark without a colour passes an invalid QColor, so 0 is not converted into a real
        // colour.
        Calendar->InitDay(panel, day, mark.color ? StoredColor(mark.color) : QColor(), mark.info, mark.hint);
    }
    while (m_monthPanels.size() > used)
        delete m_monthPanels.takeLast();
    // New panels are created hidden under a parent that may already be visible, so they must be
    // shown explicitly. The const view keeps the loop from detaching the list.
    for (QFrame *shown : std::as_const(m_monthPanels))
        shown->show();
}

// The declines lists leave out the yearly declines that fall outside the
// shown period by day and month.
void TWorkTimePages::applyYearlyDeclines()
{
    QStringList hidden;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT PCARD, DTO, DFROM, DTYPE, PWGRAPH FROM WGDECS WHERE PAR5<>0"), {},
              [&](FBStatement &s) {
                  // The query returns DTO before DFROM, while YearlyDeclineShown takes the start
                  // first; hence column 2 comes before column 1. The five values together identify
                  // a decline to hide.
                  if (!YearlyDeclineShown(s.asInt(2), s.asInt(1), curDFrom, curDTo))
                      hidden << QStringLiteral("(PCARD=%1 and DTO=%2 and DFROM=%3 and DTYPE=%4 and PWGRAPH=%5)")
                                    .arg(s.asInt(0))
                                    .arg(s.asInt(1))
                                    .arg(s.asInt(2))
                                    .arg(s.asInt(3))
                                    .arg(s.asInt(4));
              });
    // Two hidden declines give not((...)or(...)). The brackets around each term separate it from
    // the "or", which has no spaces. With nothing to hide the filter is empty and the lists show
    // everything.
    const QString filter = hidden.isEmpty() ? QString() : QStringLiteral("not(%1)").arg(hidden.join(QStringLiteral("or")));
    for (TFTable *table : {m_t.TableWGDeclines, m_t.TableWGroupDeclines})
        if (table->isActive() && !SameFilter(table, filter))
            FilterTable(table, filter);
}

// ---- following database changes ----

// The graphs and declines as another program left them are what the shown
// person's calendar is planned by from now on: it is computed again, at
// once when this window is the operator's, else at its next showing.
void TWorkTimePages::WorkGraphicsAfterRefresh(const DataSet *dataSet)
{
    planAgain();
    // Changes in other tables only need the new computation; the tree branch lists the graphs and
    // is rebuilt for their own table alone.
    if (dataSet == m_t.TableWorkGraphics)
        rebuildGraphBranch();
}

void TWorkTimePages::planAgain()
{
    m_accounting->ForgetModel();
    m_computedPerson = -1;
    // Passing false leaves the edits unread, so a refresh coming from outside does not take a date
    // the operator is still typing. In an inactive window the -1 stays and the next call computes.
    if (m_host.mainWindowActive && m_host.mainWindowActive())
        DBEditWTCardIDChange(false);
}

// The stored graph is what the shown person's calendar is planned by: it is
// computed again from it, not from the graph read before.
void TWorkTimePages::WorkGraphStored()
{
    m_accounting->ForgetModel();
    m_computedPerson = -1;
    DBEditWTCardIDChange(false);
}

void TWorkTimePages::WDecNamesAfterRefresh(const DataSet *)
{
    planAgain();
}

void TWorkTimePages::rebuildGraphBranch()
{
    TFTable *graphs = m_t.TableWorkGraphics;
    if (!graphs->isActive())
        return;
    // Without the blocker each node added or checked would emit itemChanged and filter the card
    // list again. The block ends with the method.
    const QSignalBlocker quiet(TreeViewWorkTimeCards); // a rebuild is no click
    BeginTreeRebuild(TreeViewWorkTimeCards, false);
    QTreeWidgetItem *top = ClearTreeBranch(TreeViewWorkTimeCards, graphKind);
    // The branch does not exist on the first build, so its top node is created; later rebuilds
    // refill the one that ClearTreeBranch returned.
    if (!top)
        top = AddTreeNode(TreeViewWorkTimeCards, nullptr, QStringLiteral("Рабочие графики"),
                          TNodeType::ntGroupList, graphs, graphKind, 0, -1);
    SetNodeState(top, csChecked);
    std::vector<std::pair<int, QString>> named;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT ID, NAME FROM WGRAPHS WHERE ID>0 ORDER BY NAME, ID"), {},
              [&](FBStatement &s) {
                  named.emplace_back(s.asInt(0), s.value(1).toString());
                  QTreeWidgetItem *node = AddTreeNode(TreeViewWorkTimeCards, top, named.back().second, {}, graphs,
                                                      graphKind, s.asInt(0), -1);
                  // Graphs come back checked after a rebuild, whatever their boxes showed before.
                  SetNodeState(node, csChecked);
              });
    // The same query serves the parameters page, so its list of graphs matches the tree's.
    TabSheetWTParams->SetGraphs(named);
    EndTreeRebuild(TreeViewWorkTimeCards, 0, true);
    RecalcTreeStates(TreeViewWorkTimeCards);
    rebuildGraphPicker();
}

// A work-graph picker open over this tree shows the graphs as they are now,
// keeping the graph chosen in it.
void TWorkTimePages::rebuildGraphPicker()
{
    // Only the first visible picker of work graphs is updated, then the search ends. If nothing is
    // selected in it, 0 is passed as the chosen graph.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *picker = qobject_cast<TFormSelectObject *>(window);
        if (!picker || !picker->isVisible() || picker->kind() != graphPicker)
            continue;
        const QTreeWidgetItem *chosen = picker->TreeViewObjects()->currentItem();
        picker->CreateObjects(chosen ? GetTreeData(chosen).PObject : 0, TreeViewWorkTimeCards, graphPicker, -1);
        return;
    }
}

// ---- start, rights and the card file's persons ----

void TWorkTimePages::setPageRights()
{
    // Without the host's callback each right counts as missing, and the pages that depend on one
    // are off.
    const auto right = [this](const char *name) { return m_host.isRight && m_host.isRight(name, false); };
    TabSheetWorkGraphics->setProperty("rightOff", !right("RIGHT_WGRAPHS"));
    TabSheetWGDecNames->setProperty("rightOff", !right("RIGHT_WDECNAMES"));
    TabSheetWCardDeclines->setProperty("rightOff", !right("RIGHT_WDECLINES"));
    TabSheetWGroupDeclines->setProperty("rightOff", !right("RIGHT_WGDECLINES"));
    ActionWTGraphics->setEnabled(pageEnabled(TabSheetWorkGraphics));
    // The declines group stays available while at least one of its three pages is allowed;
    // ActionWTReportsExecute then shows just the allowed ones.
    ActionWTDeclines->setEnabled(pageEnabled(TabSheetWGDecNames) || pageEnabled(TabSheetWCardDeclines)
                                 || pageEnabled(TabSheetWGroupDeclines));
    ActionGraphDay->setEnabled(ActionWTGraphics->isEnabled());
    ActionDecDay->setEnabled(pageEnabled(TabSheetWCardDeclines) || pageEnabled(TabSheetWGroupDeclines));
}

// Loads what the constructor could not and opens the pages. The order matters: parameters before
// the accounting that uses them, the card tree before its graph branch, and the rights before the
// page group is opened at the end.
void TWorkTimePages::Start()
{
    TReg reg;
    m_params = LoadWorkTimeParams(reg, AppRegKey, CurrentUserID);
    m_accounting = std::make_unique<TWorkTimeReportAccounting>(m_dm.Database, m_params, IsKandrelOn());
    TabSheetWTParams->ButtonCancelWTParamsClick();
    if (m_host.rebuildCardTree)
        m_host.rebuildCardTree(TreeViewWorkTimeCards);
    rebuildGraphBranch();
    // Both ends of the range are 0, so this table holds only the declines whose PCARD is 0.
    SetRange(m_t.TableWGroupDeclines, {0}, {0}, QStringLiteral("PCARD"));
    installGroupDeclineTexts();
    setPageRights();
    curStrDFrom = MaskEditDFrom->text();
    curStrDTo = MaskEditDTo->text();
    curDFrom = GetDayNumber(QDate::fromString(curStrDFrom, QStringLiteral("dd.MM.yyyy")));
    curDTo = GetDayNumber(QDate::fromString(curStrDTo, QStringLiteral("dd.MM.yyyy")));
    // Making the hints equal to the period in the edits gives a valid date to fall back on before
    // the first computation.
    m_hintDFrom = curStrDFrom;
    m_hintDTo = curStrDTo;
    // Set after the trees, rights and period are ready; until then the handlers for filtering and
    // computing return at once.
    m_started = true;
    if (m_showCalcMode)
        m_showCalcMode();
    DBEditWDecNameColorChange();
    DBEditWGDateIDChange();
    DataSourceStateChange();
    // Called directly, not by a trigger. No action has its "was" property set yet, so the handler
    // does not take the group for one already open and lays out all the pages.
    ActionWTReportsExecute(ActionWTReports);
}

void TWorkTimePages::SaveParams()
{
    TReg reg;
    // Uses the same registry key and user as the loading in Start, so the values are found again
    // at the next start.
    SaveWorkTimeParams(reg, AppRegKey, CurrentUserID, m_params);
}
