/*
 * Turns the model's keys, access levels, time zones and holidays into the byte blocks that panels
 * hold as memory areas. KeyAreaImage picks the builder for an area and adds the count where there
 * is one. The per-key images run through the same key list in the same order, so entry n of each
 * belongs to the same slot; KeyAccess supplies both the time-zone word and the access bits.
 */
#include "KeyImages.h"

#include "CommonBridge.h"
#include "CommonPanels.h"
#include "ModelLookups.h"
#include "PanelBytes.h"
#include "PanelFamilies.h"
#include "PanelFingerprints.h"

#include <algorithm>

namespace {

using gardix::device::IsConnType4Panel;

// Keeps the last two decimal digits: 59 gives 0x59, 123 gives 0x23.
int bcd(int value) { return (value / 10 % 10) << 4 | value % 10; }

// The number a time zone is written under: 0 never, 255 always, else its place.
int zoneNumber(const QList<int> &tzones, int tz)
{
    if (IsTZNever(tz))
        return 0;
    return IsTZAlways(tz) ? 255 : TZoneIndex(tzones, tz);
}

} // namespace

TKeyAccess KeyAccess(const TParentPanel &panel, const TPanelKey &key, const TSiteLists &lists)
{
    const int type = panel.PanelType;
    TKeyAccess access;
    if (IsALevelNone(key.ALevelID))
        return access;
    // This level skips the reader lookup. An inactive key keeps the full time-zone word but gets
    // no access bits.
    if (IsALevelAll(key.ALevelID)) {
        access.TZWord = 0xFFFFFFFFu;
        access.Bits = key.Active ? (type == 4 || type == 24 ? 3 : 15) : 0;
        return access;
    }
    const int readers = std::min(GetN_READER(CommonLibID(), type), 8);
    const bool pinBits = type != 5 && type != 25 && type != 30;
    for (int j = 0; j < readers; ++j) {
        const TALDevData *entry =
            panel.Readers[j].ID > 0 ? FindALDevice(lists.ALDevices, key.ALevelID, panel.Readers[j].ID) : nullptr;
        if (!entry)
            continue;
        const uint32_t t = uint32_t(zoneNumber(lists.TZones, entry->PTimeZone));
        // Type 30 has four bits for a reader, the others a byte: zone 3 on reader index 1 gives
        // 0x30 or 0x300. The "always" number 255 is cut to 15 in four bits.
        access.TZWord |= type == 30 ? (t & 15) << (4 * (j % 8)) : (t & 0xFF) << (8 * (j % 4));
        // PIN bits lie above the reader bits: with two readers, index 1 with a PIN sets bits 1 and
        // 3, giving 10.
        if (key.Active)
            access.Bits |= 1 << j | (pinBits && entry->IsPin ? 1 << (readers + j) : 0);
    }
    return access;
}

// Empty slots must stay in the list: skipping one would move every later key to another slot.
QByteArray KeyCodesImage(int panelType, const std::vector<TPanelKey> &keys)
{
    QByteArray out;
    for (const TPanelKey &key : keys)
        AppendNumber(out, uint32_t(key.K), 4, IsConnType4Panel(panelType));
    return out;
}

QByteArray PINsImage(int panelType, const std::vector<TPanelKey> &keys)
{
    QByteArray out;
    for (const TPanelKey &key : keys)
        AppendNumber(out, uint32_t(key.PIN), 2, IsConnType4Panel(panelType));
    return out;
}

QByteArray TimeZonesImage(const TSiteLists &lists, int &count)
{
    const int slotCount = GetN_TZS(CommonLibID(), 0);
    QByteArray out;
    count = 0;
    for (int tz : lists.TZones) {
        // These two need no record, as keys refer to them by the fixed numbers 0 and 255.
        if (IsTZNever(tz) || IsTZAlways(tz))
            continue;
        ++count;
        int used = 0;
        for (const TTZInterval &interval : lists.TZInts) {
            // Intervals beyond the slot count are dropped, so a zone's record cannot outgrow its
            // fixed size.
            if (interval.PTZone != tz || used == slotCount)
                continue;
            ++used;
            for (int v : {interval.TFrom.hour(), interval.TFrom.minute(), interval.TTo.hour(), interval.TTo.minute()})
                out.append(char(bcd(v)));
            // Bits 0 to 6 are the days, 8 and 9 the holiday kinds: Days[0], Days[4] and Holiday1
            // give 0x0111, stored as 11 01.
            int days = (interval.Holiday1 ? 1 << 8 : 0) | (interval.Holiday2 ? 1 << 9 : 0);
            for (int d = 0; d < 7; ++d)
                days |= interval.Days[d] ? 1 << d : 0;
            AppendNumber(out, uint32_t(days), 2);
        }
        // An interval takes six bytes, four of time and two of days. With four slots and one used,
        // 18 zero bytes follow, keeping the next zone at its place.
        out.append(QByteArray(6 * (slotCount - used), 0));
    }
    return out;
}

QByteArray AccessTZImage(const TParentPanel &panel, const std::vector<TPanelKey> &keys, const TSiteLists &lists)
{
    const int type = panel.PanelType;
    QByteArray out;
    for (const TPanelKey &key : keys)
        AppendNumber(out, KeyAccess(panel, key, lists).TZWord, type == 4 || type == 24 ? 2 : 4);
    return out;
}

QByteArray AccessBitsImage(const TParentPanel &panel, const std::vector<TPanelKey> &keys, const TSiteLists &lists)
{
    QByteArray out;
    for (const TPanelKey &key : keys)
        out.append(char(KeyAccess(panel, key, lists).Bits));
    return out;
}

QByteArray HolidaysImage(const QList<THoliday> &holidays, const QDate &today, int &count)
{
    QByteArray out;
    count = 0;
    for (const THoliday &holiday : holidays) {
        const QDate date = HolidayDate(holiday.D, today);
        if (date < today)
            continue;
        ++count;
        // Four bytes for a holiday: 9 May 2031 becomes 31 05 09 in BCD, then a byte with the bit
        // of its type, so HType 1 gives 2.
        for (int v : {date.year() % 100, date.month(), date.day()})
            out.append(char(bcd(v)));
        out.append(char(1 << holiday.HType));
    }
    return out;
}

TAreaImage KeyAreaImage(TKeyArea area, const TPanelImageSource &source)
{
    const int type = source.Panel.PanelType;
    const int keyCount = int(source.Keys.size());
    TAreaImage image;
    switch (area) {
    case AreaKeys:
        // The count is the length of the slot list, empty slots included.
        return {KeyCodesImage(type, source.Keys), keyCount};
    case AreaPINs:
        return {PINsImage(type, source.Keys)};
    case AreaTimeZones:
        image.Bytes = TimeZonesImage(source.Lists, image.Count);
        return image;
    case AreaAccessTZ:
        return {AccessTZImage(source.Panel, source.Keys, source.Lists)};
    case AreaAccessBits:
        return {AccessBitsImage(source.Panel, source.Keys, source.Lists)};
    case AreaAPB:
        // A written list starts with every key's anti-passback state cleared.
        return {QByteArray(keyCount, 0)};
    case AreaHolidays:
        image.Bytes = HolidaysImage(source.Lists.Holids, source.Today, image.Count);
        return image;
    }
    return image;
}
