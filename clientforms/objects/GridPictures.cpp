#include "GridPictures.h"

#include "DataSet.h"
#include "DataSetTableModel.h"
#include "Field.h"
#include "FieldCache.h"
#include "ImageList.h"
#include "Pictures.h"
#include "RecordCache.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

void fillCell(TDBGridEh *grid, QPainter &painter, const QRect &rect)
{
    const QBrush brush = painter.brush().style() != Qt::NoBrush ? painter.brush() : QBrush(grid->color());
    painter.fillRect(rect, brush);
}

// The column shows the field itself, or a lookup into the field's dataset
// whose result is that field.
bool columnShowsPhoto(const TColumnEh *column, const Field *field)
{
    const Field *shown = column->field();
    if (!shown)
        return false;
    if (shown == field)
        return true;
    return shown->kind() == FieldKind::Lookup && shown->lookupDataSet == field->dataSet() &&
           shown->lookupResultField.compare(field->fieldName(), Qt::CaseInsensitive) == 0;
}

} // namespace

void ShowIcon(TDBGridEh *grid, QPainter &painter, const QRect &rect, const TColumnEh *column, const Field *field,
              int imageIndex, const TImageList *imageList)
{
    if (!column || column->field() != field)
        return;
    fillCell(grid, painter, rect);
    (imageList ? *imageList : ImageListApp()).draw(painter, rect.topLeft(), imageIndex);
}

bool ShowPhoto(TDBGridEh *grid, QPainter &painter, const QRect &rect, const TColumnEh *column, Field *field, int id,
               const QDateTime &onDate, bool gray, bool needLocateID)
{
    if (!column || !field || !columnShowsPhoto(column, field))
        return false;
    fillCell(grid, painter, rect);
    TPicture picture;
    GetScaledPhotoCacheFile(field, id, &picture, onDate, rect.width(), rect.height(), true, needLocateID);
    if (!IsBitmapGraphic(picture) && !IsJPEGGraphic(picture))
        return false;
    if (gray)
        SetJPEGGrayscale(picture);
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture.image);
    painter.setRenderHints(hints);
    return true;
}

void PaintOwnerPhoto(TDBGridEh *grid, QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                     const QString &ownerField, DataSet *ownerPhotos)
{
    constexpr int cardsTableNumber = 10;
    const TColumnEh *column = grid->columnAtSection(index.column());
    DataSet *rows = grid->dataSource();
    if (!column || column->fieldName().compare(QLatin1String("PHOTO"), Qt::CaseInsensitive) != 0 || !rows)
        return;
    const int at = grid->dataModel()->windowIndex(index.row());
    Field *photo = rows->findField(QStringLiteral("PHOTO"));
    const Field *id = rows->findField(ownerField);
    const Field *photoDate = rows->findField(QStringLiteral("DPHOTO"));
    const Field *fired = rows->findField(QStringLiteral("DDIVORCE"));
    if (at < 0 || !photo || !id || !photoDate)
        return;
    const Record &record = rows->windowRecord(at);
    const int ownerId = rows->valueIn(*id, record).toInt();
    const QVariant stamp = rows->valueIn(*photoDate, record);
    if (ownerId == 0 || stamp.isNull())
        return; // no photograph: the standard cell only
    TPicture picture;
    const QRect box = option.rect.adjusted(1, 1, -1, -1);
    if (ownerPhotos) {
        Field *blob = ownerPhotos->isActive() ? ownerPhotos->findField(QStringLiteral("PHOTO")) : nullptr;
        if (!blob)
            return;
        GetScaledPhotoCacheFile(blob, ownerId, &picture, stamp.toDateTime(), box.width(), box.height(), true, true);
    } else {
        const int fieldIndex = int(rows->fields().indexOf(photo));
        const BlobReader read = [rows, photo, &record]() -> std::optional<QByteArray> {
            return rows->valueIn(*photo, record).toByteArray();
        };
        GetScaledPhotoCacheFile({cardsTableNumber, ownerId, fieldIndex}, stamp.toDateTime(), box.width(), box.height(),
                                true, read, &picture);
    }
    if (picture.image.isNull())
        return;
    if (fired && !rows->valueIn(*fired, record).isNull())
        SetJPEGGrayscale(picture);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, picture.image);
    painter->restore();
}
