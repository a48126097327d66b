/*
 * Posts the request to close the programs and decides for a reader whether to obey it. The row is
 * either signed with the user id (MISC -1) or with the writer's start moment, and CloseAppsWriter
 * turns both forms back into a user whose right is then checked. Posting relies on order: the
 * journal row must exist before the request, as readers find the operator through it.
 */
#include "CloseAppsRequest.h"

#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "RightsCheck.h"

namespace {

constexpr int operationEvent = 30;
constexpr int msPerSecond = 1000;

int startDay(const QDateTime &moment)
{
    return GetDayNumber(moment.date());
}

int startMs(const QDateTime &moment)
{
    return GetMilliseconds(moment.time());
}

} // namespace

TCloseAppsRow MakeCloseAppsRow(int delayMs, bool closeSelf, int userId, const QDateTime &writerStart)
{
    if (closeSelf)
        return {delayMs, userId, -1};
    return {delayMs, startDay(writerStart), startMs(writerStart)};
}

bool IsOwnCloseAppsRow(const TCloseAppsRow &row, const QDateTime &ownStart)
{
    // A row with MISC -1 is nobody's own, so its writer obeys it as well.
    return row.misc != -1 && ownStart.isValid() && row.info == startDay(ownStart) && row.misc == startMs(ownStart);
}

int CloseAppsWriter(FBDatabase &db, const TCloseAppsRow &row)
{
    if (row.misc == -1)
        return row.info;
    // The writer journals its request (event 30, comment type 45) just
    // before the row, after its own start; its journal rows keep whole
    // seconds. A writer need not journal its start (the database manager
    // never does), so the request's own journal row names the operator.
    int user = 0;
    // The milliseconds are cut to match the journal: a start at 36000750 searches from 36000000.
    // Without that, a request journalled within the writer's first second could be missed.
    ReadRows(db,
             QStringLiteral("SELECT FIRST 1 PUSER FROM EVENTS WHERE EVENT=? AND COMMENTTYPE=? "
                            "AND (D>? OR (D=? AND T>=?)) ORDER BY D DESC, T DESC"),
             {operationEvent, CloseAppsEvent, row.info, row.info, row.misc - row.misc % msPerSecond},
             [&user](FBStatement &s) { user = s.asInt(0); });
    return user;
}

bool MayCloseApps(FBDatabase &db, int userId)
{
    return UserHoldsRight(db, userId, QStringLiteral("RIGHT_CONFIG"), QStringLiteral("RIGHT_USERS"));
}

bool MustObeyCloseApps(FBDatabase &db, const TCloseAppsRow &row, const QDateTime &ownStart, bool canWrite)
{
    // The own row is settled first, without a query; a program that cannot write requests skips
    // this test.
    if (canWrite && IsOwnCloseAppsRow(row, ownStart))
        return false;
    return MayCloseApps(db, CloseAppsWriter(db, row));
}

bool PostCloseAppsRequest(TDM &dm, int delayMs, bool closeSelf)
{
    if (!MayCloseApps(dm.Database, CurrentUserID))
        return false;
    TJournalEvent journal;
    journal.event = operationEvent;
    journal.commentType = CloseAppsEvent;
    dm.AddEvent(journal);
    const TCloseAppsRow row = MakeCloseAppsRow(delayMs, closeSelf, CurrentUserID, AppStartMoment);
    dm.InfoEvent(CloseAppsEvent, row.delayMs, row.info, row.misc);
    return true;
}
