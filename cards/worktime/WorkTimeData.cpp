/*
 * Answers small lookups on the accounting data: zone membership, the category for a column name,
 * and graphs and decline types by id.
 */
#include "WorkTimeData.h"

#include <algorithm>

bool TWGraphicsData::hasZone(int zone) const
{
    // The binary search relies on WGZones being ascending; zone 0 never matches.
    return zone != 0 && std::binary_search(WGZones.begin(), WGZones.end(), zone);
}

int GetWorkTimeCategory(const QString &fieldName)
{
    // Longer texts come before the shorter ones they contain.
    static const std::pair<const char *, int> tests[] = {
        {"WorkTime", 0}, {"UpWork", 1}, {"LInTFrom", 3}, {"LInDin", 4}, {"LIn", 2}, {"EOutTTo", 6},
        {"EOutDin", 7}, {"EOut", 5}, {"EInTFrom", 9}, {"EInDin", 10}, {"EIn", 8}, {"LOutTTo", 12},
        {"LOutDin", 13}, {"LOut", 11}, {"LAbsentTFrom", 17}, {"LAbsent", 16}, {"AbsentTFrom", 15},
        {"Absent", 14}, {"Evening", 19}, {"Night", 22}};
    // The first hit wins, so LInTFrom gives 3; were LIn tested earlier, it would give 2.
    for (const auto &[text, category] : tests)
        if (fieldName.contains(QLatin1String(text), Qt::CaseInsensitive))
            return category;
    return wt_nil;
}

const TWGraphicsData *FindWGraphic(const std::vector<TWGraphicsData> &graphs, int id)
{
    if (id == 0)
        return nullptr;
    const auto found = std::find_if(graphs.begin(), graphs.end(), [id](const TWGraphicsData &g) { return g.ID == id; });
    // The pointer refers into the caller's vector and dies when that vector is changed or
    // reallocated.
    return found == graphs.end() ? nullptr : &*found;
}

const TWDecNameData *FindWDecName(const std::vector<TWDecNameData> &names, int id)
{
    const auto found = std::find_if(names.begin(), names.end(), [id](const TWDecNameData &n) { return n.ID == id; });
    return found == names.end() ? nullptr : &*found;
}
