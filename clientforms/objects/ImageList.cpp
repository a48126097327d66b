/*
 * Renders the programs' SVG drawings into two shared image lists, one in colour and one in grey,
 * and puts their pictures on actions. makeAppList walks the indexes from 0 to lastImageIndex and
 * adds one image for each, so that a picture's position in the list equals its fixed index. Both
 * lists are built on first use and then kept, and as they hold pixmaps, the GUI application object
 * must exist by then. ImageListAdd fits pictures from elsewhere to the size of a given list.
 */
#include "ImageList.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// The pictures of our own drawing behind the fixed image indexes.
const QHash<int, const char *> &pictureFiles()
{
    // Several indexes may share one drawing: 29, 34, 66 and 67 are all the clock.
    static const QHash<int, const char *> files = {
        {0, "add"}, {1, "edit"}, {2, "copy"}, {3, "delete"}, {4, "post"}, {5, "cancel"},
        {6, "up"}, {7, "down"}, {8, "first"}, {9, "last"}, {10, "picker"}, {11, "wizard"},
        {12, "refresh"}, {13, "excel"}, {20, "table"}, {23, "print"},
        {25, "users"}, {28, "plan"}, {29, "clock"}, {30, "objectgroup"}, {31, "level"},
        {32, "zone"}, {33, "group"}, {34, "clock"}, {36, "reaction"}, {40, "card"},
        {43, "table"}, {47, "key"}, {48, "layout"}, {49, "card"}, {59, "table"},
        {61, "program"}, {62, "system"}, {63, "system"}, {66, "clock"}, {67, "clock"},
        {68, "plan"}, {71, "sound"}, {72, "users"}, {73, "report"}, {74, "report"},
        {89, "controller"}, {90, "panel"}, {91, "reader"}, {92, "input"}, {93, "output"},
        {94, "button"}, {95, "pyronix"}, {99, "person"}, {100, "program"}, {101, "program"},
        {102, "program"}, {103, "report"}, {104, "program"}, {105, "program"},
        {106, "replic"}, {107, "replic"}, {109, "table"}, {113, "group"}, {114, "group"},
        {115, "person"}, {116, "group"}, {117, "design"}, {121, "panelguard"},
        {122, "level"}, {123, "guardzone"}, {124, "guardgroup"}, {125, "panelouts"},
        {129, "shleif"}, {134, "objectgroup"}, {137, "controller"}, {138, "camera"},
        {139, "camera"}, {140, "barcode"}, {141, "camera"}, {142, "camera"},
        {143, "controller"}, {144, "weight"}, {145, "weight"}, {146, "controller"},
        {147, "korvanel"}, {148, "point"}, {149, "layout"}, {150, "point"},
    };
    return files;
}

// Must not be below the highest key in pictureFiles, or the pictures past it are never put in the
// lists.
constexpr int lastImageIndex = 150;

QPixmap renderPicture(const char *name, QSize size)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
    QPixmap pixmap(size);
    // A new pixmap has undefined content; the transparent fill is also what remains when the
    // drawing can't be loaded.
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

QPixmap grayed(const QPixmap &pixmap)
{
    // This format keeps colour and alpha independent, so the loop can change each on its own.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(line[x]);
            // Halving the alpha makes the picture paler as well: opaque red (255, 0, 0) becomes
            // grey 87 with alpha 127.
            line[x] = qRgba(gray, gray, gray, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(image);
}

TImageList makeAppList(bool gray)
{
    TImageList list;
    for (int index = 0; index <= lastImageIndex; ++index) {
        const char *name = pictureFiles().value(index, nullptr);
        QPixmap pixmap = name ? renderPicture(name, list.size()) : QPixmap(list.size());
        // Indexes without a drawing, such as 14 to 19, still take a place, which keeps 20 at the
        // table picture.
        if (!name)
            pixmap.fill(Qt::transparent);
        list.add(gray ? grayed(pixmap) : pixmap);
    }
    return list;
}

} // namespace

int TImageList::add(const QPixmap &image)
{
    m_images << image;
    return int(m_images.size()) - 1;
}

QPixmap TImageList::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images[index] : QPixmap();
}

void TImageList::draw(QPainter &painter, QPoint topLeft, int index) const
{
    if (index >= 0 && index < m_images.size())
        painter.drawPixmap(topLeft, m_images[index]);
}

const TImageList &ImageListApp()
{
    static const TImageList list = makeAppList(false);
    return list;
}

const TImageList &ImageListAppGray()
{
    static const TImageList list = makeAppList(true);
    return list;
}

int ImageListAdd(TImageList &imageList, const TPicture &picture)
{
    if (picture.isEmpty() || picture.image.isNull())
        return -1;
    QImage image = picture.image;
    // Conversion to RGB32 drops the alpha channel, so just icons stay see-through.
    if (!IsIconGraphic(picture))
        image = image.convertToFormat(QImage::Format_RGB32); // a bitmap has no transparency
    if (image.size() != imageList.size())
        image = image.scaled(imageList.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return imageList.add(QPixmap::fromImage(image));
}

void SetActionImages(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        bool known = false;
        const int index = action->property("imageIndex").toInt(&known);
        // Without the known flag, an action lacking the property would read as index 0 and get the
        // "add" picture.
        if (!known || index < 0 || index >= ImageListApp().count())
            continue;
        QIcon icon(ImageListApp().image(index));
        // One index serves both lists because makeAppList builds them in the same order.
        icon.addPixmap(ImageListAppGray().image(index), QIcon::Disabled);
        action->setIcon(icon);
    }
}
