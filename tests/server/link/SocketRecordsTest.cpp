/*
 * Pins down the exact bytes of two link records, the 892-byte TEventData and the 25-byte
 * TEventInData. Most tests start from make(), set fields and compare recordBytes() with an image
 * built by hand, so a moved, resized or byte-swapped field shows up as a hex difference. Reading
 * is checked too: recordFromBytes() refuses an array of another size, while text() limits a wrong
 * length byte to the field's capacity.
 */
#include "SocketRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gardix::link;

namespace {

// Little-endian bytes of a 32-bit value.
QByteArray le32(uint32_t v)
{
    // Shifting instead of copying memory gives the same bytes whatever the host's byte order:
    // 0x01020304 yields 04 03 02 01.
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(v >> (8 * i)));
    return bytes;
}

// Replaces as many bytes as it inserts, so the image keeps its size and later offsets stay right.
// The bytes must fit between the offset and the end of the image.
void put(QByteArray &image, int offset, const QByteArray &bytes)
{
    image.replace(offset, bytes.size(), bytes);
}

} // namespace

// Every integer field lands at its offset, low byte first.
TEST(TEventData, IntegersSitAtTheirOffsetsLittleEndian)
{
    struct Field { LeInt32 TEventData::*member; int offset; };
    const Field fields[] = {
        {&TEventData::ID, 1}, {&TEventData::Priority, 5}, {&TEventData::D, 9}, {&TEventData::T, 13},
        {&TEventData::PCard, 17}, {&TEventData::PUser, 21}, {&TEventData::PComputer, 25},
        {&TEventData::Application, 29}, {&TEventData::Event, 33}, {&TEventData::Status, 37},
        {&TEventData::PObject, 41}, {&TEventData::PKey, 45}, {&TEventData::CommentType, 49},
        {&TEventData::PAZoneIn, 154}, {&TEventData::PAZoneOut, 158}, {&TEventData::PVideo, 162},
        {&TEventData::LKey, 279}, {&TEventData::LKeyType, 314}, {&TEventData::PCardType, 318},
        {&TEventData::PALevel, 338}, {&TEventData::PGLevel, 342}, {&TEventData::PMaket, 346},
        {&TEventData::LTabN, 350}, {&TEventData::PGroup, 427}, {&TEventData::PFirm, 431},
        {&TEventData::PDepartment, 435}, {&TEventData::WeightMin, 721}, {&TEventData::WeightMax, 725},
        {&TEventData::LCurALevel, 884},
    };
    TEventData record = TEventData::make();
    // make() sets the kind byte to 1 and leaves the rest zero, so bytes outside the listed fields
    // are compared as well.
    QByteArray expected(892, '\0');
    expected[0] = 1;
    for (const Field &f : fields) {
        // The offset is part of the value, so two swapped fields cannot pass: LKey at 279 (0x117)
        // gets 0xA001175B. The top bit makes the values negative.
        const uint32_t value = 0xA0000000u | uint32_t(f.offset) << 8 | 0x5Bu;
        record.*f.member = int32_t(value);
        put(expected, f.offset, le32(value));
    }
    EXPECT_EQ(recordBytes(record).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(int32_t(record.LKey), int32_t(0xA001175Bu)); // negative values read back as such
}

TEST(TEventData, DateTimesAreLittleEndianDoubles)
{
    struct Field { LeDateTime TEventData::*member; int offset; };
    const Field fields[] = {
        {&TEventData::DFrom, 322}, {&TEventData::DTo, 330}, {&TEventData::DCreate, 673},
        {&TEventData::DModify, 681}, {&TEventData::DPhoto, 689}, {&TEventData::DSound, 697},
        {&TEventData::DFields, 705}, {&TEventData::DDivorce, 713},
    };
    // 2000-01-01 12:00 on the date-time scale.
    const QByteArray noon2000 = QByteArray::fromHex("00000000d0d5e140");
    TEventData record = TEventData::make();
    QByteArray expected(892, '\0');
    expected[0] = 1;
    for (const Field &f : fields) {
        // The whole part counts days and the fraction is the time of day, so .5 is noon.
        record.*f.member = 36526.5;
        put(expected, f.offset, noon2000);
    }
    EXPECT_EQ(recordBytes(record).toHex(' '), expected.toHex(' '));
    EXPECT_DOUBLE_EQ(record.DDivorce, 36526.5);
}

// Short strings: a length byte, then Windows-1251 bytes, zeros after the text.
TEST(TEventData, ShortStringsAreLengthAndWin1251Bytes)
{
    TEventData record = TEventData::make();
    record.LObject.setText(QStringLiteral("Дверь 1"));
    record.Comment.setText(QString(120, QLatin1Char('x')));     // cut to 100
    record.LName1.setText(QStringLiteral("Иванов-Петровский-Сидоренко")); // 27 -> 25
    record.LName2.setText(QString());
    record.LAZoneOut.setText(QStringLiteral("Цех №2"));

    QByteArray expected(892, '\0');
    expected[0] = 1;
    put(expected, 228, QByteArray::fromHex("07c4e2e5f0fc2031"));
    // The length byte holds the cut length, 100 and not 120. The text fills offsets 54 to 153, and
    // PAZoneIn starts at 154, so one byte more would overwrite it.
    put(expected, 53, char(100) + QByteArray(100, 'x'));
    put(expected, 354, char(25) + QByteArray::fromHex("c8e2e0edeee22dcfe5f2f0eee2f1eae8e92dd1e8e4eef0e5ed"));
    put(expected, 853, QByteArray::fromHex("06d6e5f520b932"));
    EXPECT_EQ(recordBytes(record).toHex(' '), expected.toHex(' '));

    EXPECT_EQ(record.LObject.text(), QStringLiteral("Дверь 1"));
    EXPECT_EQ(record.LName1.text(), QStringLiteral("Иванов-Петровский-Сидорен"));
    EXPECT_EQ(record.LName2.text(), QString());
}

TEST(TEventData, RewritingAShorterTextClearsTheOldBytes)
{
    TEventData record = TEventData::make();
    record.LUser.setText(QStringLiteral("Администратор"));
    record.LUser.setText(QStringLiteral("Ян"));
    // 31 bytes are the length byte and 30 bytes of text. The first name had 13 characters and the
    // second has 2, so 11 old bytes must turn to zero.
    const QByteArray bytes = recordBytes(record).mid(166, 31);
    EXPECT_EQ(bytes, char(2) + QByteArray::fromHex("dfed") + QByteArray(28, '\0'));
}

// A damaged length byte never reads past the field.
TEST(TEventData, LengthByteAboveTheCapacityReadsAsTheCapacity)
{
    QByteArray bytes = recordBytes(TEventData::make());
    bytes[380] = char(200); // LName2, capacity 15
    bytes.replace(381, 15, QByteArray(15, 'a'));
    // A read of 16 characters instead of 15 would pick up this byte and fail the comparison below.
    bytes[396] = char(3); // the next field's length byte
    TEventData record;
    // The bad length byte does not make the conversion fail; the limit is applied later, in
    // text().
    ASSERT_TRUE(recordFromBytes(bytes, record));
    EXPECT_EQ(record.LName2.text(), QString(15, QLatin1Char('a')));
}

TEST(TEventData, FromBytesRejectsAnotherSize)
{
    TEventData record;
    EXPECT_FALSE(recordFromBytes(QByteArray(891, '\0'), record));
    // 25 bytes is the size of a TEventInData, so a request cannot be taken for an event.
    EXPECT_FALSE(recordFromBytes(QByteArray(25, '\0'), record));
}

// The request with its golden seal: the seal window (offsets 5 to 20) holds
// seven zero bytes and "123456789", whose Dallas/Maxim CRC-8 is 0xA1.
TEST(TEventInData, GoldenRequestBytes)
{
    TEventInData request = TEventInData::make(0x01020304);
    // Stored low byte first, this is three zeros and "1"; Info adds "2345" and Misc "6789". The
    // CRC starts at zero and stays there over the leading zeros, so the check value for the nine
    // digits applies unchanged.
    request.PObject = 0x31000000;
    request.Info = 0x35343332;
    request.Misc = 0x39383736;
    request.CRC = 0xA1;
    request.ED = RecordEndMark;
    const QByteArray expected = QByteArray::fromHex("02" "04030201" "00000000" "00000031"
                                                    "32333435" "36373839" "a100" "0d00");
    EXPECT_EQ(recordBytes(request).toHex(' '), expected.toHex(' '));

    TEventInData back;
    ASSERT_TRUE(recordFromBytes(expected, back));
    EXPECT_EQ(back.SDType, sdEventIn);
    EXPECT_EQ(back.ID, 0x01020304);
    EXPECT_EQ(back.Misc, 0x39383736);
}

TEST(TEventInData, MakeAsksForTheNumberWithOtherFieldsZero)
{
    const QByteArray bytes = recordBytes(TEventInData::make(MaxInt));
    // Forty hex digits are 20 zero bytes, which with the first five make 25. The CRC and end mark
    // are among them, so a request from make() still has to be sealed.
    EXPECT_EQ(bytes.toHex(), QByteArray("02ffffff7f") + QByteArray(40, '0'));
}
