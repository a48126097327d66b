/*
 * Writes journal rows through two prepared statements that share one transaction, so the rows of a
 * call are committed or rolled back together. A marker moves ahead of each step, and after an
 * exception it still names the step that threw. Apart from that, an ordered set of moments already
 * written lets a caller pick a free one before inserting.
 */
#include "JournalWriter.h"

#include "FBDatabase.h"

namespace {

// Enough for every row of a long backlog read within one second and more;
// an older moment found taken goes the database's way.
constexpr size_t ownMomentsKept = 4096;
constexpr int maxOwnMoves = 100;
constexpr qint64 momentWindowMs = 1000;

} // namespace

TJournalWriter::TJournalWriter(FBDatabase &db)
    : m_transaction(&db), m_journal(&db, &m_transaction), m_live(&db, &m_transaction)
{
    m_journal.setSQL(QStringLiteral(
        "INSERT INTO Events (D,T,PCARD,PUSER,PCOMPUTER,APPLICATION,EVENT,STATUS,POBJECT,PKEY,PALEVEL,PGLEVEL,"
        "COMMENTTYPE,COMMENT,PAZONEIN,PAZONEOUT,PVIDEO,PCARDTYPE,DFROM,DTO,PMAKET,LOBJECT) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    m_live.setSQL(QStringLiteral("INSERT INTO EvIn (D,T,EVENT,MISC,COMMENT) VALUES (?,?,?,?,?)"));
}

void TJournalWriter::Write(const QVariantList &journalValues, const std::optional<TLiveEvent> &live,
                           const std::function<void()> &beforeCommit)
{
    m_failed = Insert::None;
    try {
        m_transaction.ensureStarted();
        if (live) {
            m_failed = Insert::Live;
            bind(m_live, {live->d, live->t, live->event, live->misc, live->comment});
            m_live.execute();
        }
        m_failed = Insert::Journal;
        bind(m_journal, journalValues);
        m_journal.execute();
        m_failed = Insert::Commit;
        // If this callback throws, both rows are rolled back and the failure counts as Commit,
        // since the marker has already moved on.
        if (beforeCommit)
            beforeCommit();
        m_transaction.commit();
        m_failed = Insert::None;
    } catch (...) {
        // rollBack swallows its own exceptions, so the throw below passes on the original failure.
        rollBack();
        throw;
    }
}

void TJournalWriter::WriteAll(const std::vector<QVariantList> &journalRows)
{
    m_failed = Insert::None;
    try {
        m_transaction.ensureStarted();
        m_failed = Insert::Journal;
        // The marker is the same for every row, so a failure does not tell which one was refused.
        for (const QVariantList &values : journalRows) {
            bind(m_journal, values);
            m_journal.execute();
        }
        m_failed = Insert::Commit;
        m_transaction.commit();
        m_failed = Insert::None;
    } catch (...) {
        rollBack();
        throw;
    }
}

// Values go in by position from 0, so their order must match the placeholders of the SQL.
void TJournalWriter::bind(FBStatement &statement, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        statement.setParam(i, values[i]);
}

void TJournalWriter::rollBack()
{
    if (!m_transaction.inTransaction())
        return;
    try {
        m_transaction.rollback();
    } catch (...) {
        // A lost link ends the transaction with it; the first failure is the one to tell.
    }
}

QDateTime TJournalWriter::OwnFreeMoment(const QDateTime &requested, int &moves) const
{
    qint64 at = requested.toMSecsSinceEpoch();
    // With 1000, 1001 and 1500 taken, a request for 1000 finds 1500 as the last moment below 2000
    // and moves once, to 1501. std::prev is valid because the moment itself is in the set. The
    // caller's count is added to, not reset, and at the limit the result may still be taken.
    while (m_ownMoments.count(at) != 0 && moves < maxOwnMoves) {
        auto latest = m_ownMoments.lower_bound(at + momentWindowMs);
        at = *std::prev(latest) + 1;
        ++moves;
    }
    return requested.addMSecs(at - requested.toMSecsSinceEpoch());
}

void TJournalWriter::Taken(const QDateTime &moment)
{
    m_ownMoments.insert(moment.toMSecsSinceEpoch());
    // The set is ordered by time, so the earliest moment goes first, whatever the order of
    // insertion.
    while (m_ownMoments.size() > ownMomentsKept)
        m_ownMoments.erase(m_ownMoments.begin());
}
