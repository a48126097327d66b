#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

// What tells pictures of equal pixels from others: their size, format and
// a 128-bit hash of their pixels.
QByteArray PicturePixelsKey(const QImage &image);

// The pictures of one exported document as PNG files in a folder of its
// own beside it, named after it: "journal.html" keeps them in
// "journal_files". Each distinct picture is written once, when it is first
// added, however often the pages show it (a photo on every row of a long
// journal), and is not held in memory after that.
class ReportPictureFiles
{
public:
    explicit ReportPictureFiles(const QString &documentName);

    // The picture's link relative to the document (percent-encoded); a
    // picture with the same pixels as one added before gets that one's.
    // Raises ReportError when its file cannot be written.
    QString add(const QImage &image);

private:
    QString fileName(qsizetype index) const;

    QString m_folder;     // the folder's name, beside the document
    QString m_folderPath; // and its path
    bool m_folderMade = false;
    QHash<QByteArray, qsizetype> m_byPixels;
};

// The values last made of pictures, by their pixels, up to a bound: a
// photo on every row keeps its value, one seen long ago is made again.
template <typename Value>
class RecentPictures
{
public:
    template <typename Make>
    const Value &value(const QImage &image, Make make)
    {
        const QByteArray key = PicturePixelsKey(image);
        if (const auto found = m_values.constFind(key); found != m_values.constEnd())
            return *found;
        if (m_values.size() >= mostHeld)
            m_values.remove(m_order.takeFirst());
        m_order << key;
        return *m_values.insert(key, make(image));
    }

private:
    static constexpr qsizetype mostHeld = 256;
    QHash<QByteArray, Value> m_values;
    QList<QByteArray> m_order;
};

// A picture as PNG bytes.
QByteArray PngBytes(const QImage &image);
