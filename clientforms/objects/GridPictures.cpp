/*
 * Paints icons and photographs into grid cells, and returns one photograph as an image for use
 * outside the grid. ShowIcon and ShowPhoto draw for a cell whose field the caller names: they
 * check the column, fill the cell and then draw. PaintOwnerPhoto and CurrentOwnerPhoto share
 * ownerPhoto, which reads the owner's id, stamp and dismissal from the row, gets the picture
 * through the photograph cache and greys it if needed. The first passes a record of the dataset's
 * window and the cell's size, the second no record and an empty size.
 */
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
    // A brush the caller has set on the painter wins over the grid's own colour.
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
    // The lookup must point at the very dataset object that owns the field; a field of the same
    // name in another dataset does not count.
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
    // The fill comes before the picture is fetched, so old content is covered even when nothing
    // can be drawn.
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

namespace {

// The owner's photograph of a row (record none: the current one) cut to the
// box's proportions, or whole for an empty box; grey once the owner is
// dismissed, null without one.
QImage ownerPhoto(DataSet *rows, const Record *record, const QString &ownerField, DataSet *ownerPhotos,
                  const QSize &box)
{
    constexpr int cardsTableNumber = 10;
    Field *photo = rows->findField(QStringLiteral("PHOTO"));
    const Field *id = rows->findField(ownerField);
    const Field *photoDate = rows->findField(QStringLiteral("DPHOTO"));
    const Field *fired = rows->findField(QStringLiteral("DDIVORCE"));
    // DDIVORCE may be absent, and then the picture is just never greyed; the other three fields
    // are required.
    if (!photo || !id || !photoDate)
        return {};
    // Reading through the record leaves the dataset's current row where it is while other rows are
    // painted.
    const auto value = [rows, record](const Field &field) {
        return record ? rows->valueIn(field, *record) : field.value();
    };
    const int ownerId = value(*id).toInt();
    const QVariant stamp = value(*photoDate);
    // A null id converts to 0, so this covers a row without an owner too.
    if (ownerId == 0 || stamp.isNull())
        return {}; // no photograph: the standard cell only
    TPicture picture;
    if (ownerPhotos) {
        Field *blob = ownerPhotos->isActive() ? ownerPhotos->findField(QStringLiteral("PHOTO")) : nullptr;
        if (!blob)
            return {};
        GetScaledPhotoCacheFile(blob, ownerId, &picture, stamp.toDateTime(), box.width(), box.height(), true, true);
    } else {
        const int fieldIndex = int(rows->fields().indexOf(photo));
        // The blob is read only if the cache calls this reader. It refers to the local lambda
        // above and must not outlive this call.
        const BlobReader read = [&value, photo]() -> std::optional<QByteArray> { return value(*photo).toByteArray(); };
        GetScaledPhotoCacheFile({cardsTableNumber, ownerId, fieldIndex}, stamp.toDateTime(), box.width(), box.height(),
                                true, read, &picture);
    }
    if (picture.image.isNull())
        return {};
    if (fired && !value(*fired).isNull())
        SetJPEGGrayscale(picture);
    return picture.image;
}

} // namespace

void PaintOwnerPhoto(TDBGridEh *grid, QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                     const QString &ownerField, DataSet *ownerPhotos)
{
    const TColumnEh *column = grid->columnAtSection(index.column());
    DataSet *rows = grid->dataSource();
    if (!column || column->fieldName().compare(QLatin1String("PHOTO"), Qt::CaseInsensitive) != 0 || !rows)
        return;
    // Turns the grid's row into a position in the dataset's window; a negative one means there is
    // no record to read.
    const int at = grid->dataModel()->windowIndex(index.row());
    if (at < 0)
        return;
    // One pixel is left free on each side, so a 60 x 80 cell gives a 58 x 78 picture.
    const QRect box = option.rect.adjusted(1, 1, -1, -1);
    const QImage image = ownerPhoto(rows, &rows->windowRecord(at), ownerField, ownerPhotos, box.size());
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, image);
    painter->restore();
}

QImage CurrentOwnerPhoto(TDBGridEh *grid, const QString &ownerField, DataSet *ownerPhotos)
{
    DataSet *rows = grid->dataSource();
    if (!rows || !rows->isActive() || rows->isEmpty())
        return {};
    // A default QSize is -1 by -1, which counts as empty and so asks for the whole photograph.
    return ownerPhoto(rows, nullptr, ownerField, ownerPhotos, QSize());
}
