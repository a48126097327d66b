#pragma once
#include <QString>

#include <deque>
#include <functional>

class FBDatabase;
class FBStatement;

// The rows of a queue table (EVOUT, EVINFO) that this process has not seen.
// IDs come from a generator but commit in any order: besides everything above
// the highest ID seen, the missing IDs between the last 100 seen are asked
// for again, so that a row committed late is still read, and read once.
class TNewRowsReader
{
public:
    static constexpr int Window = 100;

    explicit TNewRowsReader(QString table) : m_table(std::move(table)) {}

    // Forgets everything below id: rows up to it count as seen.
    void StartAt(int id);
    // Starts at the table's highest ID: only rows written from now on are read.
    void StartAtNewest(FBDatabase &db);
    int Highest() const { return m_highest; }

    // " or ID in (...)" for the gaps in the window, or empty.
    QString GapClause() const;
    // Marks an ID as seen; true when it was new.
    bool Accept(int id);

    // Reads the new rows in ID order and hands each new one to handle;
    // stops early when stop answers true. With maxRows above 0 at most that
    // many rows are read, the rest left for the next read. The result: the
    // rows read. Raises the database's errors.
    int Read(FBDatabase &db, const std::function<void(const FBStatement &)> &handle,
             const std::function<bool()> &stop = {}, int maxRows = 0);

private:
    QString m_table;
    int m_highest = 0;
    std::deque<int> m_last; // descending
};
