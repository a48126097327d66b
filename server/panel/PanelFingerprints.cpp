/*
 * Reduces each part of a panel's configuration to one 32-bit number, which TPanelParams compares
 * with the word the panel keeps for that part. The fingerprint functions each start a fresh
 * TFingerprint and feed it values in a fixed order. The chain depends on that order and on how
 * many values go in, so changing either makes the stored words differ and the parts get written
 * again. HolidaysFingerprint also changes the list it is given.
 */
#include "PanelFingerprints.h"

#include "CRC.h"
#include "CommonBridge.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "ModelLookups.h"

#include <cstring>

namespace {

// Whole days of a date as the panels' fingerprints count them (days since 1899-12-30).
constexpr int DateTimeDayDelta = 693594;

void addDevice(TFingerprint &f, const TDevice &device, bool withZones)
{
    // The ID goes in with the parameters, so replacing a device by another with equal settings
    // still changes the result.
    f.Add(device.ID);
    f.Add(device.Params, 64);
    if (withZones)
        for (int i = 0; i < device.GZones.size(); ++i)
            f.Add(device.GZones[i]);
}

void addChild(TFingerprint &f, const TChildPanel &child)
{
    f.Add(child.ID);
    f.Add(child.PanelType);
    f.Add(child.Params, 32);
}

int readerCount(const TParentPanel *panel)
{
    // Without a panel there are no readers, and the cap of 8 bounds the index into Readers
    // whatever the panel type reports.
    return panel ? std::min(GetN_READER(CommonLibID(), panel->PanelType), 8) : 0;
}

// Per reader of the panel: what the key's access level holds for it, or -1.
template <class Value>
void addReaderEntries(TFingerprint &f, const TParentPanel *panel, const QList<TALDevData> &alDevices, int level,
                      Value value)
{
    // The -1 keeps the place of a reader without an entry, so moving an entry from one reader to
    // another changes the chain.
    for (int j = 0; j < readerCount(panel); ++j) {
        const TALDevData *entry = FindALDevice(alDevices, level, panel->Readers[j].ID);
        f.Add(entry ? value(*entry) : -1);
    }
}

} // namespace

void TFingerprint::Add(int32_t value)
{
    // The CRC so far seeds the next step, which makes the result depend on order. With nothing
    // added, Value() is the complement of 0, that is 0xFFFFFFFF.
    m_crc = uint32_t(CRC32ValI(value, int(m_crc)));
}

void TFingerprint::Add(const int32_t *values, int count)
{
    for (int i = 0; i < count; ++i)
        Add(values[i]);
}

void TFingerprint::AddMap(const uint8_t *map, int bytes)
{
    // Only whole words count: a map of 10 bytes would give the words at 0 and 4 and leave out its
    // last two bytes. The memcpy avoids an unaligned read.
    for (int offset = 0; offset + 4 <= bytes; offset += 4) {
        int32_t word;
        std::memcpy(&word, map + offset, sizeof word);
        Add(word);
    }
}

uint32_t ConfigFingerprint(const TParentPanel *panel)
{
    TFingerprint f;
    if (!panel)
        return f.Value();
    f.Add(panel->ID);
    f.Add(panel->PanelType);
    f.Add(panel->Params, 32);
    for (const TDevice &reader : panel->Readers)
        addDevice(f, reader, true);
    // All 16 places of these arrays are hashed, used or not, so a device that moves to another
    // place changes the result.
    for (const auto *devices : {panel->Ins, panel->Outs, panel->Buttons})
        for (int i = 0; i < 16; ++i)
            addDevice(f, devices[i], false);
    for (int i = 0; i < panel->Shleifs.size(); ++i)
        addDevice(f, panel->Shleifs[i], true);
    for (int g = 0; g < panel->PanelGuards.size(); ++g) {
        const TChildPanel &guard = panel->PanelGuards[g];
        addChild(f, guard);
        for (int i = 0; i < guard.Shleifs.size(); ++i)
            addDevice(f, guard.Shleifs[i], true);
        for (int i = 0; i < guard.Pyronixes.size(); ++i)
            addDevice(f, guard.Pyronixes[i], true);
    }
    for (int g = 0; g < panel->PanelOuts.size(); ++g) {
        const TChildPanel &group = panel->PanelOuts[g];
        addChild(f, group);
        for (int i = 0; i < group.Outs.size(); ++i)
            addDevice(f, group.Outs[i], false);
    }
    // The sizeof expressions need the maps to be true array members; with a pointer they would
    // give the pointer's size and hash only its first bytes.
    f.AddMap(panel->ConnectDevicesReader, sizeof panel->ConnectDevicesReader);
    f.AddMap(panel->ConnectDevicesIn, sizeof panel->ConnectDevicesIn);
    f.AddMap(panel->ConnectDevicesGuard, sizeof panel->ConnectDevicesGuard);
    f.AddMap(panel->ConnectDevicesUnGuard, sizeof panel->ConnectDevicesUnGuard);
    f.AddMap(panel->ConnectDevicesAlarm, sizeof panel->ConnectDevicesAlarm);
    return f.Value();
}

