// The writers of the journal (EVENTS), the command queue (EVOUT), the
// information queue (EVINFO) and the live events (EVIN), and of key states.
#include "DM.h"

#include "AppState.h"
#include "Clock.h"
#include "CommonErrors.h"
#include "CommonTime.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBStatement.h"
#include "TableNumbers.h"

#include <QThread>

#include <exception>

namespace {

constexpr int queueKept = 1000;
constexpr int trimEvery = 1000;
// A queue row is trimmed only after this long: a program that has not read a
// command by then is not running, and a server starting later ignores old rows.
constexpr int trimAgeSeconds = 600;
// A journal moment already taken moves on past the rows of that second; this
// many clashes in a row mean something is wrong.
constexpr int maxMomentMoves = 100;
// A journal row held up by another transaction is tried again after 10, 20,
// 40 and 80 ms, then the conflict goes to the caller: a program that can
// wait longer (the Server: its controllers keep their events) waits without
// holding up everything else.
constexpr int maxBusyTries = 5;
constexpr int firstBusyPauseMs = 10;
constexpr int liveRowTries = 3;

QVariant statusOf(int event, const QVariant &commentType)
{
    const bool hasComment = commentType.isValid() && !commentType.isNull();
    const int comment = commentType.toInt();
    if (event == 100 && hasComment)
        return comment == 78 || comment == 80 ? 1 : 2;
    if (event == 116)
        return 2;
    if (event == 117 || event == 118)
        return 1;
    if (event == 125 && hasComment && (comment == 97 || comment == 98))
        return 1;
    return QVariant();
}

QVariant dateOrNull(const QDateTime &moment)
{
    return moment.isValid() && moment.toMSecsSinceEpoch() != 0 ? QVariant(moment) : QVariant();
}

// The reference that a journal insert failed on, by the constraint named in the message.
enum class Reference { None, User, Computer, Card, Key, ALevel, GLevel, ZoneOut, ZoneIn, Maket };

Reference failedReference(const QString &message, const TJournalEvent &row)
{
    const struct { const char *name; Reference reference; } exact[] = {
        {"\"INTEG_123\"", Reference::User},   {"\"INTEG_124\"", Reference::Computer},
        {"\"INTEG_122\"", Reference::Card},   {"\"INTEG_125\"", Reference::Key},
        {"\"INTEG_126\"", Reference::ALevel}, {"\"INTEG_127\"", Reference::GLevel}};
    for (const auto &entry : exact)
        if (message.contains(QLatin1String(entry.name)))
            return entry.reference;
    if (message.contains(QLatin1String("\"INTEG_102")) && row.pAZoneOut != 0)
        return Reference::ZoneOut;
    if (message.contains(QLatin1String("\"INTEG_26")) && row.pAZoneIn != 0)
        return Reference::ZoneIn;
    if (message.contains(QLatin1String("\"INTEG_104")) && row.pMaket != 0)
        return Reference::Maket;
    return Reference::None;
}

} // namespace

// 1 ms after the latest row written within the second of the moment: many
// programs writing in one second find their place in one step each instead
// of walking the taken moments 1 ms at a time.
QDateTime TDM::nextFreeMoment(const QDateTime &moment)
{
    const int d = GetDayNumber(moment.date());
    const int t = GetMilliseconds(moment.time());
    int latest = t;
    RunOneOff(&Database, QStringLiteral("SELECT MAX(T) FROM Events WHERE D=? AND T>=? AND T<?"), {d, t, t + 1000},
              [&](FBStatement &s) {
                  if (!s.isNull(0))
                      latest = s.asInt(0);
              });
    return moment.addMSecs(latest - t + 1);
}

void TDM::writeJournal(const TJournalEvent &row, const QVariant &status, const QDateTime &moment,
                       std::optional<TLiveEvent> live)
{
    // The live row carries the moment the journal row got: a row moved to a
    // free moment is not the same event as another of its first moment.
    if (live) {
        live->d = GetDayNumber(moment.date());
        live->t = GetMilliseconds(moment.time());
    }
    m_journal.Write(journalValues(row, status, moment), live, [&] {
        if (BeforeJournalCommit)
            BeforeJournalCommit(row, moment);
    });
}

QVariantList TDM::journalValues(const TJournalEvent &row, const QVariant &status, const QDateTime &moment) const
{
    return {GetDayNumber(moment.date()), GetMilliseconds(moment.time()), row.pCard, row.pUser.value_or(0),
            m_computerId, ApplicationNumber(), row.event, status, row.pObject, row.pKey, row.pALevel,
            row.pGLevel, row.commentType, row.comment, row.pAZoneIn, row.pAZoneOut, row.pVideo,
            row.pCardType, dateOrNull(row.dFrom), dateOrNull(row.dTo), row.pMaket,
            row.lObject.isEmpty() ? QVariant() : QVariant(row.lObject)};
}

