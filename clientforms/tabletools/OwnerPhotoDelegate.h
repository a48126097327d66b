#pragma once
// The cell drawing of grids whose rows name a card owner: the table tools'
// look first, then the owner's photograph over the cell of the PHOTO column.
// It gives the grid the photographs a print of it shows (onGetCellPicture).
#include "DataSet.h"
#include "GridCellDelegate.h"

#include <QPointer>
#include <QString>

class TDBGridEh;

class TOwnerPhotoDelegate : public GridCellDelegate
{
    Q_OBJECT
public:
    // ownerField: the column holding the owner's id ("ID" in an owners grid);
    // ownerPhotos: where the photographs are read when the rows hold none
    // (see PaintOwnerPhoto).
    TOwnerPhotoDelegate(TDBGridEh *grid, const QString &ownerField, DataSet *ownerPhotos = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override;

private:
    TDBGridEh *m_grid;
    QString m_ownerField;
    QPointer<DataSet> m_ownerPhotos;
    bool m_photosElsewhere;
};