uint32_t KeysFingerprint(const std::vector<TPanelKey> *keys)
{
    TFingerprint f;
    if (keys)
        for (const TPanelKey &key : *keys) {
            // Only the code and the guard flag count here. A changed PIN or access level leaves
            // this number alone, so it does not by itself cause the key codes to be replaced.
            f.Add(key.K);
            f.Add(key.Guard ? 1 : 0);
        }
    return f.Value();
}

uint32_t PINsFingerprint(const std::vector<TPanelKey> *keys)
{
    TFingerprint f;
    if (keys)
        for (const TPanelKey &key : *keys)
            f.Add(key.PIN);
    return f.Value();
}

uint32_t TZIntsFingerprint(const QList<TTZInterval> &intervals)
{
    TFingerprint f;
    for (const TTZInterval &interval : intervals) {
        f.Add(interval.ID);
        f.Add(interval.PTZone);
        f.Add(GetMilliseconds(interval.TFrom));
        f.Add(GetMilliseconds(interval.TTo));
        for (bool day : interval.Days)
            f.Add(day ? 1 : 0);
        f.Add(interval.Holiday1 ? 1 : 0);
        f.Add(interval.Holiday2 ? 1 : 0);
    }
    return f.Value();
}

uint32_t AccessTZFingerprint(const TParentPanel *panel, const std::vector<TPanelKey> *keys,
                             const QList<TALDevData> &alDevices)
{
    TFingerprint f;
    if (keys)
        for (const TPanelKey &key : *keys) {
            // A key with level 5 on a panel with two readers, the second without an entry, adds 5,
            // the first reader's time zone and -1.
            f.Add(key.ALevelID);
            addReaderEntries(f, panel, alDevices, key.ALevelID, [](const TALDevData &e) { return e.PTimeZone; });
        }
    return f.Value();
}

uint32_t AccessBitsFingerprint(const TParentPanel *panel, const std::vector<TPanelKey> *keys,
                               const QList<TALDevData> &alDevices)
{
    TFingerprint f;
    if (keys)
        for (const TPanelKey &key : *keys) {
            f.Add(key.Active ? 1 : 0);
            f.Add(key.ALevelID);
            addReaderEntries(f, panel, alDevices, key.ALevelID, [](const TALDevData &e) { return e.IsPin ? 1 : 0; });
        }
    return f.Value();
}

QDate HolidayDate(int day, const QDate &today)
{
    const QDate date = GetDateOfDay(day);
    if (day >= 366)
        return date;
    // The comparison is strict, so a holiday falling today stays today. With today 2024-03-10, a
    // yearly 1 March becomes 2025-03-01, while 10 March stays 2024-03-10.
    const QDate yearly(today.year(), date.month(), date.day());
    return yearly < today ? yearly.addYears(1) : yearly;
}

uint32_t HolidaysFingerprint(QList<THoliday> &holidays, const QDate &today)
{
    TFingerprint f;
    for (THoliday &holiday : holidays) {
        const QDate date = HolidayDate(holiday.D, today);
        // The yearly holiday becomes a dated one in the caller's list, so a second pass over the
        // same list finds the same date.
        holiday.D = GetDayNumber(date);
        // A holiday that has passed stays in the list but drops out of the hash, so the
        // fingerprint can change with the date alone.
        if (date >= today) {
            // For example, day number 738886 (2024-01-01) goes in as 45292.
            f.Add(holiday.D - DateTimeDayDelta);
            f.Add(holiday.HType);
        }
    }
    return f.Value();
}
