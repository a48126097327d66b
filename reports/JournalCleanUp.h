#pragma once
// Deleting journal and video rows of a period, optionally only those the
// main filter selects, and the database manager's compaction afterwards.
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <QStringList>

class FBDatabase;

// The clean-up dialog's check boxes.
struct TCleanUpChoice
{
    bool events = true;     // "События"
    bool video = true;      // "Видео-события"
    bool withFilter = true; // "С учетом основного фильтра"
    bool compress = true;   // "Сжать базу данных после удаления"
};

// The two delete statements; an empty text: that kind is not deleted.
struct TCleanUpStatements
{
    QString video;
    QString journal;
};

// The statements for a period condition over D and T and the main filter's
// condition over the view VEvents (alias E), both without WHERE (empty:
// none). The filter is applied through the view, so that a condition on
// the owner's or the view's columns deletes exactly the rows it shows; the
// video rows then go only with their journal rows.
TCleanUpStatements CleanUpStatements(const QString &period, const QString &filter, const TCleanUpChoice &choice);

// What a clean-up did: the rows each statement deleted and, for a statement
// the database refused, what was not deleted and why.
struct TCleanUpOutcome
{
    qint64 videoRows = 0;
    qint64 journalRows = 0;
    QStringList failures;
};

// Runs the video statement, then the journal statement, each in its own
// transaction (the video rows are selected through the journal rows, so
// they go first). A refused statement is rolled back and the next one
// still runs.
TCleanUpOutcome RunCleanUp(FBDatabase *database, const TCleanUpStatements &statements);

// The operator's account of a clean-up: the rows deleted of each kind that
// was asked for, and the refusals.
QString CleanUpOutcomeText(const TCleanUpOutcome &outcome, const TCleanUpChoice &choice);
// The account of the compaction that followed: done, or why not (the end
// of the database manager's run log, when there is one).
QString CompactionOutcomeText(bool succeeded, const QString &logTail);
// The last few non-empty lines of the database manager's run log when the
// log was written since the moment given; empty otherwise (an older run's
// log tells nothing of this one).
QString RunLogTail(const QString &logPath, const QDateTime &writtenSince);

// The database manager's arguments for compacting the same database
// silently as the same user: the program's own arguments (its database
// among them) without login switches, then /O /S and -U with the user id.
// The password never goes here: it is handed over apart.
QStringList BasmarCompactArguments(const QStringList &ownArguments, int userId);

// The dialog's label: "В периоде: с ... по ..." or "Удалять:" without bounds.
QString CleanUpPeriodLabel(const QString &from, const QString &to);
