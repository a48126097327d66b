#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The stored look of a text or picture object of a card layout (the image
// blob of MOBJECTS): 211 bytes, little-endian, texts as a length byte and
// Windows-1251 characters. Records of the older 188-byte form (their first
// byte, the caption's length, is below 128) are read too.
struct TDataRec
{
    static constexpr int Size = 211;
    static constexpr int OldSize = 188;
    static constexpr int NoCharCase = -1; // an old record keeps no object code

    QString Caption;        // up to 128 characters (100 in the old form)
    QString FontName;       // up to 64 characters
    quint8 FontCharset = 1; // the platform's default character set
    qint32 FontHeight = 0;  // at layout scale 100 %: negative pixels, positive points
    quint32 FontColor = 0;
    quint8 FontStyle = 0;   // 1 bold, 2 italic, 4 underline, 8 strike-out
    quint32 Color = 0;      // background of the label
    bool Transparent = true; // as stored: a picture object of either form takes it
    int CharCase = 0;        // the object's code (0 to 255), or NoCharCase
    bool Earlier = false;    // read from the older 188-byte form

    // Reads either form; nothing when the bytes are too short for their form.
    static std::optional<TDataRec> fromBytes(const QByteArray &bytes);
    // The 211-byte form; texts longer than their field are cut.
    QByteArray toBytes() const;

    // A text of the older form is always drawn without fill, whatever its
    // stored flag; a current one as stored.
    bool TextTransparent() const { return Transparent || Earlier; }

    // The look of a picture object: only the marker and the transparency
    // flag are set, every other byte of the record is zero.
    static TDataRec pictureLook(bool transparent);

    // The font height at a layout scale in per cent, and back (whole-number
    // division toward zero: -22 at 200 % is stored as -11, read at 50 % as -5).
    int fontHeightAt(int scale) const;
    void setFontHeightAt(int height, int scale);
};
