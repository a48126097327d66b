#include "ComputerMessage.h"

#include "CommonTime.h"
#include "DM.h"
#include "DynSQL.h"
#include "CommonErrors.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBStatement.h"

#include <QRandomGenerator>

namespace {

// Rows older than this have been shown by every program that ran meanwhile.
constexpr int staleDays = 1;

struct TWaitingRow
{
    int sender, tag, d, t;
    QString text;
    bool taken; // a program of the computer has shown it
};

QString keyOf(const TWaitingRow &row)
{
    return QStringLiteral("%1/%2/%3").arg(row.tag).arg(row.d).arg(row.t);
}

QList<TWaitingRow> readRows(FBDatabase &db, int computerId)
{
    QList<TWaitingRow> rows;
    RunOneOff(&db,
              QStringLiteral("SELECT PUSER, POBJECT, D, T, OBJECTS, OBJECTTYPE FROM OUsers "
                             "WHERE OBJECTTYPE IN (?, ?) and PCOMPUTER=? ORDER BY D, T"),
              {computerMessageType, shownComputerMessageType, computerId}, [&](FBStatement &s) {
                  rows << TWaitingRow{s.asInt(0), s.asInt(1), s.asInt(2), s.asInt(3), QString::fromUtf8(s.asBlob(4)),
                                      s.asInt(5) == shownComputerMessageType};
              });
    return rows;
}

// The row stays for the computer's other running programs, marked so that
// a program started later on the computer does not take it for one that
// waited for it. An update posts no change of the registrations. The
// computer's programs read a message at once: when another one is marking
// the row just now, the engine refuses this update, and the row is marked
// all the same.
void markTaken(FBDatabase &db, int computerId, const TWaitingRow &row)
{
    if (row.taken)
        return;
    try {
        RunOneOff(&db,
                  QStringLiteral("UPDATE OUsers SET OBJECTTYPE=? WHERE OBJECTTYPE=? and PCOMPUTER=? and POBJECT=? "
                                 "and D=? and T=?"),
                  {shownComputerMessageType, computerMessageType, computerId, row.tag, row.d, row.t});
    } catch (const EFBError &error) {
        if (!IsLockConflict(SaveExceptionInfo(error)))
            throw;
    }
}

int runningPrograms(FBDatabase &db, int computerId)
{
    int running = 0;
    RunOneOff(&db, QStringLiteral("SELECT COUNT(*) FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=?"),
              {ActiveUserObjectType, computerId}, [&](FBStatement &s) { running = s.asInt(0); });
    return running;
}

} // namespace

void PostComputerMessage(FBDatabase &db, int computerId, const TComputerMessage &message)
{
    const QDateTime moment = message.moment.isValid() ? message.moment : QDateTime::currentDateTime();
    RunOneOff(&db, QStringLiteral("DELETE FROM OUsers WHERE OBJECTTYPE IN (?, ?) and D<?"),
              {computerMessageType, shownComputerMessageType, GetDayNumber(moment.date().addDays(-staleDays))});
    // POBJECT tells two equal messages of one moment apart, so that each is
    // taken on its own; it stays positive, as the journal's start and end rows
    // clear a user's rows of POBJECT 0 and below.
    const int tag = 1 + int(QRandomGenerator::global()->bounded(0x7FFFFFFE));
    RunOneOff(&db,
              QStringLiteral("INSERT INTO OUsers (PUSER,PCOMPUTER,POBJECT,OBJECTTYPE,D,T,OBJECTS) VALUES (?,?,?,?,?,?,?)"),
              {message.senderUserId, computerId, tag, computerMessageType, GetDayNumber(moment.date()),
               GetMilliseconds(moment.time()), message.text.toUtf8()});
}

QList<TComputerMessage> TComputerMessageReader::ReadNew(FBDatabase &db, int computerId)
{
    const QList<TWaitingRow> rows = readRows(db, computerId);
    QList<TComputerMessage> fresh;
    if (!m_started) {
        m_started = true;
        // This program's own registration is one of them. With others
        // running, the waiting messages were theirs; alone, this program
        // shows those that no program of the computer has shown.
        const bool othersRun = runningPrograms(db, computerId) > 1;
        for (const TWaitingRow &row : rows)
            if (othersRun || row.taken)
                m_shown.insert(keyOf(row));
    }
    QList<TWaitingRow> unseen;
    for (const TWaitingRow &row : rows)
        if (!m_shown.contains(keyOf(row)))
            unseen << row;
    // Marked before they count as shown: a failure leaves them for the next read.
    for (const TWaitingRow &row : std::as_const(unseen))
        markTaken(db, computerId, row);
    for (const TWaitingRow &row : std::as_const(unseen)) {
        m_shown.insert(keyOf(row));
        fresh << TComputerMessage{row.sender, GetDateTime(row.d, row.t), row.text};
    }
    return fresh;
}
