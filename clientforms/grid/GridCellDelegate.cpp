/*
 * Paints a cell in two passes: the content, either the style's usual item or a centred check box,
 * and then the grid lines over it. paint() settles the selected state on a copy of the option and
 * paintCell() picks the content by the column. Both kinds of content pass through
 * initStyleOption(), where the grid can still change the look.
 */
#include "GridCellDelegate.h"

#include "TDBGridEh.h"

#include <QApplication>
#include <QPainter>

GridCellDelegate::GridCellDelegate(TDBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

bool GridCellDelegate::isChecked(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Text that is no number converts to 0, so "F" and empty text are unchecked, while "t" and
        // "-1" are checked.
        return text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || text.toInt() != 0;
    }
    return value.toLongLong() != 0 || value.toBool();
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the model's values first; in the reverse order it would overwrite
    // what the grid set.
    QStyledItemDelegate::initStyleOption(option, index);
    m_grid->applyCellParams(index, *option);
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    const bool showSelection = m_grid->hasFocus() || (m_grid->options() & TDBGridEh::dgAlwaysShowSelection);
    if (!showSelection)
        option.state &= ~QStyle::State_Selected;
    paintCell(painter, option, index);
}

void GridCellDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TColumnEh *column = m_grid->columnAtSection(index.column());
    if (column && column->showsCheckBoxes())
        paintCheckBox(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
    paintLines(painter, option);
}

void GridCellDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    // Otherwise the style would draw the raw value, such as T, behind the box.
    option.text.clear();
    QStyle *style = m_grid->style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, m_grid);
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (isChecked(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, m_grid);
    box.rect = QRect(0, 0, side, side);
    box.rect.moveCenter(option.rect.center());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_grid);
}

void GridCellDelegate::paintLines(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QRect r = option.rect;
    // The pen is restored afterwards so that it does not carry over into the next cell.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    if (m_grid->options() & TDBGridEh::dgColLines)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (m_grid->options() & TDBGridEh::dgRowLines)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}