// A row's own moment, or now: whole seconds but for a reaction's row.
QDateTime TDM::requestedMoment(const TJournalEvent &row)
{
    QDateTime moment = row.moment;
    if (!moment.isValid()) {
        moment = Now();
        if (row.event != EVENT_ACTION)
            moment.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    }
    return moment;
}

// What follows a committed journal row: the queue rows of zone changes and the reactions.
void TDM::afterJournal(const TJournalEvent &row, const QDateTime &moment)
{
    if (row.event == EVENT_ZONE_ARMED || row.event == EVENT_ZONE_DISARMED || row.event == EVENT_GZONE_DEVICE)
        OutEvent(row.event, row.pObject, row.commentType.toInt(), -1);
    if (OnEventWritten)
        OnEventWritten(row, moment);
    emit eventWritten(row, moment);
}

void TDM::AddEvents(const std::vector<TJournalEvent> &rows)
{
    if (rows.empty() || !Database.isConnected())
        return;
    std::vector<TJournalEvent> batch = rows;
    std::vector<QDateTime> moments;
    for (TJournalEvent &row : batch) {
        row.pUser = UserOf(row);
        int moves = 0;
        moments.push_back(m_journal.OwnFreeMoment(requestedMoment(row), moves));
        // Taken at once, so that the next row of the batch moves past it.
        m_journal.Taken(moments.back());
    }
    const auto write = [&] {
        std::vector<QVariantList> values;
        for (size_t i = 0; i < batch.size(); ++i)
            values.push_back(journalValues(batch[i], statusOf(batch[i].event, batch[i].commentType), moments[i]));
        m_journal.WriteAll(values);
    };
    try {
        try {
            write();
        } catch (const EFBError &error) {
            // A moment taken by a row this program no longer remembers (a
            // burst longer than its memory of moments) or by another
            // program: the batch goes on after the latest row there is.
            if (!IsKeyViolation(SaveExceptionInfo(error)))
                throw;
            QDateTime next = afterLatestRow(moments.front());
            for (QDateTime &moment : moments) {
                moment = next;
                m_journal.Taken(moment);
                next = next.addMSecs(1);
            }
            write();
        }
    } catch (const EFBError &) {
        for (const TJournalEvent &row : rows)
            AddEvent(row);
        return;
    }
    for (size_t i = 0; i < batch.size(); ++i)
        afterJournal(batch[i], moments[i]);
}

// 1 ms after the latest journal row of the moment's day from the moment on.
QDateTime TDM::afterLatestRow(const QDateTime &moment)
{
    const int d = GetDayNumber(moment.date());
    const int t = GetMilliseconds(moment.time());
    int latest = t - 1;
    RunOneOff(&Database, QStringLiteral("SELECT MAX(T) FROM Events WHERE D=? AND T>=?"), {d, t}, [&](FBStatement &s) {
        if (!s.isNull(0))
            latest = s.asInt(0);
    });
    return moment.addMSecs(latest - t + 1);
}

int TDM::UserOf(const TJournalEvent &row)
{
    return row.pUser.value_or(CurrentUserID);
}

