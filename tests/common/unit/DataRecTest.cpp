/*
 * Fixes the byte layout of a label record in its current form of 211 bytes and in an old form of
 * 188. The fixtures are laid out by offset with put(), putText() and put32(), so reading is
 * checked against known bytes and not just against the record's own writer. Both forms are read,
 * while toBytes() gives the current one. The other tests cover lengths, font heights and the
 * picture look.
 */
#include "DataRec.h"

#include "Win1251.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Replaces as many bytes as it puts in, so later offsets do not move as long as the data fits.
void put(QByteArray &bytes, int offset, const QByteArray &data)
{
    bytes.replace(offset, data.size(), data);
}

// A text is a length byte followed by its Windows-1251 bytes, one per character: "Пропуск №1"
// gives length 10. The rest of the field stays zero.
void putText(QByteArray &bytes, int offset, const QString &text)
{
    const QByteArray encoded = toWin1251(text);
    bytes[offset] = char(encoded.size());
    put(bytes, offset + 1, encoded);
}

void put32(QByteArray &bytes, int offset, qint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// A label record laid out byte by byte as the layouts store it.
QByteArray currentFixture()
{
    // The offsets follow from the field widths: the caption's length is at 1 and its 128 bytes at
    // 2 to 129, the font name's length at 130 and its 64 bytes at 131 to 194, so the charset is at
    // 195.
    QByteArray bytes(211, '\0');
    bytes[0] = char(128);
    putText(bytes, 1, QStringLiteral("Пропуск №1"));
    putText(bytes, 130, QStringLiteral("Arial"));
    bytes[195] = char(204); // RUSSIAN_CHARSET
    put32(bytes, 196, -16);
    put32(bytes, 200, 0x000000FF);
    bytes[204] = char(1 | 4);
    put32(bytes, 205, 0x00FFFFFF);
    bytes[209] = 0;
    bytes[210] = char(200);
    return bytes;
}

QByteArray oldFixture()
{
    // This form starts directly with the caption's length, and its 32-bit fields lie at multiples
    // of four, which leaves unused bytes such as 167.
    QByteArray bytes(188, '\0');
    // The character 1 in front is part of the stored text, but the caption is read without it.
    putText(bytes, 0, QStringLiteral("\x01Гость"));
    putText(bytes, 101, QStringLiteral("Times New Roman"));
    bytes[166] = char(204);
    put32(bytes, 168, 12);
    put32(bytes, 172, 0x00112233);
    bytes[176] = char(2);
    put32(bytes, 180, 0x00445566);
    bytes[184] = 0; // not transparent: a picture is drawn filled, a text of this form never is
    return bytes;
}

} // namespace

TEST(DataRec, CurrentRecordReadsEveryFieldAndWritesTheSameBytes)
{
    const auto rec = TDataRec::fromBytes(currentFixture());
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->Caption, QStringLiteral("Пропуск №1"));
    EXPECT_EQ(rec->FontName, QStringLiteral("Arial"));
    EXPECT_EQ(rec->FontCharset, 204);
    EXPECT_EQ(rec->FontHeight, -16);
    EXPECT_EQ(rec->FontColor, 0x000000FFu);
    EXPECT_EQ(rec->FontStyle, 5);
    EXPECT_EQ(rec->Color, 0x00FFFFFFu);
    EXPECT_FALSE(rec->Transparent);
    EXPECT_EQ(rec->CharCase, 200);
    EXPECT_EQ(rec->toBytes(), currentFixture());
}

