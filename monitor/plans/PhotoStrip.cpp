/*
 * Keeps a row of photo labels on one wide canvas and scrolls it behind a view one photo wide.
 * AddPhoto trims the list and puts the new label at its front, then layoutPhotos turns list order
 * into positions, so index 0 is the leftmost photo. A resize lays the row out again, while
 * entering and leaving the strip switch the scroll bar.
 */
#include "PhotoStrip.h"

#include "RowColour.h"

#include <QCursor>
#include <QLabel>
#include <QScrollBar>

TPhotoStrip::TPhotoStrip(int older, QWidget *parent) : QScrollArea(parent), m_older(qMax(0, older))
{
    setObjectName(QStringLiteral("ScrollBoxPhotos"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::PointingHandCursor);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    QPalette white = canvas->palette();
    white.setColor(QPalette::Window, Qt::white);
    canvas->setPalette(white);
    setWidget(canvas);
    setWidgetResizable(false);
    hide();
}

void TPhotoStrip::AddPhoto(const QImage &photo, const QColor &colour, const QString &hint)
{
    // Trimming before the insert leaves m_older + 1 labels at most: with m_older 3 and 4 labels
    // held, one goes and the new one makes 4 again.
    while (m_photos.size() > m_older)
        delete m_photos.takeLast();
    auto *frame = new QLabel(widget());
    frame->setScaledContents(true);
    frame->setPixmap(QPixmap::fromImage(photo));
    frame->setToolTip(hint);
    // The frame in the event's colour (the window's when the event has
    // none of its own); clicks go through to the strip.
    const QColor shown = IsOwnRowColour(colour, palette()) ? colour : palette().color(QPalette::Window);
    frame->setStyleSheet(QStringLiteral("QLabel { border: 2px solid %1; }").arg(shown.name()));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown.
    frame->show();
    m_photos.prepend(frame);
    setToolTip(hint);
    layoutPhotos();
    horizontalScrollBar()->setValue(0);
}

void TPhotoStrip::layoutPhotos()
{
    // The strip's own size: a hidden strip's viewport is laid out only when shown.
    const QSize size = this->size();
    for (int i = 0; i < m_photos.size(); ++i)
        m_photos[i]->setGeometry(i * size.width(), 0, size.width(), size.height());
    // The scroll area does not resize the canvas itself, so its width must follow the photo count
    // here.
    widget()->resize(qMax(1, int(m_photos.size())) * size.width(), size.height());
}

void TPhotoStrip::enterEvent(QEnterEvent *event)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScrollArea::enterEvent(event);
}

void TPhotoStrip::leaveEvent(QEvent *event)
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollArea::leaveEvent(event);
}

void TPhotoStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutPhotos();
}
