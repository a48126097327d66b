#pragma once
#include <QIODevice>
#include <QImage>

#include <optional>

// Pictures stored in the database (photographs, plan images, icons, the
// splash logo), remembered with the kind of graphic they were stored as.
struct TPicture
{
    // Metafiles of older databases cannot be read here; they load as nothing.
    enum class Kind { None, Jpeg, Png, Bitmap, Metafile, Icon };

    QImage image;
    Kind kind = Kind::None;

    bool isEmpty() const { return kind == Kind::None; }
};

// Reads the stream as one kind of graphic; on failure the stream is put back
// at its start and nothing is returned.
std::optional<TPicture> TryLoadGraphic(TPicture::Kind kind, QIODevice &stream);

// Tries JPEG, PNG, bitmap, metafile and icon, in that order; an empty
// picture when none fits. As bitmap, whatever was read becomes a bitmap of
// its own size.
TPicture LoadPicture(QIODevice &stream, bool asBitmap);

// The memory a decoded picture may take (1 GB: a plan of 16000 x 16000
// points); a larger one loads as nothing.
constexpr qint64 PictureMemoryLimit = qint64(1024) * 1024 * 1024;
// The size a picture's header gives, when decoding it would take more than
// the limit; nothing for a picture within it or for what is no picture. The
// stream stays where it was.
std::optional<QSize> TooLargePictureSize(QIODevice &stream);

bool IsBitmapGraphic(const TPicture &picture);
bool IsJPEGGraphic(const TPicture &picture);
bool IsIconGraphic(const TPicture &picture);
// Turns a JPEG picture into grey scale; other pictures stay as they are.
void SetJPEGGrayscale(TPicture &picture);
