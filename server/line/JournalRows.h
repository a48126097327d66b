#pragma once
// The journal rows of one event code in a period, as the checks for an event
// journaled before (a panel's record fetched again, a portable reader read
// twice) compare them.
#include <QDateTime>
#include <QList>
#include <QVariant>

class FBDatabase;

struct TJournalRow
{
    qint64 Stamp = 0; // JournalStamp of its moment
    QVariant PObject, PKey, CommentType;
};

// A moment as the journal orders it: its day number, then its milliseconds.
qint64 JournalStamp(const QDateTime &time);

// The rows of the event code from one moment to another, both included, in
// one query. Raises the database's errors.
QList<TJournalRow> ReadJournalRows(FBDatabase &db, int event, const QDateTime &from, const QDateTime &to);
