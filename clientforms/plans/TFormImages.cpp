/*
 * Reads the pictures of all object looks into m_store and copies them from there into TMImage
 * controls. LoadImages walks the rows sorted by look and index, chooses a source by object kind
 * and files each picture as a bitmap, an icon or a single picture entry. Filing relies on that
 * order and on m_currentList, the position of the list being filled. DrawImage searches the
 * finished store and loads it first when it is empty.
 */
#include "TFormImages.h"

#include "CommonConvert.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "PlanKinds.h"
#include "RecordCache.h"
#include "TMImage.h"
#include "TableNumbers.h"

#include <QPainter>

namespace {

// Zero-based position of IMAGE in the row, part of the key given to the photo cache.
constexpr int imageFieldIndex = 3; // OIMAGES: POBJECT, ITYPE, ID, IMAGE

QImage emptyBitmap(const QSize &size)
{
    // A new QImage holds undefined pixels until it is filled.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The bitmap cut or extended to the list's size, never stretched.
QImage fitted(const QImage &bitmap, const QSize &size)
{
    if (bitmap.size() == size)
        return bitmap.convertToFormat(QImage::Format_RGB32);
    // A smaller bitmap keeps its place at the top left and gets white at the right and bottom; a
    // larger one loses what lies beyond the size.
    QImage image = emptyBitmap(size);
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), bitmap);
    return image;
}

} // namespace

TFormImages::TFormImages(FBDatabase &database, QObject *parent) : QObject(parent), m_database(database)
{
}

void TFormImages::LoadImages()
{
    m_store.clear();
    // The position points into m_store, so it must be reset together with it.
    m_currentList = -1;
    FBTransaction transaction(&m_database, FBTransaction::readParams());
    transaction.start();
    FBStatement rows(&m_database, &transaction);
    // The order keeps a look's rows together with rising indices, as currentList and the filling
    // of gaps need. The left join keeps rows without a card layout, whose M columns are then null.
    rows.setSQL(QStringLiteral("SELECT I.POBJECT, I.ITYPE, I.ID, I.DIMAGE, O.OTYPE, M.ID, M.W, M.H FROM OIMAGES I"
                               " JOIN OBJECTS O ON O.ID = I.POBJECT LEFT JOIN MAKETS M ON M.ID = I.ITYPE"
                               " ORDER BY I.POBJECT, I.ITYPE, I.ID"));
    rows.execute();
    FBStatement blob(&m_database, &transaction);
    blob.setSQL(QStringLiteral("SELECT IMAGE FROM OIMAGES WHERE ID = ?"));
    QImage layoutPicture; // the empty picture of the last card-layout row with a layout
    while (rows.fetch()) {
        const int look = rows.asInt(0);
        const int id = rows.asInt(2);
        int index = rows.asInt(1);
        switch (PlanKinds::PictureOf(rows.asInt(4))) {
        case PlanKinds::TPictureSource::PhotoFrame:
            // Frames go to index 1, the default picture index of TMImage, with a blank at 0. For
            // card layouts ITYPE is the layout's ID and could not serve as an index.
            fileBitmap(look, 1, emptyBitmap(PhotoFrameSize));
            continue;
        case PlanKinds::TPictureSource::CardLayout:
            if (!rows.isNull(5))
                layoutPicture = emptyBitmap(QSize(mmToPixel(rows.asInt(6)), mmToPixel(rows.asInt(7))));
            // A row without a layout takes the size of the last one read; before any layout was
            // read it is skipped.
            if (!layoutPicture.isNull())
                fileBitmap(look, 1, layoutPicture);
            continue;
        case PlanKinds::TPictureSource::None:
            continue;
        case PlanKinds::TPictureSource::Stored:
            break;
        }
        // The reader tells a null IMAGE (empty bytes) from a vanished row (no value). It closes
        // the cursor so that the statement can be executed again for the next row.
        const BlobReader read = [&]() -> std::optional<QByteArray> {
            blob.setParam(0, id);
            blob.execute();
            std::optional<QByteArray> bytes;
            if (blob.fetch())
                bytes = blob.isNull(0) ? QByteArray() : blob.asBlob(0);
            blob.close();
            return bytes;
        };
        TPicture picture;
        MakePhotoCacheFile({TableNumber::ObjectImages, id, imageFieldIndex}, rows.asDateTime(3), 0, false, read,
                           &picture);
        if (picture.isEmpty() || picture.image.isNull())
            continue;
        switch (picture.kind) {
        case TPicture::Kind::Bitmap:
        case TPicture::Kind::Jpeg:
            fileBitmap(look, index, picture.image);
            break;
        case TPicture::Kind::Icon:
            fileIcon(look, index, picture.image);
            break;
        default:
            filePicture(look, index, picture.image);
        }
    }
    transaction.commit();
}

