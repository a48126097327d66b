/*
 * Turns an edit of an issue row into commands for the controllers. The caller takes a snapshot
 * with ReadIssueValues before changing the row; PostIssueChange compares it with the values at
 * commit and queues the commands in that same transaction. The journal is written afterwards from
 * the very rows that were queued.
 */
#include "IssueChange.h"

#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "KeyCommands.h"

#include <QScopeGuard>

namespace {

// Null reads as 0, so a cleared reference and a stored 0 compare as equal.
int intOf(TFTable *issues, const char *name)
{
    const Field *f = issues->fieldByName(QString::fromLatin1(name));
    return f->isNull() ? 0 : f->asInteger();
}

TKeyIssueData issueData(const TIssueValues &v)
{
    return {v.cardType, v.dFrom, v.dTo, v.pALevel, v.pGLevel, v.pMaket};
}

QList<TKeyCommandRow> commandRows(const TIssueValues &was, const TIssueValues &now, bool reissue,
                                  const QString &comment)
{
    const TIssueCommand command = DecideIssueCommand(was, now, reissue);
    QList<TKeyCommandRow> rows;
    // The take-back carries the old key and its old values. When key 5 is replaced by key 8, the
    // list is the take-back of 5, then the issue of 8.
    if (command.takeBackOld)
        rows.append({KeyTakeBack, was.pKey, now.pCard, 0, comment, issueData(was)});
    if (command.issue)
        rows.append({KeyIssue, now.pKey, now.pCard, command.commentType, comment, issueData(now)});
    return rows;
}

} // namespace

TIssueValues ReadIssueValues(TFTable *issues)
{
    TIssueValues v;
    v.pKey = intOf(issues, "PKEY");
    v.pCard = intOf(issues, "PCARD");
    v.pALevel = intOf(issues, "PALEVEL");
    v.pGLevel = intOf(issues, "PGLEVEL");
    v.pin = intOf(issues, "PIN");
    v.cardType = intOf(issues, "CARDTYPE");
    v.pMaket = intOf(issues, "PMAKET");
    v.gid = intOf(issues, "PAR3");
    v.dFrom = issues->fieldByName(QStringLiteral("DFROM"))->asDateTime();
    v.dTo = issues->fieldByName(QStringLiteral("DTO"))->asDateTime();
    v.apb = issues->fieldByName(QStringLiteral("APB"))->asString() == QLatin1String("T");
    v.guard = intOf(issues, "PAR2") != 0;
    return v;
}

bool PostIssueChange(TKeyCommands &commands, TFTable *issues, const TIssueValues &was, bool reissue,
                     const QString &comment)
{
    // A post error handler may clear a reference and post again: the
    // commands are decided from the values at each attempt's commit.
    QList<TKeyCommandRow> rows;
    if (IsEditing(issues)) {
        // The list is assigned anew, not appended to, so a repeated attempt leaves no commands
        // from the one before.
        issues->beforeCommitPost = [&](FBTransaction &transaction) {
            rows = commandRows(was, ReadIssueValues(issues), reissue, comment);
            commands.QueueCommands(transaction, rows);
        };
        // The hook refers to locals of this function, so it has to be removed on every way out, a
        // refused post included.
        const auto unhook = qScopeGuard([issues] { issues->beforeCommitPost = nullptr; });
        if (!PostTable(issues))
            return false;
    } else {
        // With no edit open there is no post to join, so the commands get a transaction of their
        // own; this is how an unchanged issue is sent again.
        rows = commandRows(was, ReadIssueValues(issues), reissue, comment);
        TDynSQL sql(issues->database());
        CommitTogether(sql, [&] { commands.QueueCommands(sql.transaction(), rows); });
    }
    commands.JournalCommands(rows);
    // The issue command is appended last, so the last row holds the new key even after a
    // take-back.
    if (!rows.isEmpty() && rows.last().event == KeyIssue)
        LocateRecord(issues, QStringLiteral("PKEY"), rows.last().key);
    return true;
}
