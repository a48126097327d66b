#include "IssueChange.h"

#include "DatasetRoutines.h"
#include "FTable.h"
#include "KeyCommands.h"

namespace {

int intOf(TFTable *issues, const char *name)
{
    const Field *f = issues->fieldByName(QString::fromLatin1(name));
    return f->isNull() ? 0 : f->asInteger();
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

void SendIssueCommand(TKeyCommands &commands, TFTable *issues, const TIssueValues &was, const TIssueValues &now,
                      bool reissue, const QString &comment)
{
    const TIssueCommand command = DecideIssueCommand(was, now, reissue);
    if (command.takeBackOld)
        commands.GetKey(was.pKey, now.pCard, 0, comment);
    if (command.issue) {
        // The command reads the issue's period and levels from the current row.
        LocateRecord(issues, QStringLiteral("PKEY"), now.pKey);
        commands.PutKey(now.pKey, now.pCard, command.commentType, comment);
    }
}
