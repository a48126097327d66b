#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>

#include <vector>

class FBDatabase;
class TMImage;

// The in-memory store of the pictures of every object look (OIMAGES), one
// per program: per look one list of bitmaps (JPEG pictures become bitmaps),
// one list of icons, or one entry per picture of another format (PNG,
// metafile) carrying its picture index. Filled on first use; rebuilt by
// LoadImages when looks or their pictures changed.
class TFormImages : public QObject
{
    Q_OBJECT
public:
    explicit TFormImages(FBDatabase &database, QObject *parent = nullptr);

    // Rebuilds the store from OIMAGES; rows whose picture cannot be read are
    // skipped without a message.
    void LoadImages();
    // Puts picture index of the look into the image; true when a bitmap or
    // a picture was copied; false for an unknown look or index, and after an
    // icon was copied (an icon is shown but never counts as drawn, so icon
    // looks take no part in frame animation).
    bool DrawImage(TMImage *image, int imageType, int index);

    bool isEmpty() const { return m_store.empty(); }

    // Picture sizes of frames that have no picture of their own.
    static constexpr QSize PhotoFrameSize{75, 100};

private:
    struct TStoreEntry
    {
        enum class Kind { Bitmaps, Icons, Picture };
        Kind kind;
        int look;             // the component's tag: OBJECTS.ID
        QSize size;           // the list's size
        QList<QImage> images; // a list's pictures by index; one for a picture entry
        int index = 0;        // a picture entry's index (its hint)
    };

    void fileBitmap(int look, int index, QImage bitmap);
    void fileIcon(int look, int index, const QImage &icon);
    void filePicture(int look, int index, const QImage &picture);
    TStoreEntry *currentList(int look, TStoreEntry::Kind kind, QSize size);

    FBDatabase &m_database;
    std::vector<TStoreEntry> m_store;
    int m_currentList = -1; // the list pictures are filed into
};
