/*
 * Turns two operator actions into a journal row followed by commands, all handed to TDM: AddEvent
 * takes the row first, then OutEvent takes each command. Both functions read CKEYS, one to
 * complete its row, the other to find the keys to command.
 */
#include "PersonCommands.h"

#include "CommonTime.h"
#include "DM.h"
#include "JournalEvent.h"
#include "ReferenceLists.h"

#include "Clock.h"
#include "FBStatement.h"

namespace {

constexpr int LetThroughEvent = 30, LetThroughNow = 48, LetThroughWithin = -48;
constexpr int AntiPassbackEvent = 126, ResetAntiPassback = 122, SetAntiPassback = 123;

} // namespace

void LetHimGo(TDM &dm, const TLetThrough &pass)
{
    QString reason = pass.reason;
    if (pass.within) {
        if (!reason.isEmpty())
            reason += QLatin1Char(' ');
        // With the default caption, a reason of "visit" and 00:05:00, the comment becomes "visit
        // (Позже в течение: 00:05:00)".
        reason += QStringLiteral("(%1 %2)").arg(pass.withinCaption, pass.within->toString(QStringLiteral("HH:mm:ss")));
    }
    TJournalEvent row;
    row.event = LetThroughEvent;
    row.commentType = LetThroughNow;
    row.comment = reason;
    row.pObject = pass.device;
    row.pKey = pass.key;
    row.pCard = pass.card;
    row.lObject = pass.deviceName;
    // Only an issue matching both key and person fills these fields; without one they keep their
    // defaults and the row is still written.
    if (pass.key != 0)
        ReadRows(dm.Database,
                 QStringLiteral("SELECT PALEVEL, PGLEVEL, CARDTYPE, DFROM, DTO, PMAKET FROM CKEYS WHERE PKEY=? AND PCARD=?"),
                 {pass.key, pass.card}, [&row](FBStatement &issue) {
                     row.pALevel = issue.asInt(0);
                     row.pGLevel = issue.asInt(1);
                     row.pCardType = issue.asInt(2);
                     row.dFrom = issue.asDateTime(3);
                     row.dTo = issue.asDateTime(4);
                     row.pMaket = issue.asInt(5);
                 });
    dm.AddEvent(row);
    // A window of 00:05:00 goes out as 300000; for person 17 with no key chosen the last argument
    // is -17.
    if (pass.within)
        dm.OutEvent(LetThroughWithin, pass.device, pass.within->msecsSinceStartOfDay(),
                    pass.key != 0 ? pass.key : -pass.card);
    else
        dm.OutEvent(LetThroughNow, pass.device, pass.card, pass.key);
}

int SetPersonAntiPassback(TDM &dm, int card, bool reset)
{
    const int code = reset ? ResetAntiPassback : SetAntiPassback;
    TJournalEvent row;
    row.event = AntiPassbackEvent;
    row.commentType = code;
    row.pCard = card;
    dm.AddEvent(row);
    QList<int> keys;
    // A person without keys still has the journal row, but no command goes out and 0 is returned.
    ReadRows(dm.Database, QStringLiteral("SELECT PKEY FROM CKEYS WHERE PCARD=? ORDER BY PKEY"), {card},
             [&keys](FBStatement &key) { keys << key.asInt(0); });
    const int moment = GetDateTimePack2000I(Now());
    for (int key : keys)
        dm.OutEvent(code, key, 0, moment);
    return int(keys.size());
}