// The list pictures of the look are filed into: the current one when it is
// the look's and of the kind, else a new one of the first picture's size.
TFormImages::TStoreEntry *TFormImages::currentList(int look, TStoreEntry::Kind kind, QSize size)
{
    // A change of look or kind opens a new list. The position is kept as an index because
    // push_back may move the entries; for the same reason the returned pointer holds only until
    // the store grows again.
    if (m_currentList < 0 || m_store[size_t(m_currentList)].look != look || m_store[size_t(m_currentList)].kind != kind) {
        m_store.push_back({kind, look, size, {}, 0});
        m_currentList = int(m_store.size()) - 1;
    }
    return &m_store[size_t(m_currentList)];
}

// Empty bitmaps fill the indices below the picture's, so that it lands at its
// index when the rows come in index order; a second picture for an index
// already filled lands at the end.
void TFormImages::fileBitmap(int look, int index, QImage bitmap)
{
    TStoreEntry *list = currentList(look, TStoreEntry::Kind::Bitmaps, bitmap.size());
    // For a new list and index 2, blanks go to 0 and 1 and the picture to 2; a further picture for
    // index 2 lands at 3.
    while (list->images.size() < index)
        list->images << emptyBitmap(list->size);
    list->images << fitted(bitmap, list->size);
}

void TFormImages::fileIcon(int look, int index, const QImage &icon)
{
    TStoreEntry *list = currentList(look, TStoreEntry::Kind::Icons, icon.size());
    // Gaps are filled with the icon itself, not with blanks, so lower indices show the same icon.
    while (list->images.size() < index)
        list->images << icon;
    list->images << icon;
}

// Two pictures of one look filed under one index get successive indices.
void TFormImages::filePicture(int look, int index, const QImage &picture)
{
    // Compares with the last entry of the store only: after an entry of this look at index 1,
    // another picture for index 1 gets 2.
    if (!m_store.empty()) {
        const TStoreEntry &previous = m_store.back();
        if (previous.kind == TStoreEntry::Kind::Picture && previous.look == look && previous.index >= index)
            index = previous.index + 1;
    }
    m_store.push_back({TStoreEntry::Kind::Picture, look, picture.size(), {picture}, index});
}

bool TFormImages::DrawImage(TMImage *image, int imageType, int index)
{
    // If loading files nothing, the store stays empty and the next call reads the database again.
    if (isEmpty())
        LoadImages();
    const TStoreEntry *list = nullptr;
    for (const TStoreEntry &entry : m_store) {
        if (entry.look != imageType)
            continue;
        // Picture entries are matched one by one by their index, while the first bitmap or icon
        // list of the look ends the search and is indexed below.
        if (entry.kind == TStoreEntry::Kind::Picture) {
            if (entry.index != index)
                continue;
            image->setBitmap(entry.images.first());
            return true;
        }
        list = &entry;
        break;
    }
    if (!list || index < 0 || index >= list->images.size())
        return false;
    if (list->kind == TStoreEntry::Kind::Icons) {
        image->setIcon(list->images.at(index));
        return false;
    }
    image->setBitmap(list->images.at(index));
    return true;
}
