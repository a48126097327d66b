#include "OwnerPhotoDelegate.h"

#include "GridPictures.h"
#include "TDBGridEh.h"
#include "TableDrawing.h"

TOwnerPhotoDelegate::TOwnerPhotoDelegate(TDBGridEh *grid, const QString &ownerField)
    : GridCellDelegate(grid), m_grid(grid), m_ownerField(ownerField)
{
}

void TOwnerPhotoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    TableDrawing::DBGridDrawColumn(m_grid, option, index);
    paintCell(painter, option, index);
    PaintOwnerPhoto(m_grid, painter, option, index, m_ownerField);
}