QDateTime TDM::AddEvent(TJournalEvent row, const std::optional<TLiveEvent> &live)
{
    if (!Database.isConnected())
        return row.moment;
    // The operator logged in stands for a row that names no user; a user
    // deleted meanwhile logs the program out.
    const bool loggedInUser = !row.pUser.has_value();
    row.pUser = UserOf(row);
    QDateTime moment = requestedMoment(row);
    const QVariant status = statusOf(row.event, row.commentType);
    int moves = 0;
    moment = m_journal.OwnFreeMoment(moment, moves);
    std::optional<TLiveEvent> liveRow = live;
    std::exception_ptr liveFailure;
    int liveTries = 0;
    int busy = 0;
    int clashes = 0; // with another program's rows
    for (;;) {
        try {
            writeJournal(row, status, moment, liveRow);
            break;
        } catch (const EFBError &error) {
            const TExceptionInfo info = SaveExceptionInfo(error);
            // A live row refused for the database's own state (busy, full,
            // gone, older) fails the journal row with it, to be written together later.
            if (m_journal.FailedInsert() == TJournalWriter::Insert::Live && !IsLockConflict(info)
                && !IsDiskFull(info) && !IsDisconnect(info) && !IsUnavailableDatabase(info)
                && !IsNeedMigration(info)) {
                if (IsKeyViolation(info) && ++liveTries < liveRowTries) {
                    raiseGenerator(QStringLiteral("EVIN"));
                    continue;
                }
                // The live row alone is at fault: the journal row goes on
                // without it, and its failure is raised after it.
                liveFailure = std::current_exception();
                liveRow.reset();
                continue;
            }
            if (IsKeyViolation(info) && ++moves <= maxMomentMoves) {
                // Another program writing row after row takes the moment
                // after the latest row as well: each clash in a row leaves
                // one millisecond more, so that the two get apart instead
                // of meeting again at every row.
                moment = nextFreeMoment(moment).addMSecs(clashes++);
                continue;
            }
            if (IsForeignKeyViolation(info)) {
                switch (failedReference(error.message(), row)) {
                case Reference::User:
                    row.pUser = 0;
                    if (loggedInUser)
                        CurrentUserID = 0;
                    continue;
                case Reference::Computer: m_computerId = 0; continue;
                case Reference::Card: row.pCard = 0; continue;
                case Reference::Key: row.pKey = 0; continue;
                case Reference::ALevel: row.pALevel = 0; continue;
                case Reference::GLevel: row.pGLevel = 0; continue;
                case Reference::ZoneOut: row.pAZoneOut = 0; continue;
                case Reference::ZoneIn: row.pAZoneIn = 0; continue;
                case Reference::Maket: row.pMaket = 0; continue;
                case Reference::None: throw;
                }
            }
            if (IsLockConflict(info) && ++busy < maxBusyTries) {
                QThread::msleep(ulong(firstBusyPauseMs) << (busy - 1));
                continue;
            }
            // The journal row is the program's own, every column filled as
            // it knows them: a refused value means a journal of another shape.
            if (IsNeedMigration(info) || IsColumnRuleViolation(info)) {
                reportOtherStructure(TableNumber::Events);
                return moment;
            }
            throw;
        }
    }
    m_journal.Taken(moment);
    if (liveRow && ++m_inInserts > trimEvery) {
        m_inInserts = 0;
        trimQueue(QStringLiteral("EVIN"));
    }
    afterJournal(row, moment);
    if (liveFailure)
        std::rethrow_exception(liveFailure);
    return moment;
}

void TDM::OutEvent(int event, const QVariant &pObject, int info, int misc)
{
    writeQueue(QStringLiteral("EVOUT"), QStringLiteral("INSERT INTO EvOut (EVENT,POBJECT,INFO,MISC) VALUES (?,?,?,?)"),
               {event, pObject, info == -1 ? CurrentUserID : info, misc}, m_outInserts);
}

void TDM::InfoEvent(int event, const QVariant &pObject, int info, int misc)
{
    writeQueue(QStringLiteral("EVINFO"),
               QStringLiteral("INSERT INTO EvInfo (EVENT,POBJECT,INFO,MISC) VALUES (?,?,?,?)"),
               {event, pObject, info == -1 ? CurrentUserID : info, misc}, m_infoInserts);
}

void TDM::InfoEvents(const std::vector<TInfoRow> &rows)
{
    if (rows.empty())
        return;
    try {
        FBTransaction transaction(&Database);
        transaction.start();
        FBStatement insert(&Database, &transaction);
        insert.setSQL(QStringLiteral("INSERT INTO EvInfo (EVENT,POBJECT,INFO,MISC) VALUES (?,?,?,?)"));
        for (const TInfoRow &row : rows) {
            const QVariantList values{row.event, row.pObject, row.info == -1 ? CurrentUserID : row.info, row.misc};
            for (int i = 0; i < values.size(); ++i)
                insert.setParam(i, values[i]);
            insert.execute();
        }
        transaction.commit();
    } catch (const EFBError &) {
        for (const TInfoRow &row : rows)
            InfoEvent(row.event, row.pObject, row.info, row.misc);
        return;
    }
    m_infoInserts += int(rows.size());
    if (m_infoInserts > trimEvery) {
        m_infoInserts = 0;
        trimQueue(QStringLiteral("EVINFO"));
    }
}

void TDM::InEvent(int d, int t, int event, int misc, const QString &comment)
{
    writeQueue(QStringLiteral("EVIN"), QStringLiteral("INSERT INTO EvIn (D,T,EVENT,MISC,COMMENT) VALUES (?,?,?,?,?)"),
               {d, t, event, misc, comment}, m_inInserts);
}

