/*
 * Cuts the drawn frame out of a still picture, encodes it as JPEG and writes it with the time into
 * the owner's row, which is left in edit.
 */
#include "PhotoCrop.h"

#include "Clock.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Field.h"
#include "RecordCache.h"

#include <cmath>

int PortraitWidth(int height)
{
    return int(std::lround(height * 0.75));
}

QRect ClipCrop(const QRect &frame, QSize picture)
{
    // The frame's left and top stay as given: at left 600, a width of 90 on a 640 pixel picture
    // becomes 40, and a frame starting past the edge gets 0.
    const int width = qMax(0, qMin(frame.width(), picture.width() - frame.left()));
    const int height = qMax(0, qMin(frame.height(), picture.height() - frame.top()));
    return {frame.left(), frame.top(), width, height};
}

std::optional<QByteArray> CropToJpeg(const QImage &still, const QRect &frame)
{
    const QRect crop = ClipCrop(frame, still.size());
    if (crop.width() == 0 || crop.height() == 0)
        return std::nullopt;
    return BitmapToJPEG(still.copy(crop));
}

void StoreOwnerPhoto(DataSet &owners, const QByteArray &jpeg)
{
    try {
        if (owners.state() == DataSetState::Browse)
            owners.edit();
        Field *photo = owners.fieldByName(QStringLiteral("PHOTO"));
        MarkBlobModified(photo);
        photo->setValue(jpeg);
        owners.fieldByName(QStringLiteral("DPHOTO"))->setValue(AppClock().now());
    } catch (...) {
        owners.cancel();
    }
}
