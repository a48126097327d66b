#pragma once
// The journal: EVENTS, the still frames of EVVIDEO and the event names' priorities.

#include <QString>

namespace JournalSql {

// Rows of one event code (parameter) within a period condition on D and T
// (GetDateTimePeriod's text, built from two moments).
inline QString EventRowsInPeriod(const QString &period)
{
    return QStringLiteral("SELECT D, T, POBJECT, PKEY, COMMENTTYPE FROM EVENTS WHERE (EVENT = ?) AND (%1)").arg(period);
}

// Whether an event of the code is journaled at the moment (D, T, EVENT).
// A row of the event and object at the moment (object 0: none).
inline QString EventAtMoment()
{
    return QStringLiteral("SELECT 1 FROM EVENTS WHERE D = ? AND T = ? AND EVENT = ? AND COALESCE(POBJECT, 0) = ?");
}

// The operator who ordered a person let through at a reader: PUSER of the
// latest journal row of the order (event 30, comment type 48) of the reader
// and card (parameters).
inline QString LetThroughOrderUser()
{
    return QStringLiteral("SELECT FIRST 1 PUSER FROM EVENTS WHERE EVENT = 30 AND COMMENTTYPE = 48 "
                          "AND POBJECT = ? AND PCARD = ? ORDER BY D DESC, T DESC");
}

inline QString NextStillFrameId() { return QStringLiteral("SELECT GEN_ID(EVVIDEOID_GENERATOR, 1) FROM RDB$DATABASE"); }

// ID, D, T, EVENT, POBJECT, COMMENTTYPE and the three frames.
inline QString InsertStillFrames()
{
    return QStringLiteral("INSERT INTO EVVIDEO (ID, D, T, EVENT, POBJECT, COMMENTTYPE, DATA1, DATA2, DATA3) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

inline QString EventPriorities()
{
    return QStringLiteral("SELECT ID, PRIORITY FROM ENAMES WHERE PRIORITY IS NOT NULL");
}

} // namespace JournalSql
