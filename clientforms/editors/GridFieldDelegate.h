#pragma once
#include "GridCellDelegate.h"

class Field;

// A grid's cells with an editor: the cell of the current record opens a
// drop-down list for a lookup field, else a DB edit over the column's field
// (with the field's edit mask), which writes what was typed into the field
// when it closes or before the dataset posts. Tab, Enter, Esc and the keys that change the row go on to
// the grid, which decides what they do.
class GridFieldDelegate : public GridCellDelegate
{
    Q_OBJECT
public:
    explicit GridFieldDelegate(TDBGridEh *grid);

    // The field a cell can be edited in: the column's, when the cell lies
    // in the current record's row and neither the field nor the dataset is
    // read-only; else none.
    Field *editableField(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};
