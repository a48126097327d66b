// The editing parts of the work-time page: the work graphs with the days of
// their date blocks, the decline types with their colour, the declines with
// their editor, and the data module's tables as the page needs them.
#include "WorkTimePages.h"

#include "CommonNames.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "FormWDec.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "WaitCursor.h"
#include "WorkGraphDays.h"
#include "WorkTimeDeclineRules.h"
#include "WorkTimeDisplay.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Puts the hook behind whatever handler the event already holds, so hooks chained to one event run
// in the order they were added. If an earlier handler throws, the later ones do not run.
void chain(DataSet::Event &event, std::function<void(DataSet &)> hook)
{
    // A copy is needed because the event itself is overwritten next; a reference to it would make
    // the new handler call itself without end.
    DataSet::Event previous = event;
    event = [previous, hook](DataSet &d) {
        if (previous)
            previous(d);
        hook(d);
    };
}

// Adds a field that stores nothing itself: its text is the result column of the source row whose
// ID equals this table's key column. DTYPE, for example, picks a row of TableWDecNames and LDTYPE
// shows that row's SNAME.
Field *addLookup(TFTable *table, const char *name, const char *key, DataSet *source, const char *result,
                 const QString &label)
{
    Field *field = table->addField(QString::fromLatin1(name), FieldType::String, FieldKind::Lookup, 255);
    field->setDisplayLabel(label);
    field->keyFields = QString::fromLatin1(key);
    field->lookupDataSet = source;
    field->lookupKeyFields = QStringLiteral("ID");
    field->lookupResultField = QString::fromLatin1(result);
    return field;
}

const QColor readOnlyColor(0xF0, 0xF0, 0xF0);

} // namespace

// Must run once only: chain adds to the handlers already there, so a second run would make each
// hook fire twice per event.
void TWorkTimePages::adaptDataModule()
{
    // Group declines have no owner: they follow no person.
    m_t.TableWGroupDeclines->setMasterSource(nullptr);
    for (TFTable *declines : {m_t.TableWGDeclines, m_t.TableWGroupDeclines}) {
        // The names LDTYPE and LWGRAPH are used again as grid columns in createDeclinesPage, as
        // LAZONE is in createGraphsPage, so a rename has to be made in both places.
        addLookup(declines, "LDTYPE", "DTYPE", m_t.TableWDecNames, "SNAME", QStringLiteral("Тип отклонения"));
        addLookup(declines, "LWGRAPH", "PWGRAPH", m_t.TableWorkGraphics, "NAME", QStringLiteral("По графику"));
    }
    addLookup(m_t.TableWGZones, "LAZONE", "PAZONE", m_t.TableAccessZones, "NAME", QStringLiteral("Рабочая зона"));
    Field *day = m_t.TableWGDays->addField(QStringLiteral("CDay"), FieldType::String, FieldKind::Calculated, 30);
    day->setDisplayLabel(QStringLiteral("День п/п"));
    // The text is worked out from m_recNoWGDays each time it is asked for. Whoever changes that
    // list must therefore repaint the days grid, or the old day names stay on the screen.
    day->onGetText = [this](const Field &f) {
        const DataSet *days = f.dataSet();
        // The name needs both a day row and the start date of its block; with either table empty
        // the cell stays blank.
        if (!HasRecords(days) || !HasRecords(m_t.TableWGDates))
            return QString();
        return WGDayName(m_recNoWGDays, days->fieldByName(QStringLiteral("ID"))->asInteger(),
                         m_t.TableWGDates->fieldByName(QStringLiteral("DFROM"))->asInteger());
    };
    for (TFTable *table : {m_t.TableWorkGraphics, m_t.TableWGDates, m_t.TableWGZones})
        chain(table->afterRefresh, [this](DataSet &d) { WorkGraphicsAfterRefresh(&d); });
    for (TFTable *table : {m_t.TableWDecNames, m_t.TableWGDeclines, m_t.TableWGroupDeclines})
        chain(table->afterRefresh, [this](DataSet &d) { WDecNamesAfterRefresh(&d); });
    chain(m_t.TableWGDays->afterRefresh, [this](DataSet &) { WGDaysAfterRefresh(); });
    // ActionInsertDayExecute relies on the test for disabled controls in this hook: it disables
    // them while it works and calls WorkGraphStored itself at the end.
    for (TFTable *table : {m_t.TableWorkGraphics, m_t.TableWGDates, m_t.TableWGZones, m_t.TableWGDays})
        for (DataSet::Event *stored : {&table->afterPost, &table->afterDelete})
            chain(*stored, [this](DataSet &d) {
                // A day inserted into the cycle posts many rows: its end follows them all at once.
                if (!d.controlsDisabled())
                    WorkGraphStored();
            });
    chain(m_t.TableWGDates->afterScroll, [this](DataSet &) { DBEditWGDateIDChange(); });
    chain(m_t.TableWDecNames->afterScroll, [this](DataSet &) { DBEditWDecNameColorChange(); });
    // Passing true makes each move to another person take the period from the edits, even when the
    // recomputation might otherwise be skipped.
    chain(m_t.TableCards->afterScroll, [this](DataSet &) { DBEditWTCardIDChange(true); });
    // Editing starts with an edit or insert and ends with a post or cancel. DataSourceStateChange
    // looks at the editing state, so it has to run on all four.
    for (TFTable *table : {m_t.TableWDecNames, m_t.TableWorkGraphics})
        for (DataSet::Event *state : {&table->afterEdit, &table->afterInsert, &table->afterPost, &table->afterCancel})
            chain(*state, [this](DataSet &) { DataSourceStateChange(); });
}