namespace {

int queueTableNumber(const QString &table)
{
    if (table == QLatin1String("EVOUT"))
        return TableNumber::EventOut;
    if (table == QLatin1String("EVINFO"))
        return TableNumber::EventInfo;
    return TableNumber::EventIn;
}

} // namespace

// Three attempts; a failure of all three is reported to the caller instead of going silent.
void TDM::writeQueue(const QString &table, const QString &sql, const QVariantList &values, int &insertCount)
{
    for (int attempt = 1;; ++attempt) {
        try {
            RunOneOff(&Database, sql, values);
            break;
        } catch (const EFBError &error) {
            const TExceptionInfo info = SaveExceptionInfo(error);
            if (IsNeedMigration(info)) {
                reportOtherStructure(queueTableNumber(table));
                return;
            }
            if (attempt >= 3 || IsDisconnect(info) || IsUnavailableDatabase(info) || IsDiskFull(info))
                throw;
            if (IsKeyViolation(info))
                raiseGenerator(table);
        }
    }
    if (++insertCount > trimEvery) {
        insertCount = 0;
        trimQueue(table);
    }
}

// A key violation: the generator fell behind the stored ids (a restored
// database). Taking one id past the largest stored moves it on; a failure
// here leaves the next attempt to report.
void TDM::raiseGenerator(const QString &table)
{
    try {
        GetGenID(&Database, table, QStringLiteral("ID"));
    } catch (const EFBError &) {
    }
}

// Keeps the newest 1000 ids, and never a row younger than the trim age: a
// burst of commands (a bulk change of owners) must not lose the ones the
// service has not read yet.
void TDM::trimQueue(const QString &table)
{
    try {
        qint64 generator = 0;
        RunOneOff(&Database, QStringLiteral("SELECT GEN_ID(%1ID_GENERATOR, 0) FROM RDB$DATABASE").arg(table), {},
                  [&](FBStatement &s) { generator = s.asInt64(0); });
        auto &marks = m_trimMarks[table];
        const QDateTime now = Now();
        marks.emplace_back(now, generator);
        qint64 oldEnough = -1;
        while (!marks.empty() && marks.front().first.secsTo(now) >= trimAgeSeconds) {
            oldEnough = marks.front().second;
            marks.pop_front();
        }
        if (oldEnough < 0)
            return;
        const qint64 below = qMin(oldEnough, generator - queueKept);
        RunOneOff(&Database, QStringLiteral("DELETE FROM %1 WHERE ID<?").arg(table), {below});
    } catch (const EFBError &) {
    }
}

bool TDM::changeKeyState(const QString &check, const QVariantList &checkValues, const QString &change,
                         const QVariantList &changeValues, int tableNumber)
{
    for (int attempt = 1;; ++attempt) {
        try {
            bool found = false;
            RunOneOff(&Database, check, checkValues, [&](FBStatement &) { found = true; });
            if (!found)
                return false;
            RunOneOff(&Database, change, changeValues);
            PutRefreshNumber(tableNumber, true);
            return true;
        } catch (const EFBError &) {
            if (attempt >= 3)
                throw;
        }
    }
}

bool TDM::SetActiveKey(int pKey, int active)
{
    if (active < 0)
        return changeKeyState(QStringLiteral("SELECT PKEY FROM CKeys WHERE PKEY=?"), {pKey},
                              QStringLiteral("DELETE FROM CKeys WHERE PKEY=?"), {pKey}, TableNumber::CardKeys);
    // Nothing to change when the state is already stored.
    bool same = false;
    RunOneOff(&Database, QStringLiteral("SELECT PAR1 FROM CKeys WHERE PKEY=? and PAR1=?"), {pKey, active},
              [&](FBStatement &) { same = true; });
    if (same)
        return false;
    return changeKeyState(QStringLiteral("SELECT PKEY FROM CKeys WHERE PKEY=?"), {pKey},
                          QStringLiteral("UPDATE CKeys SET PAR1=? WHERE PKEY=?"), {active, pKey}, TableNumber::CardKeys);
}

bool TDM::SetKeyUse(int pKey, int use)
{
    bool same = false;
    RunOneOff(&Database, QStringLiteral("SELECT USE FROM Keys WHERE ID=? and USE=?"), {pKey, use},
              [&](FBStatement &) { same = true; });
    if (same)
        return false;
    return changeKeyState(QStringLiteral("SELECT ID FROM Keys WHERE ID=?"), {pKey},
                          QStringLiteral("UPDATE Keys SET USE=? WHERE ID=?"), {use, pKey}, TableNumber::Keys);
}
