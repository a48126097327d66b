#pragma once
// The journal's inserts on one connection: a transaction of their own and
// the EVENTS and EVIN statements, prepared once per connection, so that an
// event's journal row and its live row are committed together; and the
// moments this program wrote lately, so that a moment it took itself moves
// on without a failed insert and a question to the database.
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class FBDatabase;

// An event's live row for the monitors (EVIN), written with its journal row.
struct TLiveEvent
{
    int d = 0;
    int t = 0;
    int event = 0;
    int misc = 0;
    QString comment;
};

class TJournalWriter
{
public:
    // The insert that failed in the last Write.
    enum class Insert { None, Live, Journal, Commit };

    explicit TJournalWriter(FBDatabase &db);

    // One try: the live row (when given), then the journal row with the
    // values of its 22 columns in order, then beforeCommit, then the commit.
    // A failure rolls back and is raised; FailedInsert tells where.
    void Write(const QVariantList &journalValues, const std::optional<TLiveEvent> &live,
               const std::function<void()> &beforeCommit);
    Insert FailedInsert() const { return m_failed; }
    // Journal rows (no live rows) in one commit, each with its 22 values; a
    // failure rolls them all back and is raised.
    void WriteAll(const std::vector<QVariantList> &journalRows);

    // The moment to try first: the requested one, or, when this program
    // already wrote it, 1 ms after its own latest row within the second from
    // there, which is where the database would move it when no other program
    // writes the journal.
    QDateTime OwnFreeMoment(const QDateTime &requested, int &moves) const;
    // A row of this program now holds the moment.
    void Taken(const QDateTime &moment);

private:
    void rollBack();
    void bind(FBStatement &statement, const QVariantList &values);

    FBTransaction m_transaction;
    FBStatement m_journal;
    FBStatement m_live;
    Insert m_failed = Insert::None;
    std::set<qint64> m_ownMoments; // ms since the epoch, the newest few thousand
};