// ---- work graphs and their days ----

QWidget *TWorkTimePages::createGraphsPage()
{
    DBGridWorkGraphics = new TDBGridEh;
    DBGridWorkGraphics->setObjectName(QStringLiteral("DBGridWorkGraphics"));
    DBGridWorkGraphics->setDataSource(m_t.TableWorkGraphics);
    DBGridWorkGraphics->addColumn(QStringLiteral("NAME"));
    auto *mode = new QGroupBox(QStringLiteral("Способ расчета по графику"));
    mode->setObjectName(QStringLiteral("DBRadioGroupWTCalcMode"));
    auto *modeLayout = new QVBoxLayout(mode);
    auto *modes = new QButtonGroup(mode);
    const QStringList captions = {QStringLiteral("Стандартный - посменный"),
                                  QStringLiteral("Первый приход - последний уход"),
                                  QStringLiteral("По рабочему времени")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i]);
        // The button's id is the number stored in PAR1, so the order of the captions is part of
        // the data: the second caption stands for the stored value 1. Reordering them would change
        // the meaning of saved graphs.
        modes->addButton(button, i);
        modeLayout->addWidget(button);
    }
    modeLayout->addStretch();
    // An empty table gives -1, for which no button exists, and neither does a value above 2; in
    // both cases the checked button is left as it is. Checking a button from here does not emit
    // idClicked, so showing a row never starts an edit.
    m_showCalcMode = [this, modes] {
        const int value = HasRecords(m_t.TableWorkGraphics)
                              ? m_t.TableWorkGraphics->fieldByName(QStringLiteral("PAR1"))->asInteger()
                              : -1;
        if (QAbstractButton *button = modes->button(value))
            button->setChecked(true);
    };
    chain(m_t.TableWorkGraphics->afterScroll, [this](DataSet &) { m_showCalcMode(); });
    chain(m_t.TableWorkGraphics->afterRefresh, [this](DataSet &) { m_showCalcMode(); });
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) {
        TFTable *graphs = m_t.TableWorkGraphics;
        // A click on the mode already stored ends here, so it does not put the row into the
        // editing state.
        if (!HasRecords(graphs) || graphs->fieldByName(QStringLiteral("PAR1"))->asInteger() == id)
            return;
        // A row already being edited keeps its other unposted changes; the mode simply joins them.
        if (!IsEditing(graphs))
            graphs->edit();
        // Only the field is set here. The row stays in the editing state until it is posted or
        // cancelled elsewhere.
        graphs->fieldByName(QStringLiteral("PAR1"))->setValue(id);
        // Reads the field back, so the radio group shows what the row now holds and not merely
        // what was clicked.
        m_showCalcMode();
    });
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(DBGridWorkGraphics, 1);
    topRow->addWidget(mode);

    DBGridWGDates = new TDBGridEh;
    DBGridWGDates->setObjectName(QStringLiteral("DBGridWGDates"));
    DBGridWGDates->setDataSource(m_t.TableWGDates);
    DBGridWGDates->addColumn(QStringLiteral("DFROM"));
    DBGridWGZones = new TDBGridEh;
    DBGridWGZones->setObjectName(QStringLiteral("DBGridWGZones"));
    DBGridWGZones->setDataSource(m_t.TableWGZones);
    DBGridWGZones->addColumn(QStringLiteral("LAZONE"));
    auto *middle = new QSplitter(Qt::Horizontal);
    middle->addWidget(DBGridWGDates);
    middle->addWidget(DBGridWGZones);

    DBGridWGDays = new TDBGridEh;
    DBGridWGDays->setObjectName(QStringLiteral("DBGridWGDays"));
    DBGridWGDays->setDataSource(m_t.TableWGDays);
    DBGridWGDays->addColumn(QStringLiteral("CDay"));
    for (const QString &column : WGDayPlanColumns())
        DBGridWGDays->addColumn(column);
    // Only the day name cell is coloured, from the four times of its own row; the other columns
    // keep the grid's background.
    DBGridWGDays->onGetCellParams = [](TDBGridEh &, TCellParams &params) {
        if (!params.column || params.column->fieldName() != QLatin1String("CDay"))
            return;
        params.background = StoredColor(WGDayColor(params.value(QStringLiteral("TFROM")), params.value(QStringLiteral("TTO")),
                                                   params.value(QStringLiteral("TDINFROM")),
                                                   params.value(QStringLiteral("TDINTO"))));
    };
    auto *daysBar = new QToolBar;
    daysBar->setObjectName(QStringLiteral("ToolBarWGDays"));
    daysBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    daysBar->addAction(ActionInsertDay);

    auto *page = new QSplitter(Qt::Vertical);
    page->addWidget(top);
    page->addWidget(middle);
    auto *days = new QWidget;
    auto *daysLayout = new QVBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    daysLayout->addWidget(daysBar);
    daysLayout->addWidget(DBGridWGDays, 1);
    page->addWidget(days);
    page->setSizes({160, 120, 300});
    return page;
}

