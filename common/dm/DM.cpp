/*
 * Keeps the program's connection to the Firebird database and makes the running program visible to
 * others through a row in OUsers. Connecting attaches, reads the refresh counters into the shared
 * TableState() as the starting point for later changes, finds or adds this computer in Comps, and
 * then turns on the database events. Leaving runs in reverse: the row is deleted and the events
 * are dropped while the attachment still exists, and only then is it closed. The OUsers rows are
 * keyed by the negated application number and the program's start moment, and the queries about
 * running servers and active computers read those same rows.
 */
#include "DM.h"

#include "AppState.h"
#include "CommaText.h"
#include "CommonTime.h"
#include "TableNumbers.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "FTable.h"
#include "HostLink.h"
#include "ProgramState.h"
#include "TableState.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostInfo>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>

namespace {

// The application number whose negative marks a server's rows in OUsers: isRunServer and
// ServerStartsOn look for POBJECT -3.
constexpr int serverApplication = 3;

} // namespace

// Only wires the parts together; the database stays closed until Connect.
TDM::TDM(QObject *parent)
    : QObject(parent),
      Database(this),
      Transaction(new FBTransaction(&Database, FBTransaction::readParams(), this)),
      IBEvents(new FBEvents(&Database, this)),
      IBEventsRepls(new FBEvents(&Database, this)),
      TableObjectUsers(new TFTable(this))
{
    // The lists live outside this object, so they are emptied before the first AddTable; otherwise
    // pointers entered earlier would remain in them.
    TableState().Clear();
    TableObjectUsers->setObjectName(QStringLiteral("TableObjectUsers"));
    TableObjectUsers->setTag(-60);
    // Writes this program's own row before the table is reloaded. It is also how a running program
    // returns to OUsers after GetActiveUsersCount has deleted the rows.
    TableObjectUsers->beforeRefresh = [this](DataSet &) { RegisterActiveUser(); };
    AddTable(TableObjectUsers);
    Database.setDefaultTransaction(Transaction);
    TableObjectUsers->setDatabase(&Database);
    TableObjectUsers->setTableName(QStringLiteral("OUSERS"));
    IBEvents->setEvents({QStringLiteral("change_eventinfo"), QStringLiteral("change_table"),
                         QStringLiteral("change_users"), QStringLiteral("test_event")});
    IBEventsRepls->setEvents({QStringLiteral("change_repls")});
    for (FBEvents *alerter : {IBEvents, IBEventsRepls})
        connect(alerter, &FBEvents::eventAlert, this, &TDM::onEventAlert);
    TimerRefreshTables.setInterval(100);
    connect(&TimerRefreshTables, &QTimer::timeout, this, [this] { TimerRefreshTablesTimer(&TimerRefreshTables); });
    TimerExecuteActions.setInterval(10);
}

TDM::~TDM()
{
    // The reactions go first, while the database and the tables still exist; Disconnect then
    // removes the program's row.
    Reactions.reset();
    Disconnect();
}

// Lists the table for TableByTag and, unless masterTag is 0, also among the details of the table
// with that tag. A second call with the same table would list it twice.
void TDM::AddTable(TFTable *table, int masterTag)
{
    TableState().TableList << table;
    if (masterTag != 0)
        TableState().DetailTables[masterTag] << table;
}

void TDM::ReportFailure(const TProgramFailure &failure)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TDM::failure)))
        emit this->failure(failure);
    else
        qCritical("The data module's failure went unhandled: %s", qPrintable(FailureText(failure)));
}

// To be called from inside a catch block: std::current_exception() gives an empty pointer when no
// exception is being handled.
void TDM::reportOtherStructure(int tableTag)
{
    TProgramFailure failure;
    failure.kind = TProgramFailure::Kind::OtherStructure;
    failure.error = std::current_exception();
    failure.component = this;
    failure.fatal = true;
    failure.tableTag = tableTag;
    ReportFailure(failure);
}

TFTable *TDM::TableByTag(int tag) const
{
    for (TFTable *table : TableState().TableList)
        if (table->tag() == tag)
            return table;
    return nullptr;
}

int TDM::ApplicationNumber() const
{
    return AppIndex;
}

// Does nothing while connected, so other parameters take effect only after Disconnect. If attach
// throws, afterConnect is not run.
void TDM::Connect(const FBConnectParams &params)
{
    if (Database.isConnected())
        return;
    Database.attach(params);
    afterConnect();
}

