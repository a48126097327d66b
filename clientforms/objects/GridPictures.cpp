#include "GridPictures.h"

#include "DataSet.h"
#include "Field.h"
#include "FieldCache.h"
#include "ImageList.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <QPainter>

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