// A grid shown after its table was read while it was hidden reads the rows
// that fill its height (the view does not ask for them then).
void TWorkTimePages::fillDaysGrid()
{
    // The empty index stands for the root of the model. The limit of 100 rounds ends the loop even
    // if the model keeps reporting more rows.
    QAbstractItemModel *rows = DBGridWGDays->model();
    for (int i = 0; i < 100 && rows->canFetchMore({}); ++i)
        rows->fetchMore({});
}

// Reloads the day list behind the CDay texts for the current date block. It runs when the block
// changes, after the days are refreshed and after a day is inserted.
void TWorkTimePages::DBEditWGDateIDChange()
{
    if (!live())
        return;
    // Cleared before the load, so that with no block, or when the load throws, the day names are
    // not worked out from the previous block's list.
    m_recNoWGDays.clear();
    if (HasRecords(m_t.TableWGDates))
        m_recNoWGDays = LoadRecNoWGDays(&m_dm.Database, m_t.TableWGDates->fieldByName(QStringLiteral("ID"))->asInteger());
    fillDaysGrid();
}

void TWorkTimePages::WGDaysAfterRefresh()
{
    // The day list must be reloaded even when the shared refresh handler fails, since the rows
    // have already been read anew. The error is then passed on to the caller.
    try {
        WorkGraphicsAfterRefresh(m_t.TableWGDays);
    } catch (...) {
        DBEditWGDateIDChange();
        DBGridWGDays->viewport()->update();
        throw;
    }
    // The list comes first and the repaint second, because the repaint asks for the CDay texts
    // made from that list.
    DBEditWGDateIDChange();
    DBGridWGDays->viewport()->update();
}

