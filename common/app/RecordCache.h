#pragma once
#include "Pictures.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Blobs (photographs, layouts, object images, sounds, long texts) kept as
// files in the program's cache folder, named after table number, record id
// and field index and stamped with the record's change date: a file is
// reused while its modification time equals the stamp and made again when
// the stamp moves. An empty current file means the field is empty, and the
// database is not read again until the stamp changes, unless the caller
// knows the field holds a value.

struct TCacheKey
{
    int table = 0;    // absolute table number
    int recordId = 0;
    int field = 0;    // the field's position in its table
};

// Reads the blob when a file must be made: nothing when the record cannot be
// read (nothing is cached then), a null array for a null blob.
using BlobReader = std::function<std::optional<QByteArray>()>;
// The same for a text blob, read as text.
using TextReader = std::function<std::optional<QString>()>;

// What the caller knows of the field without reading its blob. A field known
// to hold a value is read again when its file is empty: that file was not
// made from this value (a blob set without moving its change date, a file
// of that name left by hand or by a full disk).
enum class TBlobContent { Unknown, NotEmpty };

// A picture at a scale (0 for the stored size); the file name, or empty when
// there is no picture. The picture itself is loaded into *picture when given.
QString MakePhotoCacheFile(const TCacheKey &key, const QDateTime &stamp, double scale, bool asBitmap,
                           const BlobReader &read, TPicture *picture = nullptr,
                           TBlobContent content = TBlobContent::Unknown);
// A picture cut to a box's proportions and bounded in height: thumbnails and
// large views of one photograph get files of their own.
QString GetScaledPhotoCacheFile(const TCacheKey &key, const QDateTime &stamp, int boxWidth, int boxHeight,
                                bool thumbnail, const BlobReader &read, TPicture *picture = nullptr,
                                TBlobContent content = TBlobContent::Unknown);
// A sound (".wav"); empty when there is none.
QString MakeSoundCacheFile(const TCacheKey &key, const QDateTime &stamp, const BlobReader &read);
// A text (".txt", Windows-1251 lines); its lines are also left in *lines.
QString GetTextCacheFile(const TCacheKey &key, const QDateTime &stamp, const TextReader &read,
                         QStringList *lines = nullptr);

// JPEG of quality 90, as the scaled pictures are kept.
QByteArray BitmapToJPEG(const QImage &image);
