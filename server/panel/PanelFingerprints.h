#pragma once
// Fingerprints of the parts of a panel's configuration: a CRC-32 chain over
// the in-memory values each part is built from, so that a part the panel
// already holds is not written again. The panel keeps them in its 32-byte
// parameter block, one word per part.
#include "GXTypes.h"
#include "PanelKeys.h"
#include "ReferenceLists.h"
#include "TimeZones.h"

#include <QDate>
#include <QList>

#include <cstdint>
#include <vector>

// Words of the panel's parameter block.
enum TParamWord {
    pwConfig = 0,
    pwKeys = 1,
    pwPINs = 2,
    pwTZInts = 3,
    pwAccessTZ = 4,
    pwAccessBits = 5,
    pwHolidays = 7,
};

// A CRC-32 chain over 32-bit values, kept as its complement.
class TFingerprint
{
public:
    void Add(int32_t value);
    void Add(const int32_t *values, int count);
    // A link map: its entries as 32-bit words, in index order.
    void AddMap(const uint8_t *map, int bytes);
    uint32_t Value() const { return ~m_crc; }

private:
    uint32_t m_crc = 0;
};

// The whole configuration of a panel: its devices, child panels and link
// maps. Nothing is hashed without a panel.
uint32_t ConfigFingerprint(const TParentPanel *panel);
// Per key slot; a missing list hashes nothing.
uint32_t KeysFingerprint(const std::vector<TPanelKey> *keys);
uint32_t PINsFingerprint(const std::vector<TPanelKey> *keys);
uint32_t TZIntsFingerprint(const QList<TTZInterval> &intervals);
// Per slot its access level, then per reader of the panel the level's time
// zone there (-1: the level has no entry for that reader).
uint32_t AccessTZFingerprint(const TParentPanel *panel, const std::vector<TPanelKey> *keys,
                             const QList<TALDevData> &alDevices);
// Per slot its activity and level, then per reader whether a PIN is asked.
uint32_t AccessBitsFingerprint(const TParentPanel *panel, const std::vector<TPanelKey> *keys,
                               const QList<TALDevData> &alDevices);

// A yearly holiday (day number below 366) falls on its month and day in
// today's year, or the next year when that is already past.
QDate HolidayDate(int day, const QDate &today);
// Dates every holiday (yearly ones moved to their next date, written back
// into the list as day numbers) and hashes those dated today or later.
uint32_t HolidaysFingerprint(QList<THoliday> &holidays, const QDate &today);