void TWorkTimePages::ActionInsertDayExecute()
{
    // Works only while the days grid has the focus. The check stands before the wait cursor and
    // the disabled controls, so leaving here has nothing to undo.
    if (!DBGridWGDays->hasFocus() || !HasRecords(m_t.TableWGDays))
        return;
    BeginWait();
    // While the controls are disabled, the post hook from adaptDataModule skips WorkGraphStored
    // for each row moved; finish calls it once for the whole insertion.
    m_t.TableWGDays->disableControls();
    // Shared by success and failure, so an error in the insertion does not leave the controls
    // disabled or the wait cursor on. It runs before the error is thrown on, and WorkGraphStored
    // is called in both cases because some rows may already be posted.
    const auto finish = [this] {
        m_t.TableWGDays->enableControls();
        // The day names follow the new places at once.
        DBEditWGDateIDChange();
        DBGridWGDays->viewport()->update();
        WorkGraphStored();
        EndWait();
    };
    try {
        InsertWGDay(m_t.TableWGDays);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- decline types ----

QWidget *TWorkTimePages::createDecNamesPage()
{
    ActionToolBarWDecNames = new QToolBar;
    ActionToolBarWDecNames->setObjectName(QStringLiteral("ActionToolBarWDecNames"));
    ActionToolBarWDecNames->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionToolBarWDecNames->addAction(ActionWDecNameColor);
    DBGridWDecNames = new TDBGridEh;
    DBGridWDecNames->setObjectName(QStringLiteral("DBGridWDecNames"));
    DBGridWDecNames->setDataSource(m_t.TableWDecNames);
    DBGridWDecNames->onGetCellParams = [](TDBGridEh &grid, TCellParams &params) {
        // The mask drops the alpha byte of the font colour, so opaque black, 0xFF000000, is
        // compared as 0. Without a colour from OwnRowColor the row keeps the grid's background.
        const std::optional<int> color = OwnRowColor(params.value(QStringLiteral("COLOR")).toInt(),
                                                     int(grid.fontColor().rgb() & 0xFFFFFF));
        if (color)
            params.background = StoredColor(*color);
    };
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ActionToolBarWDecNames);
    layout->addWidget(DBGridWDecNames, 1);
    // The swatch is a child of the page but belongs to no layout: ActionToolBarWDecNamesResize
    // places it beside the last tool button.
    PanelWDecNameColor = new QFrame(page);
    PanelWDecNameColor->setObjectName(QStringLiteral("PanelWDecNameColor"));
    PanelWDecNameColor->setFrameShape(QFrame::Box);
    // Without this the frame would not paint the palette's window colour, which is how
    // DBEditWDecNameColorChange shows the type's colour.
    PanelWDecNameColor->setAutoFillBackground(true);
    PanelWDecNameColor->installEventFilter(this);
    return page;
}

void TWorkTimePages::ActionToolBarWDecNamesResize()
{
    const QList<QAction *> actions = ActionToolBarWDecNames->actions();
    if (actions.isEmpty())
        return;
    QWidget *last = ActionToolBarWDecNames->widgetForAction(actions.last());
    if (!last)
        return;
    // The button's top right corner in the page's coordinates. mapTo needs an ancestor of the
    // button, which the swatch's parent is because the toolbar lies in the same page.
    const QPoint corner = last->mapTo(PanelWDecNameColor->parentWidget(), QPoint(last->width(), 0));
    const int h = last->height();
    // A square two pixels clear of the button and of its top and bottom. A button 24 high whose
    // right edge is at x 100 and top at y 0 gives a 20 by 20 square at 102, 2. qMax keeps the size
    // from going negative for a very low button.
    PanelWDecNameColor->setGeometry(corner.x() + 2, corner.y() + 2, qMax(0, h - 4), qMax(0, h - 4));
    PanelWDecNameColor->raise();
    PanelWDecNameColor->show();
}

void TWorkTimePages::DBEditWDecNameColorChange()
{
    // With no current row the swatch keeps its last colour.
    if (!live() || !HasRecords(m_t.TableWDecNames))
        return;
    QPalette palette = PanelWDecNameColor->palette();
    palette.setColor(QPalette::Window, StoredColor(m_t.TableWDecNames->fieldByName(QStringLiteral("COLOR"))->asInteger()));
    PanelWDecNameColor->setPalette(palette);
}

// Packs the chosen colour with red in the lowest byte: red 255, green 128 and blue 0 become 255 +
// 128 * 256 = 33023. The row is left in the editing state.
void TWorkTimePages::ActionWDecNameColorExecute()
{
    TFTable *types = m_t.TableWDecNames;
    if (!HasRecords(types))
        return;
    const QColor chosen =
        QColorDialog::getColor(StoredColor(types->fieldByName(QStringLiteral("COLOR"))->asInteger()), this);
    // An invalid colour means the dialog was cancelled; the row has not been put into editing yet,
    // so nothing changes.
    if (!chosen.isValid())
        return;
    if (!IsEditing(types))
        types->edit();
    // Stored blue-green-red; posting is left to the table tools.
    types->fieldByName(QStringLiteral("COLOR"))->setValue(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    // Setting the field does not scroll the table, so the hook that normally updates the swatch
    // does not run and it is called directly.
    DBEditWDecNameColorChange();
}

// Enables or locks the decline type and work graph pages. Table events can call it before Start
// has finished, and until then it does nothing.
void TWorkTimePages::DataSourceStateChange()
{
    if (!m_started)
        return;
    // A table already being edited stays open to its controls whatever the right says, so the edit
    // can be finished. Without a rights function in the host the answer is no.
    const auto allowed = [this](TFTable *table, const char *right) {
        return IsEditing(table) || (m_host.isRight && m_host.isRight(right, false));
    };
    const bool types = allowed(m_t.TableWDecNames, "RIGHT_WDECNAMES_EDIT");
    ActionWDecNameColor->setEnabled(types);
    const bool graphs = allowed(m_t.TableWorkGraphics, "RIGHT_WGRAPHS_EDIT");
    ActionInsertDay->setEnabled(graphs);
    if (m_tools) {
        m_tools->EnableTableControls(TabSheetWGDecNames, types, readOnlyColor, false, false, false);
        m_tools->EnableTableControls(TabSheetWorkGraphics, graphs, readOnlyColor, false, false, false);
    }
    // Found by the object name that createGraphsPage gives the group box, so the two names must be
    // changed together.
    TabSheetWorkGraphics->findChild<QGroupBox *>(QStringLiteral("DBRadioGroupWTCalcMode"))->setEnabled(graphs);
}

// ---- declines ----

QWidget *TWorkTimePages::createDeclinesPage()
{
    DBGridWGDeclines = new TDBGridEh;
    DBGridWGDeclines->setObjectName(QStringLiteral("DBGridWGDeclines"));
    DBGridWGDeclines->setDataSource(m_t.TableWGDeclines);
    DBGridWGroupDeclines = new TDBGridEh;
    DBGridWGroupDeclines->setObjectName(QStringLiteral("DBGridWGroupDeclines"));
    DBGridWGroupDeclines->setDataSource(m_t.TableWGroupDeclines);
    for (TDBGridEh *grid : {DBGridWGDeclines, DBGridWGroupDeclines})
        for (const char *column : {"DFROM", "DTO", "LDTYPE", "LWGRAPH", "PAR5"})
            grid->addColumn(QString::fromLatin1(column));
    // Only group declines show PARAMS, the filter that says whom they concern;
    // installGroupDeclineTexts turns it into words.
    DBGridWGroupDeclines->addColumn(QStringLiteral("PARAMS"));
    PageControlDeclines = new QTabWidget;
    PageControlDeclines->setObjectName(QStringLiteral("PageControlDeclines"));
    // The grids themselves serve as the tab pages, so OpenDecline asks pageEnabled about the same
    // widgets.
    TabSheetWCardDeclines = DBGridWGDeclines;
    TabSheetWGroupDeclines = DBGridWGroupDeclines;
    PageControlDeclines->addTab(TabSheetWCardDeclines, QStringLiteral("Одиночные"));
    PageControlDeclines->addTab(TabSheetWGroupDeclines, QStringLiteral("Групповые"));
    return PageControlDeclines;
}

// Installed once the decline tables are open: the yearly flag, and the
// group filter in words.
void TWorkTimePages::installGroupDeclineTexts()
{
    // findField gives null when the table has no such column, and that table is then passed over.
    // This is why the tables must be open first.
    for (TFTable *declines : {m_t.TableWGDeclines, m_t.TableWGroupDeclines})
        if (Field *yearly = declines->findField(QStringLiteral("PAR5"))) {
            yearly->setDisplayLabel(QStringLiteral("Ежегодное"));
            yearly->onGetText = [](const Field &f) { return GetNoYes(f.asInteger()); };
        }
    Field *params = m_t.TableWGroupDeclines->findField(QStringLiteral("PARAMS"));
    if (!params)
        return;
    params->setDisplayLabel(QStringLiteral("Фильтр"));
    params->onGetText = [](const Field &f) {
        const DataSet *d = f.dataSet();
        if (!HasRecords(d))
            return QString();
        const QString text = f.asString();
        // A filter that is refused shows a warning in place of its description. An empty text
        // skips this check and goes on to GroupDeclineParamsText.
        if (!text.isEmpty() && !GroupFilterRefusal(text).isEmpty())
            return QStringLiteral("Фильтр не читается: отклонение не действует");
        const auto flag = [d](const char *name) { return d->fieldByName(QString::fromLatin1(name))->asInteger() != 0; };
        return GroupDeclineParamsText(text, {flag("PAR1"), flag("PAR2"), flag("PAR3")}, IsEditing(d));
    };
}

bool TWorkTimePages::eventFilter(QObject *watched, QEvent *event)
{
    // The double click goes through the action, so it obeys the right set in
    // DataSourceStateChange. While the action is disabled the event takes its usual way.
    if (watched == PanelWDecNameColor && event->type() == QEvent::MouseButtonDblClick && ActionWDecNameColor->isEnabled()) {
        ActionWDecNameColor->trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TWDecHost TWorkTimePages::DeclineEditorHost() const
{
    // The values are matched to the fields of TWDecHost by position, so their order must follow
    // that struct.
    return {TreeViewWorkTimeCards, m_t.TableCards, m_t.TableWorkGraphics, m_t.TableCardGroups, m_t.TableFirms,
            m_host.isRight};
}

bool TWorkTimePages::OpenDecline(DataSet *table)
{
    // Tells the two decline lists apart by table pointer. Any other table gives false, which
    // leaves the request to the caller.
    QWidget *page = table == m_t.TableWGDeclines        ? TabSheetWCardDeclines
                    : table == m_t.TableWGroupDeclines ? TabSheetWGroupDeclines
                                                       : nullptr;
    if (!page)
        return false;
    // The missing right is reported here and counts as handled, so the result is true although no
    // editor opens.
    if (!pageEnabled(page)) {
        ShowNoRightMessage();
        return true;
    }
    // The cast holds because the table has just been matched to one of the two TFTable members.
    ShowModalFormClass([&] { return new TFormWDec(static_cast<TFTable *>(table), DeclineEditorHost(), window()); }, 0,
                       true);
    // Runs once the editor has returned, whether or not anything was changed in it.
    m_dm.TimerRefreshTablesTimer(nullptr);
    return true;
}
