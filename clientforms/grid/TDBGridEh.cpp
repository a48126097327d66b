#include "TDBGridEh.h"

#include "DataSetTableModel.h"
#include "Field.h"
#include "GridCellDelegate.h"
#include "GridModel.h"
#include "GridSettings.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// Room beside a title: the header's padding and its sort mark.
constexpr int titleMargin = 16;
// Room beside a value in its cell (the delegate's padding and the grid line).
constexpr int cellMargin = 12;
// Rows measured at a time when columns take their values' width.
constexpr int MeasuredRows = 200;
// Between a cell's picture and its text, and around the picture.
constexpr int decorationSpacing = 8;
// A column grows by itself to at most this width.
constexpr int WidestFitted = 400;

void setColors(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, const QColor &color)
{
    QPalette look = widget->palette();
    for (QPalette::ColorRole role : roles)
        look.setColor(role, color);
    widget->setPalette(look);
}

} // namespace

TDBGridEh::TDBGridEh(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setItemDelegate(new GridCellDelegate(this));
    setShowGrid(false); // the delegate draws the lines the options ask for
    setVerticalScrollMode(ScrollPerItem);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(12);
    QPalette look = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::Highlight, selectionColor());
        look.setColor(group, QPalette::HighlightedText, selectionTextColor());
    }
    setPalette(look);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGridEh::mapColumns);
    // New rows and rows of new values (a record posted, a list overwriting
    // its oldest row) are measured alone.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { fitColumnValues(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                fitColumnValues(topLeft.row(), bottomRight.row());
            });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_syncing)
            sectionMovedByUser();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_syncing)
            sectionResizedByUser(section, size);
    });
    setOptions(m_options);
}

TDBGridEh::~TDBGridEh()
{
    m_model->setSourceModel(nullptr);
}

void TDBGridEh::LoadLayout(const QString &formKey, TReg &reg)
{
    LoadGridSettings(this, formKey, &reg);
}

void TDBGridEh::SaveLayout(const QString &formKey, TReg &reg)
{
    SaveGridSettings(this, formKey, &reg);
}

void TDBGridEh::setDataSource(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    m_dataSet = dataSet;
    auto model = dataSet ? std::make_unique<DataSetTableModel>(dataSet) : nullptr;
    if (model)
        connect(model.get(), &DataSetTableModel::rowsShiftedAtTop, this, &TDBGridEh::shiftedAtTop);
    // The old model goes only after the proxy has let go of it.
    const auto previous = std::exchange(m_dataModel, std::move(model));
    m_model->setSourceModel(m_dataModel.get()); // maps the columns on its reset
}

// The dataset opened, closed or changed its fields: columns find their
// sections again; without declared columns every visible field gets one.
void TDBGridEh::mapColumns()
{
    const int sections = m_model->columnCount();
    const bool designed = std::any_of(m_columns.begin(), m_columns.end(), [](const auto &c) { return c->isDesigned(); });
    if (!designed && sections > 0)
        makeFieldColumns();
    m_sectionColumns = QList<TColumnEh *>(sections, nullptr);
    for (const auto &column : m_columns)
        for (int s = 0; s < sections; ++s)
            if (m_dataModel->fieldOf(s)->fieldName().compare(column->fieldName(), Qt::CaseInsensitive) == 0)
                m_sectionColumns[s] = column.get();
    const QScopedValueRollback syncing(m_syncing, true);
    for (int s = 0; s < sections; ++s) {
        if (!m_sectionColumns[s])
            horizontalHeader()->setSectionHidden(s, true);
    }
    fitColumnValues(0, m_model->rowCount() - 1);
    for (const auto &column : m_columns)
        applyColumn(column.get());
    applyPositions();
}

// Columns made for the fields keep their settings while their fields stay
// (a new order or filter reads the data again).
void TDBGridEh::makeFieldColumns()
{
    QStringList fields;
    for (int s = 0; s < m_model->columnCount(); ++s)
        fields << m_dataModel->fieldOf(s)->fieldName();
    std::erase_if(m_columns, [&](const auto &c) { return !fields.contains(c->fieldName(), Qt::CaseInsensitive); });
    for (const QString &field : fields)
        if (!columnByField(field))
            m_columns.push_back(std::make_unique<TColumnEh>(this, field, false));
}

int TDBGridEh::sectionOf(const TColumnEh *column) const
{
    return int(m_sectionColumns.indexOf(column));
}

TColumnEh *TDBGridEh::columnAtSection(int section) const
{
    return m_sectionColumns.value(section);
}

