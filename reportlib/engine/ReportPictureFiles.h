#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

// What tells pictures of equal pixels from others: their size, format and
// a 128-bit hash of their pixels.
QByteArray PicturePixelsKey(const QImage &image);

// The PNG pictures of one exported document, each distinct picture kept
// once however often its pages show it (a photo on every row of a long
// journal), so that the document can refer to it instead of repeating it.
// Pictures that go beside the document go to a folder named after it:
// "journal.html" keeps them in "journal_files".
class ReportPictureFiles
{
public:
    explicit ReportPictureFiles(const QString &documentName);

    // The picture's number; a picture with the same pixels as one added
    // before gets that one's number.
    qsizetype add(const QImage &image);

    QByteArray png(qsizetype index) const { return m_pictures.at(index).png; }
    QSize size(qsizetype index) const { return m_pictures.at(index).size; }
    int uses(qsizetype index) const { return m_pictures.at(index).uses; }
    qsizetype count() const { return m_pictures.size(); }

    // Where the picture's file is: relative to the document, as a link
    // (percent-encoded) and as it is; and as a path on disk.
    QString link(qsizetype index) const;
    QString relativeName(qsizetype index) const;
    QString path(qsizetype index) const;

    // Writes the files of the pictures used at least this many times;
    // raises ReportError when one cannot be written.
    void save(int minimumUses = 1) const;

private:
    struct Picture
    {
        QByteArray png;
        QSize size;
        int uses = 0;
    };

    QString fileName(qsizetype index) const;

    QString m_folder;     // the folder's name, beside the document
    QString m_folderPath; // and its path
    QList<Picture> m_pictures;
    QHash<QByteArray, qsizetype> m_byPixels;
};