void TDM::Reconnect()
{
    const FBConnectParams params = Database.params();
    TTableState &state = TableState();
    // The counters are copied now because afterConnect sets Propagated and Refreshed to the values
    // just read and clears the marks, which would hide changes made during the break. If Refreshed
    // is 7 and the database has meanwhile reached 9, Connect sets both Known and Refreshed to 9;
    // the guard puts 7 back, and the difference shows that the table is out of date. It runs even
    // when Connect throws.
    const auto keepSeen = qScopeGuard(
        [this, &state, propagated = state.Propagated, refreshed = state.Refreshed, marked = state.Marked] {
            state.Propagated = propagated;
            state.Refreshed = refreshed;
            state.Marked = marked;
            m_changeTablePassDue = true;
        });
    try {
        Disconnect();
    } catch (const EFBError &) {
        // The attachment is gone with the link: forgetting it is all there is to do.
    }
    Connect(params);
}

void TDM::Disconnect()
{
    if (!Database.isConnected())
        return;
    leaveDatabase();
    Database.detach();
}

void TDM::DisconnectAtExit()
{
    if (!Database.isConnected())
        return;
    leaveDatabase();
    Database.shutdownEngine();
}

void TDM::leaveDatabase()
{
    // Needs the open attachment, so it precedes everything else; both ways of leaving call this
    // method before they close the database.
    beforeDisconnect();
    TimerRefreshTables.stop();
    for (FBEvents *alerter : {IBEvents, IBEventsRepls})
        if (alerter->isRegistered())
            alerter->unregisterEvents();
}

void TDM::afterConnect()
{
    m_localDatabase = QFileInfo::exists(Database.params().path);
    readRefreshCounters(false);
    TTableState &state = TableState();
    // What was read just now counts as already seen, so only later changes of the counters stand
    // out. Reconnect undoes this step.
    state.Propagated = state.Known;
    state.Refreshed = state.Known;
    state.Marked.fill(false);
    // Must precede RegisterActiveUser, which writes the computer's id found here into the
    // program's row.
    RegisterComputer();
    try {
        // The first system by name, with the id deciding between equal names. An empty table or a
        // failed query leaves the earlier value.
        RunOneOff(&Database, QStringLiteral("SELECT FIRST 1 PAR1 FROM SYSTEMS ORDER BY NAME, ID"), {},
                  [this](FBStatement &s) { m_systemsPar1 = s.asInt(0); });
    } catch (const EFBError &) {
    }
    // The main alerter registers itself with the connection; the replication one waits to be asked.
    IBEvents->registerEvents();
    if (IsHosted())
        RegisterActiveUser();
    if (Reactions)
        Reactions->TableFActionsAfterRefresh();
}

// Removes only this program's row: same type, application number and start moment.
void TDM::beforeDisconnect()
{
    try {
        // The day and the milliseconds come from the same AppStartMoment that RegisterActiveUser
        // stores, so they match exactly. Errors are swallowed because a lost link must not stop
        // the closing.
        RunOneOff(&Database, QStringLiteral("DELETE FROM OUsers WHERE ObjectType=? and PObject=? and D=? and T=?"),
                  {ActiveUserObjectType, -ApplicationNumber(), GetDayNumber(AppStartMoment.date()),
                   GetMilliseconds(AppStartMoment.time())});
    } catch (...) {
    }
}

// Tries three times, then rethrows or, with raise off, returns quietly; Known then keeps its
// earlier values for counters that were not read.
void TDM::readRefreshCounters(bool raise)
{
    for (int attempt = 1;; ++attempt) {
        try {
            RunOneOff(&Database, QStringLiteral("SELECT * FROM Refresh"), {}, [this](FBStatement &s) {
                const int id = s.asInt(0);
                // The id is used as an index into Known, so numbers outside the bus are skipped.
                if (IsBusNumber(id))
                    TableState().Known[id] = s.asInt(1);
            });
            return;
        } catch (const EFBError &) {
            if (attempt >= 3) {
                if (raise)
                    throw;
                return;
            }
        }
    }
}

void TDM::RegisterComputer()
{
    // The cut name serves both the search and the insert, so a long name is found again:
    // "WORKSTATION-ACCOUNTING" is stored and sought as "WORKSTATION-ACC".
    const QString name = QHostInfo::localHostName().left(15);
    // An insert does not return the id; the next pass reads it. A new computer is thus inserted in
    // pass 0 and found in pass 1. If an insert fails because another program added the name first,
    // the following pass finds that row. When all passes fail, m_computerId keeps its value.
    for (int pass = 0; pass < 3; ++pass) {
        try {
            int id = 0;
            bool found = false;
            RunOneOff(&Database, QStringLiteral("SELECT ID FROM Comps WHERE Name=?"), {name}, [&](FBStatement &s) {
                if (!found)
                    id = s.asInt(0);
                found = true;
            });
            if (found) {
                m_computerId = id;
                return;
            }
            RunOneOff(&Database, QStringLiteral("INSERT INTO Comps (NAME) VALUES (?)"), {name});
            PutRefreshNumber(TableNumber::Computers, true);
        } catch (...) {
        }
    }
}

