#pragma once
#include <QColor>
#include <QList>
#include <QScrollArea>

class QLabel;

// The strip of a photo frame that keeps a history: the newest photo at the
// left of what is seen, the older ones to its right, each one photo wide;
// the horizontal bar shows only while the pointer is over the strip.
class TPhotoStrip : public QScrollArea
{
    Q_OBJECT
public:
    // older: how many older photos are kept beside the newest.
    TPhotoStrip(int older, QWidget *parent);

    // Adds the newest photo in a frame of the colour, moves the others one
    // place right and drops the oldest beyond the kept ones.
    void AddPhoto(const QImage &photo, const QColor &colour, const QString &hint);
    // The photos, newest first.
    const QList<QLabel *> &Photos() const { return m_photos; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPhotos();

    int m_older;
    QList<QLabel *> m_photos;
};
