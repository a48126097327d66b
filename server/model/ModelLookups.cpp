/*
 * Answers small lookups by scanning the reference lists from the front or by using the tree's own
 * searches. The list functions keep no state, while FindPanel leaves its hit in the tree's current
 * references.
 */
#include "ModelLookups.h"

namespace {

bool isOrdinaryZone(int tz)
{
    return tz != 0 && tz != 1 && tz != 2;
}

} // namespace

int TZoneIndex(const QList<int> &tzones, int tz)
{
    // For the list 0, 1, 2, 5, 7 zone 5 gives 1 and zone 7 gives 2; zone 1 or an unlisted 9 runs
    // to the end and gives 2.
    int ordinary = 0;
    for (int zone : tzones) {
        if (!isOrdinaryZone(zone))
            continue;
        ++ordinary;
        if (zone == tz)
            return ordinary;
    }
    return ordinary;
}

bool SameTZInterval(const TTZInterval &a, const TTZInterval &b)
{
    // The IDs are left out on purpose of the comparison: intervals that differ only in ID count as
    // equal.
    if (a.TFrom != b.TFrom || a.TTo != b.TTo || a.Holiday1 != b.Holiday1 || a.Holiday2 != b.Holiday2)
        return false;
    for (int day = 0; day < 7; ++day)
        if (a.Days[day] != b.Days[day])
            return false;
    return true;
}

int TZIntervalIndex(const QList<TTZInterval> &intervals, int id)
{
    int place = -1;
    for (int i = 0; i < intervals.size() && place < 0; ++i)
        if (intervals[i].ID == id)
            place = i;
    if (place < 0)
        return int(intervals.size());
    int first = 0;
    // Stops at place at the latest, where the interval meets itself, so first stays inside the
    // list.
    while (!SameTZInterval(intervals[first], intervals[place]))
        ++first;
    // Distinct records among the entries up to the first equal one.
    int distinct = 0;
    // With intervals A, B, A, C the second A has first = 0 and gives 1; C has first = 3 and gives
    // 3, as A counts once.
    for (int i = 0; i <= first; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = SameTZInterval(intervals[j], intervals[i]);
        distinct += seen ? 0 : 1;
    }
    return distinct;
}

const TALDevData *FindALDevice(const QList<TALDevData> &devices, int level, int device)
{
    for (const TALDevData &entry : devices)
        if (entry.PALevel == level && entry.PDevice == device)
            return &entry;
    return nullptr;
}

QString GetListItemName(const QList<TIDNameData> *list, int id)
{
    if (!list)
        return QString();
    for (const TIDNameData &entry : *list)
        if (entry.ID == id)
            return entry.Name;
    return QString();
}

bool FindPanel(TControllerTree &tree, int value, int kind, const TSN &serial)
{
    if (kind == 0)
        return tree.FindPanelByID(value);
    if (kind == 1)
        return tree.FindDeviceByID(value);
    if (kind != -1)
        return false;
    // Kinds 0 and 1 clear the references inside the tree's searches; this search has to do it
    // itself. Another kind returns above and leaves them as they were.
    tree.CurPanel = nullptr;
    tree.CurDevice = nullptr;
    tree.CurChild = nullptr;
    return tree.ForEachPanel([&tree, &serial](TParentPanel &panel, int) {
        if (panel.Params[11] != serial.SN_l[0] || panel.Params[12] != serial.SN_l[1])
            return false;
        tree.CurPanel = &panel;
        return true;
    });
}
