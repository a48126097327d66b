#pragma once
#include <QImage>
#include <QString>

// A picture as a GIF file (giflib): reduced to 256 colours, dithered where
// it has more. Raises ReportError when the file cannot be written.
void WriteGifImage(const QImage &image, const QString &fileName);