void TDBGridEh::applyColumn(TColumnEh *column)
{
    const int section = sectionOf(column);
    if (section < 0)
        return;
    const QScopedValueRollback syncing(m_syncing, true);
    horizontalHeader()->setSectionHidden(section, !column->isVisible());
    if (column->isVisible())
        horizontalHeader()->resizeSection(section, column->width());
}

// The widest line of a "group|name" title.
int TDBGridEh::titleWidth(const TColumnEh &column) const
{
    const QFontMetrics metrics(horizontalHeader()->font());
    int width = 0;
    for (const QString &line : column.titleCaption().split(u'|'))
        width = qMax(width, metrics.horizontalAdvance(line) + titleMargin);
    return width;
}

void TDBGridEh::FitColumnTitles()
{
    for (const auto &column : m_columns)
        if (column->width() < titleWidth(*column))
            column->setWidth(titleWidth(*column));
}

void TDBGridEh::HideUncaptionedColumns()
{
    for (const auto &column : m_columns) {
        const QString caption = column->titleCaption().trimmed();
        if (caption.isEmpty() || caption.compare(column->fieldName(), Qt::CaseInsensitive) == 0)
            column->setVisible(false);
    }
}

// Columns whose width nobody chose take the width that their title and the
// shown values of rows first..last need (dates, times and key numbers
// whole). They only grow, so that the next rows or a refresh do not make
// them jump, and a long text does not make one wider than a screen's part.
// Hidden columns are measured when they are shown.
void TDBGridEh::fitColumnValues(int first, int last)
{
    for (int s = 0; s < m_sectionColumns.size(); ++s)
        if (TColumnEh *column = m_sectionColumns[s]; column && column->isVisible())
            fitColumn(column, s, first, last);
}

void TDBGridEh::fitColumn(TColumnEh *column, int section, int first, int last)
{
    if (column->isWidthChosen())
        return;
    last = qMin(last, first + MeasuredRows - 1);
    // Measured in bold: a grid may draw its current row so (the live
    // list does), and its date would be cut there.
    QFont font = column->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    int needed = titleWidth(*column);
    for (int row = first; row <= last; ++row) {
        const QModelIndex cell = m_model->index(row, section);
        needed = qMax(needed, metrics.horizontalAdvance(cell.data().toString()) + cellMargin + decorationWidth(cell));
    }
    needed = qMin(needed, WidestFitted);
    if (column->width() < needed) {
        column->m_width = needed;
        applyColumn(column);
    }
}

// The room the picture a host draws before a cell's text takes (an
// object's or a key's icon): without it the text is cut.
int TDBGridEh::decorationWidth(const QModelIndex &cell)
{
    // Only a row of the window: the host's hook reads its record, and a row
    // being added has none yet.
    if (!m_dataModel || cell.row() >= m_dataModel->rowCount() || m_dataModel->windowIndex(cell.row()) < 0)
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    applyCellParams(cell, option);
    return option.features.testFlag(QStyleOptionViewItem::HasDecoration) ? option.decorationSize.width() + decorationSpacing
                                                                         : 0;
}

// Shown sections follow the columns' order.
void TDBGridEh::applyPositions()
{
    const QScopedValueRollback syncing(m_syncing, true);
    int visual = 0;
    for (const auto &column : m_columns) {
        const int section = sectionOf(column.get());
        if (section < 0)
            continue;
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(section), visual++);
    }
}

