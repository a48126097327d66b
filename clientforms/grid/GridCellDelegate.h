#pragma once
#include <QStyledItemDelegate>

class TDBGridEh;

// Draws the grid's cells: check boxes in check-box columns, the selection
// only while the grid has the focus (or always, with dgAlwaysShowSelection),
// and the column and row lines the grid's options ask for.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridCellDelegate(TDBGridEh *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How a yes/no column holds its value: 'T'/'F' text or a number, 0 meaning no.
    static bool isChecked(const QVariant &value);

protected:
    // Draws the cell with the look the option gives it (its selected state
    // and palette as they are).
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The grid's cell-params event has the last word on a cell's look.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintLines(QPainter *painter, const QStyleOptionViewItem &option) const;

    TDBGridEh *m_grid;
};
