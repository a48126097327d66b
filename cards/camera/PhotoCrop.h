#pragma once
#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>

class DataSet;

// The crop frame of the web camera window: the part of a still frame that
// becomes a card owner's photograph.

// A frame drawn on the still picture keeps its height and becomes a 3 : 4
// portrait: the width is the height x 0.75, rounded.
int PortraitWidth(int height);

// The frame clipped at the picture's right and bottom edges; frame and
// picture share one origin.
QRect ClipCrop(const QRect &frame, QSize picture);

// The cropped part as JPEG; none when the clipped frame is empty.
std::optional<QByteArray> CropToJpeg(const QImage &still, const QRect &frame);

// Puts the picture into the current owner's PHOTO, stamped now (DPHOTO);
// the owner editor posts the row. A failure cancels the row's edit.
void StoreOwnerPhoto(DataSet &owners, const QByteArray &jpeg);