void TDM::RegisterActiveUser()
{
    // The row names the current user, so nothing is written until the login is over.
    if (LoginPending)
        return;
    if (!SaveObjectState(-ApplicationNumber(), ActiveUserObjectType, CurrentUserID, m_computerId, AppStartMoment))
        return;
    // The row outlives a process that was killed; its attachment to a
    // database server does not: the server drops it once the connection is
    // gone, so the others can tell from it whether the program still runs.
    // (The embedded engine keeps a killed process's attachment in sight: on
    // a site without a server the row still counts as running.) The user
    // goes beside it because an ordinary user sees only its own user's
    // attachments. Written only when it changed (a new connection).
    try {
        // Both %1 marks are replaced by the same expression, giving text such as "57 ANNA". IS
        // DISTINCT FROM also holds for a null OBJECTS, which a plain <> would pass over, so the
        // first write gets through.
        RunOneOff(&Database,
                  QStringLiteral("UPDATE OUsers SET OBJECTS = %1 WHERE OBJECTTYPE=? AND POBJECT=? AND PUSER=? "
                                 "AND PCOMPUTER=? AND D=? AND T=? AND OBJECTS IS DISTINCT FROM %1")
                      .arg(QStringLiteral("CAST(CURRENT_CONNECTION AS VARCHAR(20)) || ' ' || CURRENT_USER")),
                  {ActiveUserObjectType, -ApplicationNumber(), CurrentUserID, m_computerId,
                   GetDayNumber(AppStartMoment.date()), GetMilliseconds(AppStartMoment.time())});
    } catch (const EFBError &) {
        // Without it the row counts as running, as an older program's does.
    }
}

// With a text in objects a row is inserted directly, otherwise the stored procedure does the work.
// The event lands in PUSER and the comment type in PCOMPUTER, which is why RegisterActiveUser
// passes the user and the computer there. Failures are reported only by the result.
bool TDM::SaveObjectState(int pObject, int objectType, int event, int commentType, const QDateTime &onDate,
                          const QString &objects)
{
    const int d = GetDayNumber(onDate.date());
    const int t = GetMilliseconds(onDate.time());
    try {
        if (!objects.isEmpty())
            RunOneOff(&Database,
                      QStringLiteral("INSERT INTO OUsers (PUSER,PCOMPUTER,POBJECT,OBJECTTYPE,D,T,OBJECTS) "
                                     "VALUES (?,?,?,?,?,?,?)"),
                      {event, commentType, pObject, objectType, d, t, objects.toUtf8()});
        else
            RunOneOff(&Database, QStringLiteral("EXECUTE PROCEDURE SaveObjectState(?,?,?,?,?,?)"),
                      {pObject, objectType, event, commentType, d, t});
        return true;
    } catch (...) {
        return false;
    }
}

bool TDM::GetObjectState(int pObject, int objectType, int &event, int &commentType, QDateTime &onDate)
{
    bool found = false;
    try {
        RunOneOff(&Database, QStringLiteral("SELECT * FROM GetObjectState(?,?)"), {pObject, objectType},
                  [&](FBStatement &s) {
                      // Only the first row counts. Without a row the caller's variables stay
                      // untouched, so they are to be read only after a true result.
                      if (found)
                          return;
                      found = true;
                      onDate = GetDateTime(s.asInt(0), s.asInt(1));
                      event = s.asInt(2);
                      commentType = s.asInt(3);
                  });
    } catch (...) {
        return false;
    }
    return found;
}

bool TDM::isRunServer()
{
    int event = 0;
    int commentType = 0;
    QDateTime onDate;
    return GetObjectState(-serverApplication, ActiveUserObjectType, event, commentType, onDate);
}