void TDBGridEh::columnChanged(TColumnEh *column)
{
    // A column shown now was not measured while hidden.
    if (const int section = sectionOf(column);
        section >= 0 && column->isVisible() && horizontalHeader()->isSectionHidden(section))
        fitColumn(column, section, 0, m_model->rowCount() - 1);
    applyColumn(column);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

QList<TColumnEh *> TDBGridEh::columns() const
{
    QList<TColumnEh *> list;
    for (const auto &column : m_columns)
        list << column.get();
    return list;
}

TColumnEh *TDBGridEh::column(int position) const
{
    return position >= 0 && position < int(m_columns.size()) ? m_columns[size_t(position)].get() : nullptr;
}

TColumnEh *TDBGridEh::columnByField(const QString &fieldName) const
{
    for (const auto &column : m_columns)
        if (column->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

TColumnEh *TDBGridEh::addColumn(const QString &fieldName, int width)
{
    // The first declared column replaces the ones made from the fields.
    std::erase_if(m_columns, [](const auto &c) { return !c->isDesigned(); });
    m_columns.push_back(std::make_unique<TColumnEh>(this, fieldName, true));
    if (width > 0)
        m_columns.back()->setWidth(width);
    mapColumns();
    return m_columns.back().get();
}

int TDBGridEh::positionOf(const TColumnEh *column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

void TDBGridEh::removeColumn(TColumnEh *column)
{
    const int position = positionOf(column);
    if (position < 0)
        return;
    const int section = sectionOf(column);
    if (section >= 0) {
        m_sectionColumns[section] = nullptr;
        const QScopedValueRollback syncing(m_syncing, true);
        horizontalHeader()->setSectionHidden(section, true);
    }
    m_columns.erase(m_columns.begin() + position);
}

void TDBGridEh::moveColumn(TColumnEh *column, int position)
{
    const int from = positionOf(column);
    if (from < 0)
        return;
    position = qBound(0, position, int(m_columns.size()) - 1);
    auto owned = std::move(m_columns[size_t(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + position, std::move(owned));
    applyPositions();
}

// The user dragged a title: the columns with sections take the sections'
// new order; columns without one keep their places.
void TDBGridEh::sectionMovedByUser()
{
    std::vector<size_t> places;
    std::vector<std::unique_ptr<TColumnEh>> shown;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (sectionOf(m_columns[i].get()) >= 0) {
            places.push_back(i);
            shown.push_back(std::move(m_columns[i]));
        }
    std::stable_sort(shown.begin(), shown.end(), [this](const auto &a, const auto &b) {
        return horizontalHeader()->visualIndex(sectionOf(a.get())) < horizontalHeader()->visualIndex(sectionOf(b.get()));
    });
    for (size_t k = 0; k < places.size(); ++k)
        m_columns[places[k]] = std::move(shown[k]);
}

void TDBGridEh::sectionResizedByUser(int section, int newSize)
{
    if (TColumnEh *column = columnAtSection(section); column && newSize > 0) {
        column->m_width = newSize;
        column->m_widthChosen = true;
    }
}

TColumnEh *TDBGridEh::selectedColumn() const
{
    return columnAtSection(currentIndex().column());
}

void TDBGridEh::setSelectedColumn(TColumnEh *column)
{
    const int section = sectionOf(column);
    if (section < 0 || m_model->rowCount() == 0)
        return;
    const int row = qMax(0, currentIndex().row());
    setCurrentIndex(m_model->index(row, section));
}

void TDBGridEh::setOptions(Options options)
{
    m_options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    setSelectionBehavior(options & dgRowSelect ? SelectRows : SelectItems);
    setTabKeyNavigation(options & dgTabs);
    setEditTriggers(options & dgEditing ? EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    viewport()->update();
}

// The colours are the operator's choice, read from the active group: a grid
// disabled for a while (under a countdown) shows greyed ones, and saving
// those would grey it for good.
QColor TDBGridEh::color() const
{
    return palette().color(QPalette::Active, QPalette::Base);
}

void TDBGridEh::setColor(const QColor &color)
{
    setColors(this, {QPalette::Base}, color);
}

QColor TDBGridEh::fixedColor() const
{
    return horizontalHeader()->palette().color(QPalette::Active, QPalette::Button);
}

void TDBGridEh::setFixedColor(const QColor &color)
{
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()})
        setColors(header, {QPalette::Button, QPalette::Window}, color);
}

QColor TDBGridEh::fontColor() const
{
    return palette().color(QPalette::Active, QPalette::Text);
}

void TDBGridEh::setFontColor(const QColor &color)
{
    setColors(this, {QPalette::Text}, color);
}

QFont TDBGridEh::titleFont() const
{
    return horizontalHeader()->font();
}

void TDBGridEh::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

QColor TDBGridEh::titleFontColor() const
{
    return m_titleFontColor.isValid() ? m_titleFontColor : horizontalHeader()->palette().color(QPalette::Active, QPalette::ButtonText);
}

void TDBGridEh::setTitleFontColor(const QColor &color)
{
    m_titleFontColor = color;
    horizontalHeader()->viewport()->update();
}

int TDBGridEh::rowsHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridEh::setRowsHeight(int height)
{
    if (height > 0)
        verticalHeader()->setDefaultSectionSize(height);
}

QVariant TCellParams::value(const QString &fieldName) const
{
    const Field *field = dataSet ? dataSet->findField(fieldName) : nullptr;
    if (!field)
        return QVariant();
    return record ? dataSet->valueIn(*field, *record) : field->value();
}

bool TDBGridEh::currentCellParams(TColumnEh *column, TCellParams &params)
{
    if (!onGetCellParams || !m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return false;
    params.column = column;
    params.dataSet = m_dataSet;
    params.record = nullptr;
    params.selected = false;
    params.font = column ? column->font() : font();
    params.fontColor = column ? column->fontColor() : fontColor();
    params.background = column ? column->color() : color();
    onGetCellParams(*this, params);
    return true;
}

// The view's rows are the dataset's window while the model follows it.
void TDBGridEh::applyCellParams(const QModelIndex &index, QStyleOptionViewItem &option)
{
    if (!onGetCellParams || !m_dataSet || !m_dataSet->isActive() || !m_dataModel || index.row() < 0 ||
        index.row() >= m_dataModel->rowCount())
        return;
    // The row being inserted has no window record: its values are the edit buffer's.
    const int record = m_dataModel->windowIndex(index.row());
    TCellParams params;
    params.column = columnAtSection(index.column());
    params.dataSet = m_dataSet;
    params.record = record >= 0 ? &m_dataSet->windowRecord(record) : nullptr;
    params.selected = option.state & QStyle::State_Selected;
    params.font = option.font;
    params.fontColor = option.palette.color(QPalette::Text);
    params.background = option.backgroundBrush.style() == Qt::NoBrush ? color() : option.backgroundBrush.color();
    onGetCellParams(*this, params);
    option.font = params.font;
    option.fontMetrics = QFontMetrics(params.font);
    option.palette.setColor(QPalette::Text, params.fontColor);
    option.backgroundBrush = params.background;
    if (!params.icon.isNull()) {
        option.icon = QIcon(params.icon);
        option.decorationSize = params.icon.size();
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
}

// Scrolling to the bottom reads on (the base view asks the model), to the
// top reads the prior records. Rows that arrive or leave above the ones in
// view move the scroll position with them once the reading is done, so the
// same records stay in view.
// The view itself reads on only while its last row shows in the model's
// first column, which a grid of declared columns may leave hidden; so the
// grid reads on while its last row leaves room below.
void TDBGridEh::updateGeometries()
{
    QTableView::updateGeometries();
    QMetaObject::invokeMethod(this, &TDBGridEh::fetchWhileRoom, Qt::QueuedConnection);
}

void TDBGridEh::fetchWhileRoom()
{
    if (!m_dataModel || !isVisible() || !m_dataModel->canFetchMore({}))
        return;
    const int last = m_dataModel->rowCount() - 1;
    if (last < 0 || rowViewportPosition(last) + rowHeight(last) <= viewport()->height())
        m_dataModel->fetchMore({});
}

// The window filled from the last row holds that row alone: the rows
// before it are read until they fill the view, and the scroll range is
// taken at once, so that the jump shows the last row at the foot with the
// rows before it above (not alone at the top of an empty grid).
void TDBGridEh::fillAboveLast()
{
    {
        const QScopedValueRollback reading(m_reading, true);
        while (m_dataModel->canFetchPrior() && verticalHeader()->length() < viewport()->height()) {
            const int rows = m_dataModel->rowCount();
            m_dataModel->fetchPrior();
            if (m_dataModel->rowCount() == rows)
                break;
        }
        m_shiftAtTop = 0; // the view goes to the end, wherever it was
    }
    const QScopedValueRollback syncing(m_syncing, true);
    QTableView::updateGeometries();
}

void TDBGridEh::verticalScrollbarValueChanged(int value)
{
    if (m_syncing) {
        QTableView::verticalScrollbarValueChanged(value);
        return;
    }
    m_shiftAtTop = 0;
    {
        const QScopedValueRollback reading(m_reading, true);
        QTableView::verticalScrollbarValueChanged(value);
        if (value == verticalScrollBar()->minimum() && m_dataModel && m_dataModel->canFetchPrior())
            m_dataModel->fetchPrior();
    }
    if (m_shiftAtTop != 0)
        keepRecordsInView(value + std::exchange(m_shiftAtTop, 0));
}

void TDBGridEh::shiftedAtTop(int rows)
{
    if (m_reading)
        m_shiftAtTop += rows;
    else
        keepRecordsInView(verticalScrollBar()->value() + rows);
}

void TDBGridEh::keepRecordsInView(int scrollValue)
{
    const QScopedValueRollback syncing(m_syncing, true);
    updateGeometries();
    verticalScrollBar()->setValue(scrollValue);
}

QModelIndex TDBGridEh::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (m_dataModel && ctrl && (action == MoveHome || action == MoveEnd)) {
        // The record goes with the jump: a record link moving it after the
        // view would read the window anew and leave the view at its top.
        action == MoveHome ? m_dataSet->first() : m_dataSet->last();
        if (action == MoveEnd)
            fillAboveLast();
        // The link may have made the row current already, on the old scroll
        // range: the view goes to the end itself.
        action == MoveHome ? scrollToTop() : scrollToBottom();
        const int row = action == MoveHome ? 0 : m_model->rowCount() - 1;
        return m_model->index(row, qMax(0, currentIndex().column()));
    }
    return QTableView::moveCursor(action, modifiers);
}
