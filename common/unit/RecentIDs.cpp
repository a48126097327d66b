/*
 * Keeps a descending list of ids and turns its gaps into an SQL condition; both functions rely on
 * that order.
 */
#include "RecentIDs.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

constexpr int maxRecentIds = 100;

} // namespace

bool AddRecentID(QList<int> &ids, int id)
{
    const auto place = std::lower_bound(ids.begin(), ids.end(), id, std::greater<int>());
    if (place != ids.end() && *place == id)
        return false;
    const bool wasFull = ids.size() >= maxRecentIds;
    ids.insert(place, id);
    if (wasFull)
        ids.removeLast();
    return true;
}

QString BuildMissingIDsFilter(const QList<int> &ids)
{
    QStringList missing;
    // From 10, 7, 6 the pair 7 and 10 lacks 2 ids, fewer than the 3 entries, so 8 and 9 are added;
    // walking backwards makes them ascend.
    for (qsizetype i = ids.size() - 1; i > 0; --i) {
        const int low = ids.at(i);
        const int high = ids.at(i - 1);
        if (high - low - 1 >= ids.size())
            continue;
        for (int id = low + 1; id < high; ++id)
            missing.append(QString::number(id));
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral(" or ID in (") + missing.join(QLatin1Char(',')) + QLatin1Char(')');
}
