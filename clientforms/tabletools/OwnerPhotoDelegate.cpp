/*
 * Draws the owner's photograph over the normally painted cell, and gives the grid two callbacks
 * that supply the same pictures outside painting. Both ways stop showing photographs once a
 * separately given photo table is gone.
 */
#include "OwnerPhotoDelegate.h"

#include "GridPictures.h"
#include "TDBGridEh.h"
#include "TColumnEh.h"
#include "TableDrawing.h"

TOwnerPhotoDelegate::TOwnerPhotoDelegate(TDBGridEh *grid, const QString &ownerField, DataSet *ownerPhotos)
    : GridCellDelegate(grid), m_grid(grid), m_ownerField(ownerField), m_ownerPhotos(ownerPhotos),
      m_photosElsewhere(ownerPhotos)
{
    // A print of the grid shows the same photographs.
    const QPointer<DataSet> photos(ownerPhotos);
    // The QPointer turns null when the table is deleted; this flag tells that case from no table
    // having been given, where the null pointer is passed on.
    const bool photosElsewhere = m_photosElsewhere;
    grid->cellPictures.inColumn = [](const TColumnEh &column) {
        return column.fieldName().compare(QLatin1String("PHOTO"), Qt::CaseInsensitive) == 0;
    };
    grid->cellPictures.ofCurrentRecord = [ownerField, photos, photosElsewhere](TDBGridEh &shown, const TColumnEh &) {
        if (photosElsewhere && !photos)
            return QImage(); // the cards table is gone
        return CurrentOwnerPhoto(&shown, ownerField, photos);
    };
}

void TOwnerPhotoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    TableDrawing::DBGridDrawColumn(m_grid, option, index);
    // The cell is painted first, since the photograph would otherwise be covered.
    paintCell(painter, option, index);
    if (m_photosElsewhere && !m_ownerPhotos)
        return; // the cards table is gone
    PaintOwnerPhoto(m_grid, painter, option, index, m_ownerField, m_ownerPhotos);
}