TEST(DataRec, OldRecordIsReadAndWrittenInTheCurrentForm)
{
    const auto rec = TDataRec::fromBytes(oldFixture());
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->Caption, QStringLiteral("Гость"));
    EXPECT_EQ(rec->FontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(rec->FontCharset, 204);
    EXPECT_EQ(rec->FontHeight, 12);
    EXPECT_EQ(rec->FontColor, 0x00112233u);
    EXPECT_EQ(rec->FontStyle, 2);
    EXPECT_EQ(rec->Color, 0x00445566u);
    EXPECT_FALSE(rec->Transparent) << "a picture takes the stored flag at offset 184";
    EXPECT_TRUE(rec->TextTransparent()) << "a text of this form has no fill";
    EXPECT_EQ(rec->CharCase, TDataRec::NoCharCase);
    QByteArray transparent = oldFixture();
    transparent[184] = 1;
    EXPECT_TRUE(TDataRec::fromBytes(transparent)->Transparent);

    const QByteArray written = rec->toBytes();
    ASSERT_EQ(written.size(), 211);
    EXPECT_EQ(quint8(written[0]), 128);
    // The old form stores no such field; it is read as NoCharCase and written as 0.
    EXPECT_EQ(quint8(written[210]), 0);
    EXPECT_EQ(TDataRec::fromBytes(written)->Caption, QStringLiteral("Гость"));
}

TEST(DataRec, ShortOrOverlongDataIsHandled)
{
    EXPECT_FALSE(TDataRec::fromBytes(QByteArray()).has_value());
    // One byte short of the full form, as is the old record below, and both are refused.
    EXPECT_FALSE(TDataRec::fromBytes(currentFixture().left(210)).has_value());
    EXPECT_FALSE(TDataRec::fromBytes(oldFixture().left(187)).has_value());

    TDataRec rec;
    // Texts longer than their fields are cut when written: 200 characters to 128 and 80 to 64.
    rec.Caption = QString(200, QChar(u'Я'));
    rec.FontName = QString(80, QLatin1Char('F'));
    const QByteArray bytes = rec.toBytes();
    EXPECT_EQ(quint8(bytes[1]), 128);
    EXPECT_EQ(quint8(bytes[130]), 64);
    EXPECT_EQ(TDataRec::fromBytes(bytes)->Caption.size(), 128);
}

TEST(DataRec, FontHeightFollowsTheLayoutScale)
{
    TDataRec rec;
    // The height is kept for scale 100: -16 gives -16 * 150 / 100 = -24 at 150, and -24 set at 150
    // is stored as -16 again.
    rec.setFontHeightAt(-16, 100);
    EXPECT_EQ(rec.fontHeightAt(150), -24);
    rec.setFontHeightAt(-24, 150);
    EXPECT_EQ(rec.FontHeight, -16);
    EXPECT_EQ(rec.fontHeightAt(100), -16);
}

// A record written at one zoom and read at another, as the stored layouts
// and plans are shared between programs running at different zooms.
TEST(DataRec, FontHeightScalesByWholeNumberDivisionTowardZero)
{
    struct Case
    {
        int height, writtenAt, stored, readAt, shown;
    };
    // -22 written at 200 is stored as -11, and at 50 that gives -5.5, shown as -5. What the stored
    // value loses stays lost: -7 at 300 becomes -2, which is -10 at 500.
    for (const Case &c : {Case{-22, 200, -11, 50, -5}, Case{-22, 200, -11, 100, -11}, Case{-15, 150, -10, 75, -7},
                          Case{12, 100, 12, 50, 6}, Case{-7, 300, -2, 500, -10}}) {
        TDataRec rec;
        rec.setFontHeightAt(c.height, c.writtenAt);
        EXPECT_EQ(rec.FontHeight, c.stored) << c.height << " at " << c.writtenAt;
        const auto read = TDataRec::fromBytes(rec.toBytes());
        EXPECT_EQ(read->fontHeightAt(c.readAt), c.shown) << c.stored << " at " << c.readAt;
    }
}

TEST(DataRec, PictureLookSetsOnlyTheMarkerAndTransparency)
{
    QByteArray golden(211, '\0');
    golden[0] = char(128);
    EXPECT_EQ(TDataRec::pictureLook(false).toBytes(), golden);
    golden[209] = 1;
    EXPECT_EQ(TDataRec::pictureLook(true).toBytes(), golden);
}
