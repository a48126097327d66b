// Fingerprints of the configuration parts: known values of the chain, what
// each fingerprint notices, and the dating of holidays.
#include "CommonTime.h"
#include "PanelFingerprints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<TParentPanel> typeZeroPanel()
{
    auto panel = std::make_unique<TParentPanel>();
    panel->ID = 10;
    panel->PanelType = 0;
    panel->Readers[0].ID = 100;
    panel->Readers[1].ID = 101;
    panel->PanelGuards.resize(1);
    panel->PanelGuards[0].Shleifs.resize(1);
    panel->PanelGuards[0].Pyronixes.resize(1);
    panel->PanelOuts.resize(2);
    panel->PanelOuts[1].Outs.resize(1);
    return panel;
}

void setLink(uint8_t *map, int row, int type, int addr, int32_t id, int32_t mode)
{
    const int32_t entry[2] = {id, mode};
    std::memcpy(map + ((row * 8 + type) * 16 + addr) * sizeof entry, entry, sizeof entry);
}

} // namespace

// The stored value is the complement of a CRC-32 started at 0 over the
// values, low byte first: the same as zlib's crc32 seeded with all ones.
TEST(PanelFingerprints, KeyCodesMatchAnIndependentCrc)
{
    std::vector<TPanelKey> keys(2);
    keys[0].K = 0x12345678;
    keys[0].Guard = true;
    keys[1].K = -5;
    EXPECT_EQ(KeysFingerprint(&keys), 0x1cfa5954u);
}

TEST(PanelFingerprints, MissingPanelOrKeysHashNothing)
{
    const std::vector<TPanelKey> none;
    const auto panel = typeZeroPanel();
    for (uint32_t value : {KeysFingerprint(&none), KeysFingerprint(nullptr), PINsFingerprint(&none),
                           AccessTZFingerprint(panel.get(), &none, {}), AccessBitsFingerprint(panel.get(), nullptr, {}),
                           ConfigFingerprint(nullptr)})
        EXPECT_EQ(value, 0xFFFFFFFFu);
}

// Every kind of value the configuration is built from changes its fingerprint.
TEST(PanelFingerprints, ConfigurationNoticesEveryPart)
{
    const std::vector<std::pair<const char *, std::function<void(TParentPanel &)>>> changes = {
        {"panel parameter", [](TParentPanel &p) { p.Params[31] = 1; }},
        {"reader guard zone", [](TParentPanel &p) { p.Readers[7].GZones = GXDynArray<int32_t>(1); }},
        {"button parameter", [](TParentPanel &p) { p.Buttons[15].Params[63] = 1; }},
        {"guard child loop", [](TParentPanel &p) { p.PanelGuards[0].Shleifs[0].Params[40] = 3; }},
        {"guard child keypad zone", [](TParentPanel &p) { p.PanelGuards[0].Pyronixes[0].GZones.resize(1); }},
        {"guard child type", [](TParentPanel &p) { p.PanelGuards[0].PanelType = 9; }},
        {"output group output", [](TParentPanel &p) { p.PanelOuts[1].Outs[0].Params[30] = 4; }},
        {"reader link map, last entry", [](TParentPanel &p) { setLink(p.ConnectDevicesReader, 7, 7, 15, 0, 1); }},
        {"input link map", [](TParentPanel &p) { setLink(p.ConnectDevicesIn, 15, 3, 0, 200, 0); }},
        {"alarm link map", [](TParentPanel &p) { setLink(p.ConnectDevicesAlarm, 0, 3, 1, 200, 2); }},
    };
    const auto base = typeZeroPanel();
    const uint32_t before = ConfigFingerprint(base.get());
    EXPECT_EQ(ConfigFingerprint(base.get()), before);
    for (const auto &[what, change] : changes) {
        auto panel = typeZeroPanel();
        change(*panel);
        EXPECT_NE(ConfigFingerprint(panel.get()), before) << what;
    }
}

// The confirmation map and the holders of objects are not configuration.
TEST(PanelFingerprints, ConfigurationIgnoresRunningState)
{
    auto panel = typeZeroPanel();
    const uint32_t before = ConfigFingerprint(panel.get());
    panel->ConfirmDevices[0] = 1;
    panel->User = 5;
    panel->Readers[0].User = 6;
    EXPECT_EQ(ConfigFingerprint(panel.get()), before);
}

TEST(PanelFingerprints, AccessPartsFollowTheLevelsReaders)
{
    const auto panel = typeZeroPanel();
    std::vector<TPanelKey> keys(1);
    keys[0].ALevelID = 5;
    QList<TALDevData> levels = {{5, 100, 7, false}};
    const uint32_t tz = AccessTZFingerprint(panel.get(), &keys, levels);
    const uint32_t bits = AccessBitsFingerprint(panel.get(), &keys, levels);

    levels[0].PTimeZone = 8;
    EXPECT_NE(AccessTZFingerprint(panel.get(), &keys, levels), tz);
    EXPECT_EQ(AccessBitsFingerprint(panel.get(), &keys, levels), bits);
    levels[0].IsPin = true;
    EXPECT_NE(AccessBitsFingerprint(panel.get(), &keys, levels), bits);
    // A level entry for a device that is no reader of this panel counts for nothing.
    EXPECT_EQ(AccessTZFingerprint(panel.get(), &keys, {{5, 100, 7, false}, {5, 999, 3, true}}), tz);
    keys[0].Active = true;
    EXPECT_NE(AccessBitsFingerprint(panel.get(), &keys, {{5, 100, 7, false}}), bits);
}

TEST(PanelFingerprints, TimeZoneIntervalsNoticeTimesAndDays)
{
    TTZInterval interval;
    interval.ID = 1;
    interval.PTZone = 3;
    interval.TFrom = QTime(8, 0);
    interval.TTo = QTime(17, 30);
    const uint32_t before = TZIntsFingerprint({interval});
    interval.Holiday2 = true;
    EXPECT_NE(TZIntsFingerprint({interval}), before);
    interval.Holiday2 = false;
    interval.TTo = QTime(17, 31);
    EXPECT_NE(TZIntsFingerprint({interval}), before);
}

// A yearly holiday on 1 January, checked on 2 January 2027, is dated 2028
// (hashed as that day's whole date-time value with its type); past dated
// holidays hash nothing.
TEST(PanelFingerprints, HolidaysAreDatedFromToday)
{
    const QDate today(2027, 1, 2);
    QList<THoliday> holidays = {{GetDayNumber(QDate(1, 1, 1)), 1}, {GetDayNumber(QDate(2026, 12, 31)), 0}};
    EXPECT_EQ(HolidaysFingerprint(holidays, today), 0x62010512u);
    EXPECT_EQ(GetDateOfDay(holidays[0].D), QDate(2028, 1, 1));
    EXPECT_EQ(GetDateOfDay(holidays[1].D), QDate(2026, 12, 31));

    struct Case { QDate yearly; QDate expected; };
    for (const Case &c : {Case{QDate(1, 1, 2), QDate(2027, 1, 2)}, Case{QDate(1, 12, 25), QDate(2027, 12, 25)},
                          Case{QDate(1, 1, 1), QDate(2028, 1, 1)}})
        EXPECT_EQ(HolidayDate(GetDayNumber(c.yearly), today), c.expected) << c.yearly.toString().toStdString();
}
