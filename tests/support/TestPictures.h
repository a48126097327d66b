#pragma once
// Pictures of one colour that tests store as photographs, and where a
// printed page shows them.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <utility>

// A JPEG of that size filled with the colour.
inline QByteArray SolidJpeg(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A JPEG whose frame header claims another size: what a picture too large
// to decode looks like, without the memory such a picture takes.
inline QByteArray JpegClaimingSize(QByteArray jpeg, const QSize &size)
{
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    // The marker, its length (2 bytes), the precision (1), then height and width.
    for (const auto &[at, value] : {std::pair{frame + 5, size.height()}, std::pair{frame + 7, size.width()}}) {
        jpeg[at] = char(value >> 8);
        jpeg[at + 1] = char(value & 0xFF);
    }
    return jpeg;
}

// Red as a JPEG keeps it: nearly pure.
inline bool IsRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}

// How many red pixels the page has, and the box around them (empty without any).
inline int RedPixels(const QImage &page)
{
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            count += IsRed(page.pixelColor(x, y)) ? 1 : 0;
    return count;
}

inline QRect RedBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsRed(page.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}
