// The refresh bus between programs and the connection watchdog.
#include "DM.h"

#include "CommonErrors.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBStatement.h"
#include "FTable.h"
#include "ProgramState.h"
#include "TableNumbers.h"
#include "TableState.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

constexpr int connectionTestAfterMs = 10000;
// How often a database behind a server is asked whether it is still there
// (counted in nominal ticks, as the connection test).
constexpr int presenceCheckMs = 1000;

// The table that an event marks (by table number), 0 for none.
int markedTableOf(const QString &event)
{
    using namespace TableNumber;
    static const QHash<QString, int> tables = {
        {QStringLiteral("change_vistor"), EventIn},     {QStringLiteral("change_eventout"), EventOut},
        {QStringLiteral("change_eventinfo"), EventInfo}, {QStringLiteral("change_event"), Events},
        {QStringLiteral("change_azstate"), AZInCards},  {QStringLiteral("change_users"), ObjectUsers},
        {QStringLiteral("change_repls"), Repls}};
    return tables.value(event, 0);
}

bool ending()
{
    return IsTerminating();
}

// A table's before- and after-refresh handlers (the readers of event tables);
// false when the program began to end meanwhile.
bool runRefreshHandlers(TFTable *table)
{
    if (table->beforeRefresh)
        table->beforeRefresh(*table);
    if (ending())
        return false;
    if (table->afterRefresh)
        table->afterRefresh(*table);
    return !ending();
}

} // namespace

int TDM::PutRefresh(DataSet *table, bool isIChange)
{
    return PutRefreshNumber(table ? std::abs(table->tag()) : 0, isIChange);
}

int TDM::PutRefreshNumber(int n, bool isIChange)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        try {
            int r = 0;
            RunOneOff(&Database, QStringLiteral("EXECUTE PROCEDURE RefreshTable(?)"), {n},
                      [&](FBStatement &s) { r = s.asInt(0); });
            if (IsBusNumber(n)) {
                TableState().Known[n] = r;
                if (isIChange)
                    TableState().Refreshed[n] = r;
            }
            return r;
        } catch (const EFBError &error) {
            if (IsNeedMigration(SaveExceptionInfo(error))) {
                reportOtherStructure(n);
                return 0;
            }
        }
    }
    return 0;
}

void TDM::WatchEvents(const QStringList &names)
{
    QStringList events = IBEvents->events();
    for (const QString &name : names)
        if (!events.contains(name))
            events << name;
    if (events == IBEvents->events())
        return;
    const bool registered = IBEvents->isRegistered();
    IBEvents->setEvents(events);
    if (registered)
        m_changeTablePassDue = true;
}

void TDM::MarkTable(int n)
{
    if (IsBusNumber(n))
        TableState().Marked[n] = true;
}

void TDM::onEventAlert(const QString &name, int)
{
    m_sinceEvent = 0;
    m_eventStage = 0;
    const int n = markedTableOf(name);
    if (!TimerRefreshTables.isActive()) {
        // A program still starting keeps the change for its first tick: the
        // start of another program of its user removes its registration, and
        // the notice of that is the only call to register again. A table
        // changed meanwhile may be one the program has just read.
        if (n)
            MarkTable(n);
        else if (name == QLatin1String("change_table"))
            m_changeTablePassDue = true;
    } else if (name == QLatin1String("change_table")) {
        // A pass that fails goes up the failure road: it must not leave the
        // event's delivery.
        try {
            TimerRefreshTablesTimer(nullptr);
        } catch (const EFBError &) {
            ReportFailure({TProgramFailure::Kind::Error, std::current_exception(), this, false, {}});
        }
    } else if (n) {
        MarkTable(n);
        if (name == QLatin1String("change_vistor"))
            if (TFTable *table = TableByTag(-n))
                TimerRefreshTablesTimer(table);
    }
    emit eventAlert(name);
}

// A REFRESH read that failed three times goes up the failure road: it must
// leave neither the alert's delivery nor the timer's tick.
bool TDM::readCountersForPass()
{
    try {
        readRefreshCounters(true);
        return true;
    } catch (const EFBError &) {
        ReportFailure({TProgramFailure::Kind::Error, std::current_exception(), this, false, {}});
        return false;
    }
}

void TDM::TimerRefreshTablesTimer(QObject *sender)
{
    if (ending() || !Database.isConnected())
        return;
    if (sender && RefreshBusy != 0)
        return;
    if (sender == &TimerRefreshTables) {
        watchdogTick();
        if (ending())
            return;
    }
    ++RefreshBusy;
    const auto done = qScopeGuard([this] {
        --RefreshBusy;
        if (m_systemsPar1 > 0)
            TimerRefreshTables.setInterval(m_systemsPar1);
    });
    const bool changeTablePass = sender == nullptr || (sender == &TimerRefreshTables && m_changeTablePassDue);
    if (changeTablePass) {
        if (!readCountersForPass())
            return;
        m_changeTablePassDue = false;
    }
    if (auto *single = qobject_cast<TFTable *>(sender)) {
        processTable(single, false);
        return;
    }
    for (TFTable *table : TableState().TableList)
        if (processTable(table, changeTablePass) == Answer::Stop)
            break;
}