QList<QPair<int, int>> TDM::ServerStartsOn(int computer)
{
    // A row whose attachment is of this connection's user and gone from the
    // monitoring tables is a killed process's; an attachment of another
    // user may be out of sight, and a row without one (an older program)
    // cannot tell: both count as running.
    QList<QPair<int, int>> starts;
    // For user ANNA the last five characters of "57 ANNA" are compared with " ANNA"; on a match
    // the row is dropped if no attachment gives "57 ANNA". The blank in the comparison keeps user
    // NNA from matching ANNA's rows. A null OBJECTS makes the comparison unknown, so the row
    // stays.
    RunOneOff(&Database,
              QStringLiteral("SELECT O.D, O.T FROM OUsers O WHERE O.OBJECTTYPE=? AND O.POBJECT=? AND O.PCOMPUTER=? "
                             "AND NOT EXISTS (SELECT 1 FROM RDB$DATABASE WHERE "
                             "RIGHT(O.OBJECTS, CHAR_LENGTH(CURRENT_USER) + 1) = ' ' || CURRENT_USER "
                             "AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A "
                             "WHERE O.OBJECTS = CAST(A.MON$ATTACHMENT_ID AS VARCHAR(20)) || ' ' || TRIM(A.MON$USER)))"),
              {ActiveUserObjectType, -serverApplication, computer},
              [&](FBStatement &s) { starts.append({s.asInt(0), s.asInt(1)}); });
    return starts;
}

// Counts different computers, not programs. Without doAll, rows of user 0 and of this computer are
// left out. With doRefresh the rows are deleted first and the running programs get time to write
// them again.
int TDM::GetActiveUsersCount(bool doRefresh, bool doAll)
{
    if (doRefresh) {
        const int n = GetActiveUsersCount(false, true);
        if (n > 0) {
            RunOneOff(&Database, QStringLiteral("DELETE FROM OUsers WHERE OBJECTTYPE=?"), {ActiveUserObjectType});
            // Every running program registers again through the refresh bus.
            const int interval = TimerRefreshTables.interval();
            QElapsedTimer sinceChange;
            sinceChange.start();
            int last = n;
            while (!IsTerminating()) {
                Delay(interval);
                const int c = GetActiveUsersCount(false, true);
                if (c == n)
                    break;
                if (c != last)
                    sinceChange.restart();
                // Each change of the count restarts the wait, so slow programs are waited for as
                // long as others keep arriving. At the timer's 100 ms the limit is max(400, 1000),
                // one second without change; reaching the old count ends the loop at once.
                if (sinceChange.elapsed() > qMax(4 * interval, 1000))
                    break;
                last = c;
            }
        }
    }
    QSet<int> computers;
    RunOneOff(&Database, QStringLiteral("SELECT PUSER, PCOMPUTER FROM OUsers WHERE OBJECTTYPE=?"), {ActiveUserObjectType},
              [&](FBStatement &s) {
                  if (!doAll && (s.asInt(0) == 0 || s.asInt(1) == m_computerId))
                      return;
                  computers.insert(s.asInt(1));
              });
    return int(computers.size());
}

// Gives one comma-text line per database user, sorted by name. A failure returns an empty text,
// even if some lines were already collected.
QString TDM::GetDBUsers()
{
    QStringList lines;
    try {
        RunOneOff(&Database,
                  QStringLiteral("SELECT SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME "
                                 "FROM SEC$USERS ORDER BY SEC$USER_NAME"),
                  {}, [&](FBStatement &s) {
                      lines << ToCommaText({QStringLiteral("Name=") + s.asString(0).trimmed(),
                                            QStringLiteral("FirstName=") + s.asString(1).trimmed(),
                                            QStringLiteral("MiddleName=") + s.asString(2).trimmed(),
                                            QStringLiteral("LastName=") + s.asString(3).trimmed(),
                                            QStringLiteral("UserID=0"), QStringLiteral("GroupID=0")});
                  });
    } catch (...) {
        return {};
    }
    return lines.join('\n');
}

QString TDM::GetDBConnections()
{
    QStringList lines;
    try {
        QString comments;
        // Read before the attachments because the same server text is repeated on every line.
        RunOneOff(&Database,
                  QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), MON$ODS_MAJOR, MON$ODS_MINOR "
                                 "FROM MON$DATABASE"),
                  {}, [&](FBStatement &s) {
                      comments = QStringLiteral("Сервер: %1, ODS: %2.%3").arg(s.asString(0)).arg(s.asInt(1)).arg(s.asInt(2));
                  });
        // The flag leaves out the engine's own attachments. There is one line per connection, so a
        // user connected twice appears twice.
        RunOneOff(&Database, QStringLiteral("SELECT MON$USER FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"), {},
                  [&](FBStatement &s) {
                      lines << ToCommaText({QStringLiteral("UserName=") + s.asString(0).trimmed(),
                                            QStringLiteral("Comments=") + comments});
                  });
    } catch (...) {
        return {};
    }
    return lines.join('\n');
}
