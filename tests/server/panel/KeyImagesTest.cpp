// Key, right, time-zone and holiday images, worked out by hand.
#include "CommonTime.h"
#include "KeyImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TParentPanel> panelOfType(int type)
{
    auto p = std::make_unique<TParentPanel>();
    p->PanelType = type;
    for (int j = 0; j < 8; ++j)
        p->Readers[j].ID = 100 + j;
    return p;
}

TPanelKey key(int level, bool active, int k = 0, int pin = 0)
{
    TPanelKey key;
    key.ALevelID = level;
    key.Active = active;
    key.K = k;
    key.PIN = pin;
    return key;
}

} // namespace

TEST(KeyImages, AccessOfTheFixedLevels)
{
    const TSiteLists lists;
    struct Case { int type; int level; bool active; uint32_t word; int bits; };
    for (const Case &c : {Case{24, 2, true, 0xFFFFFFFF, 3}, Case{20, 2, true, 0xFFFFFFFF, 15},
                          Case{0, 2, false, 0xFFFFFFFF, 0}, Case{0, 1, true, 0, 0}, Case{0, 0, true, 0, 0}}) {
        const TKeyAccess a = KeyAccess(*panelOfType(c.type), key(c.level, c.active), lists);
        EXPECT_EQ(a.TZWord, c.word) << c.type << "/" << c.level;
        EXPECT_EQ(a.Bits, c.bits) << c.type << "/" << c.level;
    }
}

// Level 9 lets reader 1 in by time zone 12 (the second ordinary zone) with
// a PIN, and reader 3 always.
TEST(KeyImages, AccessOfALevelByReader)
{
    TSiteLists lists;
    lists.TZones = {0, 1, 2, 11, 12};
    lists.ALDevices = {{9, 101, 12, true}, {9, 103, 2, false}, {9, 999, 11, false}};
    const TKeyAccess older = KeyAccess(*panelOfType(0), key(9, true), lists);
    EXPECT_EQ(older.TZWord, 0xFF000200u);
    EXPECT_EQ(older.Bits, 0x2 | 0x8 | 0x20); // readers 1 and 3, PIN on reader 1 (4 readers)
    EXPECT_EQ(KeyAccess(*panelOfType(5), key(9, true), lists).Bits, 0xA); // type 5 asks no PIN bits
    EXPECT_EQ(KeyAccess(*panelOfType(30), key(9, true), lists).TZWord, 0x20u); // 4-bit fields; reader 3 absent
    EXPECT_EQ(KeyAccess(*panelOfType(0), key(9, false), lists).Bits, 0);

    const std::vector<TPanelKey> keys = {key(9, true), key(2, true)};
    EXPECT_EQ(AccessTZImage(*panelOfType(0), keys, lists).toHex(), "000200ffffffffff");
    EXPECT_EQ(AccessTZImage(*panelOfType(4), keys, lists).toHex(), "0002ffff");
    EXPECT_EQ(AccessBitsImage(*panelOfType(0), keys, lists).toHex(), "2a0f");
}

TEST(KeyImages, CodesAndPINsByteOrder)
{
    const std::vector<TPanelKey> keys = {key(0, true, 0x11223344, 0x0102)};
    EXPECT_EQ(KeyCodesImage(0, keys).toHex(), "44332211");
    EXPECT_EQ(KeyCodesImage(21, keys).toHex(), "11223344");
    EXPECT_EQ(PINsImage(0, keys).toHex(), "0201");
    EXPECT_EQ(PINsImage(21, keys).toHex(), "0102");
}

// Zone 11 has two intervals; zone 12 none: all its slots are empty.
TEST(KeyImages, TimeZoneSlots)
{
    TSiteLists lists;
    lists.TZones = {0, 1, 2, 11, 12};
    TTZInterval morning{1, 11, QTime(8, 30), QTime(12, 0), {true, true, true, true, true, false, false}, true, false};
    TTZInterval evening{2, 11, QTime(19, 45), QTime(23, 59), {false, false, false, false, false, true, true}, false, true};
    lists.TZInts = {morning, evening};
    int count = 0;
    const QByteArray image = TimeZonesImage(lists, count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(image.size(), 2 * 8 * 6);
    EXPECT_EQ(image.left(12).toHex(' '), "08 30 12 00 1f 01 19 45 23 59 60 02");
    EXPECT_EQ(image.mid(12).count(char(0)), image.size() - 12);
}

// Holidays from today on; a yearly one already past moves to next year.
TEST(KeyImages, HolidaysFromToday)
{
    const QList<THoliday> holidays = {{GetDayNumber(QDate(1, 1, 7)), 1},
                                      {GetDayNumber(QDate(2027, 3, 8)), 0},
                                      {GetDayNumber(QDate(2027, 2, 1)), 0}};
    int count = 0;
    EXPECT_EQ(HolidaysImage(holidays, QDate(2027, 3, 1), count).toHex(' '), "28 01 07 02 27 03 08 01");
    EXPECT_EQ(count, 2);
}

// Each area brings the number the panel keeps beside it: keys, time zones,
// holidays; the anti-passback area is one cleared state per key.
TEST(KeyImages, AreaImagesAndTheirCounts)
{
    const auto panel = panelOfType(1);
    const std::vector<TPanelKey> keys = {key(-1, true, 1, 11), key(-1, false, 2, 22), key(-1, true, 3, 33)};
    TSiteLists lists;
    lists.Holids = {{GetDayNumber(QDate(2027, 3, 8)), 0}};
    const TPanelImageSource source{*panel, keys, lists, QDate(2027, 3, 1)};
    const struct
    {
        TKeyArea area;
        int count;
    } cases[] = {{AreaKeys, 3},       {AreaPINs, -1}, {AreaTimeZones, 0}, {AreaAccessTZ, -1},
                 {AreaAccessBits, -1}, {AreaAPB, -1},  {AreaHolidays, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(KeyAreaImage(c.area, source).Count, c.count) << "area " << c.area;
    EXPECT_EQ(KeyAreaImage(AreaAPB, source).Bytes, QByteArray(3, 0));
    EXPECT_EQ(KeyAreaImage(AreaHolidays, source).Bytes.toHex(' '), "27 03 08 01");
}
