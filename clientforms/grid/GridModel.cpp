/*
 * Answers the look roles of cells and headers from the grid's column at that section and passes
 * other roles to the source model. Nothing is cached, so each request sees the column's present
 * font, colours and caption.
 */
#include "GridModel.h"

#include "TDBGridEh.h"

GridModel::GridModel(TDBGridEh *grid) : QIdentityProxyModel(grid), m_grid(grid) {}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    const TColumnEh *column = m_grid->columnAtSection(index.column());
    // A section with no column object shows the source's data unchanged.
    if (!column)
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::FontRole:
        // A column without a font of its own answers with the grid's, and its colours fall back
        // the same way.
        return column->font();
    case Qt::ForegroundRole:
        return column->fontColor();
    case Qt::BackgroundRole:
        return column->color();
    case Qt::ToolTipRole:
        // The tool tip repeats the cell's display text; an empty variant means no tool tip.
        return m_grid->cellHints() ? QIdentityProxyModel::data(index, Qt::DisplayRole) : QVariant();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) // the row indicator: no numbers
        return role == Qt::DisplayRole ? QVariant(QString()) : QIdentityProxyModel::headerData(section, orientation, role);
    const TColumnEh *column = m_grid->columnAtSection(section);
    if (!column)
        return QIdentityProxyModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        // A caption "group|name" shows the group above the column's own name.
        return column->titleCaption().replace(u'|', u'\n');
    case Qt::ToolTipRole:
        return m_grid->cellHints() ? QVariant(column->titleCaption()) : QVariant();
    case Qt::FontRole:
        return column->titleFont();
    case Qt::ForegroundRole:
        return column->titleFontColor();
    case Qt::BackgroundRole:
        return column->titleColor();
    case Qt::DecorationRole:
        // A null icon is reported as no decoration at all.
        return column->titleImage().isNull() ? QVariant() : QVariant(column->titleImage());
    default:
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
}