TDM::Answer TDM::processTable(TFTable *table, bool changeTablePass)
{
    const int n = std::abs(table->tag());
    if (!IsBusNumber(n) || !table->autoCalcFields() || IsEditing(table))
        return Answer::GoOn;
    TTableState &state = TableState();
    if (state.Propagated[n] == state.Known[n] && !state.Marked[n])
        return Answer::GoOn;
    if (!table->isActive() && table->tag() < 0)
        return processReader(table, n);
    if (table->isActive() && table->tag() > 0)
        return processShown(table, n, changeTablePass);
    return Answer::GoOn;
}

// A closed event table: its readers pick the new rows.
TDM::Answer TDM::processReader(TFTable *table, int n)
{
    TTableState &state = TableState();
    state.Propagated[n] = state.Known[n];
    ResetRecordCount(table);
    if (!runRefreshHandlers(table))
        return Answer::Stop;
    state.Refreshed[n] = state.Known[n];
    state.Marked[n] = false;
    return Answer::GoOn;
}

TDM::Answer TDM::processShown(TFTable *table, int n, bool changeTablePass)
{
    TTableState &state = TableState();
    // The main form may keep a table out of the pass (it answers for the table's fields).
    bool keptOut = false;
    if (AskMainForm(table, keptOut) && keptOut)
        return Answer::GoOn;
    for (Field *field : table->fields())
        if (field->lookupDataSet && field->lookupDataSet->isActive() && IsEditing(field->lookupDataSet))
            return Answer::Stop;
    if (state.Propagated[n] != state.Known[n]) {
        for (TFTable *other : state.TableList) {
            if (other == table || std::abs(other->tag()) != n || !other->isActive() || IsEditing(other))
                continue;
            RefreshDataSet(other);
            if (ending())
                return Answer::Stop;
        }
        for (TFTable *other : state.TableList)
            for (Field *field : other->fields())
                if (field->lookupDataSet == table)
                    MarkTable(std::abs(other->tag()));
    }
    state.Propagated[n] = state.Known[n];
    if (state.Refreshed[n] != state.Known[n] || state.Marked[n]) {
        if (changeTablePass && !state.Marked[n]) {
            state.Marked[n] = true; // re-read on the next tick
            return Answer::Stop;
        }
        const bool atFirst = table->bof();
        const bool atLast = table->eof();
        RefreshDataSet(table);
        if (ending())
            return Answer::Stop;
        state.Refreshed[n] = state.Known[n];
        state.Marked[n] = false;
        if (atFirst)
            table->first();
        else if (atLast)
            table->last();
    } else {
        // The program made the change itself: only its refresh handlers run.
        if (!runRefreshHandlers(table))
            return Answer::Stop;
    }
    return Answer::GoOn;
}

// Counts nominal timer intervals, not elapsed time: a busy program stretches it.
void TDM::watchdogTick()
{
    switch (databasePresence()) {
    case Presence::Present:
        break;
    case Presence::LinkLost:
        ReportFailure({TProgramFailure::Kind::ConnectionLost, nullptr, this, true, {}});
        return;
    case Presence::Gone:
        ReportFailure({TProgramFailure::Kind::DatabaseGone, nullptr, this, true, Database.params().path});
        return;
    }
    const int interval = TimerRefreshTables.interval();
    m_sinceEvent += interval;
    if (m_sinceEvent > connectionTestAfterMs) {
        try {
            RunOneOff(&Database, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            m_sinceEvent = 0;
        } catch (const EFBError &) {
            m_sinceEvent = 0;
            ReportFailure({TProgramFailure::Kind::ConnectionLost, nullptr, this, true, {}});
            return;
        }
    }
    const int b = m_eventStage + interval;
    m_eventStage = b;
    if (b >= 10001 && b <= 999999) {
        m_eventStage = 1000000;
        postTestEvent();
    } else if ((b > 1003000 && b < 2000000 && m_localDatabase) || (b > 1010000 && b < 2000000)) {
        m_eventStage = 2000000;
        postTestEvent();
    } else if (b > 2003000 && b < 3000000) {
        m_eventStage = 3000000;
        postTestEvent();
    } else if (b > 3010000) {
        m_eventStage = 0;
        ReportFailure({TProgramFailure::Kind::EventsLost, nullptr, this, true, {}});
    }
}

// The engine keeps a removed file open and goes on writing into it: the
// program would seem to save what nobody will ever see again. A file on this
// machine is looked at on every tick. A database behind a server cannot be
// looked at from here: the smallest query fails once the server, or the
// database on it (shut down, detached by the administrator), is gone. A
// broken link to the server (a server restarted, a network down) leaves the
// database as it was: a new attachment reaches it once the server is back.
TDM::Presence TDM::databasePresence()
{
    if (m_localDatabase)
        return QFileInfo::exists(Database.params().path) ? Presence::Present : Presence::Gone;
    if (!Database.isRemote())
        return Presence::Present;
    m_sincePresence += TimerRefreshTables.interval();
    if (m_sincePresence < presenceCheckMs)
        return Presence::Present;
    m_sincePresence = 0;
    try {
        RunOneOff(&Database, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    } catch (const EFBError &error) {
        return IsLinkLost(SaveExceptionInfo(error)) ? Presence::LinkLost : Presence::Gone;
    }
    return Presence::Present;
}

void TDM::postTestEvent()
{
    if (!IBEvents->isRegistered())
        return;
    try {
        RunOneOff(&Database, QStringLiteral("EXECUTE PROCEDURE TESTPOSTEVENT"));
    } catch (const EFBError &) {
    }
}
