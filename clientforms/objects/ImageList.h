#pragma once
#include "Pictures.h"

#include <QList>
#include <QPixmap>
#include <QSize>

class QAction;
class QPainter;

// A list of equally sized images addressed by index, as menus, trees and
// grid cells draw them.
class TImageList
{
public:
    explicit TImageList(QSize size = QSize(20, 20)) : m_size(size) {}

    QSize size() const { return m_size; }
    int count() const { return int(m_images.size()); }
    // Adds an image of the list's size; returns its index.
    int add(const QPixmap &image);
    // The image at index; a null pixmap for an index outside the list.
    QPixmap image(int index) const;
    // Draws the image with its top left corner at the point; nothing for an
    // index outside the list.
    void draw(QPainter &painter, QPoint topLeft, int index) const;

private:
    QSize m_size;
    QList<QPixmap> m_images;
};

// The programs' shared image list (20 x 20): the pictures of the icon
// actions and table actions by their fixed image indexes. Indexes without a
// picture of their own hold an empty image, so every index stays in place.
const TImageList &ImageListApp();
// The same pictures in grey, for disabled and inactive items.
const TImageList &ImageListAppGray();

// Gives each action the picture of its "imageIndex" property in the shared
// list (grey when disabled); actions without one keep their icon.
void SetActionImages(const QList<QAction *> &actions);

// Adds a picture: an icon keeps its transparency; a picture of exactly the
// list's size is added as it is; any other is stretched to the list's size.
// Returns the new index, or -1 for an empty picture.
int ImageListAdd(TImageList &imageList, const TPicture &picture);
