/*
 * A widget that paints one picture, either stretched over its area or, for an icon, at its own
 * size. The setters replace the picture or its mode and request a repaint; paintEvent then does
 * the drawing. Transparency is worked out in a copy at each paint, so m_picture stays as it was
 * set.
 */
#include "TMImage.h"

#include <QPainter>

TMImage::TMImage(QWidget *owner) : QWidget(owner)
{
    // Elements 1 and 12 to 15 are left as invalid variants.
    Params[0] = false;
    Params[2] = QString();
    Params[3] = 0;
    Params[4] = 0;
    Params[5] = QString();
    Params[6] = QString();
    for (int i = 7; i <= 11; ++i)
        Params[size_t(i)] = 0;
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMImage::setBitmap(const QImage &bitmap)
{
    m_picture = bitmap;
    m_isIcon = false;
    update();
}

void TMImage::setIcon(const QImage &icon)
{
    m_picture = icon;
    m_isIcon = true;
    update();
}

void TMImage::clearPicture()
{
    m_picture = QImage();
    m_isIcon = false;
    update();
}

void TMImage::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

// A transparent bitmap takes its transparent colour from its bottom-left
// pixel, as bitmaps of plan looks are drawn with a plain surround.
QImage TMImage::shownImage() const
{
    if (!m_transparent || m_isIcon || m_picture.isNull())
        return m_picture;
    // The format gives each pixel 32 bits with alpha, which the QRgb cast and the clearing below
    // need. Pixels of the exact key colour are cleared wherever they lie, not only in the
    // surround.
    QImage image = m_picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

void TMImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_isIcon)
        painter.drawImage(QPoint(0, 0), m_picture);
    else
        painter.drawImage(rect(), shownImage());
}
