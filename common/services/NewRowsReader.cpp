/*
 * Reads a growing table by ID without losing rows that commit late. Read asks for the IDs above
 * m_highest plus those GapClause finds missing in the window, and passes each row through Accept,
 * which records it and rejects repeats. StartAt or StartAtNewest sets the point from which rows
 * count as new.
 */
#include "NewRowsReader.h"

#include "FBStatement.h"
#include "ReferenceLists.h"

#include <QStringList>

#include <algorithm>

void TNewRowsReader::StartAt(int id)
{
    m_highest = id;
    m_last.clear();
    if (id > 0)
        m_last.push_back(id);
}

void TNewRowsReader::StartAtNewest(FBDatabase &db)
{
    int last = 0;
    ReadRows(db, QStringLiteral("SELECT MAX(ID) FROM ") + m_table, {}, [&last](FBStatement &s) { last = s.asInt(0); });
    StartAt(last);
}

QString TNewRowsReader::GapClause() const
{
    // With 10, 7, 6 in the window the gap of 2 is below the window's size of 3, so the clause is "
    // or ID in (8,9)".
    QList<int> missing;
    for (size_t i = m_last.size(); i-- > 1;) {
        const int larger = m_last[i - 1];
        const int smaller = m_last[i];
        // A wide gap is history that was never written here, not a late row.
        if (larger - smaller - 1 < int(m_last.size()))
            for (int id = smaller + 1; id < larger; ++id)
                missing << id;
    }
    if (missing.isEmpty())
        return QString();
    QStringList ids;
    for (int id : missing)
        ids << QString::number(id);
    return QStringLiteral(" or ID in (%1)").arg(ids.join(','));
}

bool TNewRowsReader::Accept(int id)
{
    m_highest = std::max(m_highest, id);
    // The list is descending, hence std::greater: this finds the first entry not above id, which
    // is either id itself or the place to insert it.
    const auto place = std::lower_bound(m_last.begin(), m_last.end(), id, std::greater<int>());
    if (place != m_last.end() && *place == id)
        return false;
    m_last.insert(place, id);
    if (int(m_last.size()) > Window)
        m_last.pop_back();
    return true;
}

int TNewRowsReader::Read(FBDatabase &db, const std::function<void(const FBStatement &)> &handle,
                         const std::function<bool()> &stop, int maxRows)
{
    // Only integers go into the text: the IDs come from this process's own list.
    const QString first = maxRows > 0 ? QStringLiteral("FIRST %1 ").arg(maxRows) : QString();
    // With maxRows 50 this may read "SELECT FIRST 50 * FROM EVOUT WHERE ID>10 or ID in (8,9) ORDER
    // BY ID". The order makes the limit keep the lowest IDs.
    const QString sql = QStringLiteral("SELECT %1* FROM %2 WHERE ID>%3%4 ORDER BY ID")
                            .arg(first, m_table)
                            .arg(m_highest)
                            .arg(GapClause());
    int rows = 0;
    ReadRows(db, sql, {}, [&](FBStatement &row) {
        // A row skipped here is neither counted nor accepted, so a later read can still fetch it.
        if (stop && stop())
            return;
        ++rows;
        if (Accept(row.asInt(QStringLiteral("ID"))))
            handle(row);
    });
    return rows;
}
