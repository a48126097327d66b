#pragma once
#include <QDateTime>
#include <QImage>
#include <QRect>

class DataSet;
class Field;
class QModelIndex;
class QStyleOptionViewItem;
class QPainter;
class TColumnEh;
class TDBGridEh;
class TImageList;

// Pictures that hosts paint into grid cells from their cell drawing.

// Fills the cell and draws the image at its top left corner, only when the
// column shows the field. Without an image list the shared one is used.
void ShowIcon(TDBGridEh *grid, QPainter &painter, const QRect &rect, const TColumnEh *column, const Field *field,
              int imageIndex, const TImageList *imageList = nullptr);

// Fills the cell and stretches the photograph held in the blob field (row
// id, change stamp onDate) into it, through the photograph cache; a JPEG is
// shown grey when asked. Only when the column shows the field or a lookup of
// it. With needLocateID the field's dataset is moved to the row first.
// Returns whether a picture was drawn: a missing or unreadable picture
// leaves the cell filled and empty.
bool ShowPhoto(TDBGridEh *grid, QPainter &painter, const QRect &rect, const TColumnEh *column, Field *field, int id,
               const QDateTime &onDate, bool gray, bool needLocateID);

// Paints the card owner's photograph of the painted row over its cell of the
// PHOTO column: the owner's id in ownerField, the photo's change stamp in
// DPHOTO, grey once DDIVORCE is set; read through the photograph cache keyed
// by owner and stamp, so that scrolling reads no blob twice. The blob is the
// row's PHOTO field, or with ownerPhotos the PHOTO field of that cards table,
// moved to the owner's row when the cache needs the blob. Nothing for a row
// without a photograph or a cell of another column.
void PaintOwnerPhoto(TDBGridEh *grid, QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                     const QString &ownerField, DataSet *ownerPhotos = nullptr);

// The same photograph for the dataset's current row, as a print shows it:
// whole, at its stored size; null when the row has none.
QImage CurrentOwnerPhoto(TDBGridEh *grid, const QString &ownerField, DataSet *ownerPhotos = nullptr);
