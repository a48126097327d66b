#pragma once
// The images of a panel's keys and rights: key codes (area 17), PINs (18),
// time zones (19), access time zones (20), access bits (21), cleared
// anti-passback states (22) and holidays (23), for the panel types that
// take them as memory areas (all but type 30).
#include "PanelKeys.h"
#include "SiteLists.h"

#include <QByteArray>
#include <QDate>

#include <vector>

// Time-zone word and access bits of one key on one panel.
struct TKeyAccess
{
    uint32_t TZWord = 0;
    int Bits = 0;
};

TKeyAccess KeyAccess(const TParentPanel &panel, const TPanelKey &key, const TSiteLists &lists);

QByteArray KeyCodesImage(int panelType, const std::vector<TPanelKey> &keys);
QByteArray PINsImage(int panelType, const std::vector<TPanelKey> &keys);
// Returns the bytes; count receives the number of time zones written.
QByteArray TimeZonesImage(const TSiteLists &lists, int &count);
QByteArray AccessTZImage(const TParentPanel &panel, const std::vector<TPanelKey> &keys, const TSiteLists &lists);
QByteArray AccessBitsImage(const TParentPanel &panel, const std::vector<TPanelKey> &keys, const TSiteLists &lists);
// Holidays dated today or later; count receives how many.
QByteArray HolidaysImage(const QList<THoliday> &holidays, const QDate &today, int &count);

// The memory areas these images go to.
enum TKeyArea : int {
    AreaKeys = 17,
    AreaPINs = 18,
    AreaTimeZones = 19,
    AreaAccessTZ = 20,
    AreaAccessBits = 21,
    AreaAPB = 22,
    AreaHolidays = 23,
};
inline constexpr TKeyArea KeyAreas[] = {AreaKeys,     AreaPINs, AreaTimeZones, AreaAccessTZ,
                                        AreaAccessBits, AreaAPB,  AreaHolidays};

// Panels of types 4, 5 and 20-25 clear their anti-passback states by a
// guarded request whose code is not settled yet; the others take a cleared
// area.
inline bool ClearsAPBByArea(int panelType) { return panelType != 4 && panelType != 5 && panelType < 20; }

// What one area must hold by the model, and the number the panel keeps
// beside it (keys, time zones or holidays; -1 for the areas that have none).
struct TAreaImage
{
    QByteArray Bytes;
    int Count = -1;
};

struct TPanelImageSource
{
    const TParentPanel &Panel;
    const std::vector<TPanelKey> &Keys;
    const TSiteLists &Lists;
    QDate Today;
};

TAreaImage KeyAreaImage(TKeyArea area, const TPanelImageSource &source);
