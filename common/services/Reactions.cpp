/*
 * Matches journal rows and time zones against the reactions in the database and carries out their
 * steps. Definitions and steps are loaded when the copy of ACTIONS refreshes; Action and
 * watchTimeZones turn a match into a run in m_runs, and the timer executes the runs from there. A
 * run owns a copy of its steps, so a reload does not disturb it. Steps write journal rows and
 * queue commands through the data module, and such a row may come back to Action and start further
 * reactions.
 */
#include "Reactions.h"

#include "ActionStepTexts.h"
#include "AppState.h"
#include "Clock.h"
#include "CommonTime.h"
#include "DBLog.h"
#include "DM.h"
#include "FBStatement.h"
#include "FTable.h"
#include "HostLink.h"
#include "ReactionScript.h"
#include "ReferenceLists.h"

#include <QCoreApplication>
#include <QHash>

namespace {

constexpr int stopReactionCommand = 265;
// In milliseconds, compared with the sum of the timer's intervals.
constexpr int timeZoneCheckPeriod = 10000;
constexpr int actionsCopyTag = -76;

// With this switch on the command line a refresh loads no definitions and does not start the
// timer.
bool actionsOff()
{
    for (const QString &argument : QCoreApplication::arguments())
        if (argument.compare(QLatin1String("ACTIONS_OFF"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant nullable(FBStatement &s, const char *column)
{
    const QString name = QString::fromLatin1(column);
    // Null has to stay apart from 0: a null condition matches anything, while 0 is a value to
    // compare.
    return s.isNull(name) ? QVariant() : QVariant(s.asInt(name));
}

bool sameValue(const QVariant &condition, const QVariant &value)
{
    // A condition that is set is not met by a missing value, even when the condition is 0.
    return !value.isNull() && value.toInt() == condition.toInt();
}

TActionData definitionOf(FBStatement &s)
{
    TActionData definition;
    definition.ID = s.asInt("ID");
    definition.Event = s.asInt("EVENT");
    definition.CommentType = nullable(s, "COMMENTTYPE");
    definition.PObject = nullable(s, "POBJECT");
    definition.PKey = s.asInt("PKEY");
    definition.PCard = s.asInt("PCARD");
    definition.PUser = s.asInt("PUSER");
    definition.PComputer = s.asInt("PCOMPUTER");
    definition.App = nullable(s, "APPLICATION");
    definition.DFrom = s.asDateTime("DFROM");
    definition.DTo = s.asDateTime("DTO");
    definition.ActivePeriod = s.asInt("PAR1");
    definition.CardType = nullable(s, "PAR2");
    definition.TZ = nullable(s, "PAR4");
    return definition;
}

// The moment of a run's trigger; invalid for a run without one (a time
// zone's, or one started by hand).
QDateTime triggerMoment(const TActionData &run)
{
    // Day number 0 marks a run without a trigger moment.
    return run.D != 0 ? GetDateTime(run.D, run.T) : QDateTime();
}

// What a run's steps count from: now, or its trigger when that is stamped
// later (a controller whose clock runs ahead of this computer's), so that
// the journal shows each step after its cause (a moment already taken moves
// on) and a wait as long as it was set.
QDateTime runNow(const TActionData &run)
{
    const QDateTime now = Now();
    const QDateTime trigger = triggerMoment(run);
    // With the clock at 10:00:00 and a trigger stamped 10:00:05, the steps count from 10:00:05.
    return trigger.isValid() && trigger > now ? trigger : now;
}

TActionStepData stepOf(FBStatement &s)
{
    return ActionStepOfRow([&s](const QString &column) {
        const int index = s.columnIndex(column);
        // A column the table does not have reads as null instead of raising an error.
        return index < 0 ? QVariant() : s.plainValue(index);
    });
}

} // namespace

TReactions::TReactions(TDM &dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    // Called inside the handler of the step's failure: it goes up the program's failure road.
    OnStepError = [this](const std::exception &) {
        m_dm.ReportFailure({TProgramFailure::Kind::Error, std::current_exception(), &m_dm, false, {}});
    };
    // The hook connects the journal to the matching: the row's fields go to Action with the moment
    // it was written under and its user.
    m_dm.OnEventWritten = [this](const TJournalEvent &row, const QDateTime &moment) {
        Action(row.event, row.commentType, row.pObject, row.pKey, row.pCard, row.pCardType, moment,
               TDM::UserOf(row));
    };
    connect(&m_dm.TimerExecuteActions, &QTimer::timeout, this, &TReactions::TimerExecuteActionsTimer);
    // The data module's closed copy of ACTIONS: its reader reloads the reactions.
    if (TFTable *copy = m_dm.TableByTag(actionsCopyTag))
        copy->afterRefresh = [this](DataSet &) { TableFActionsAfterRefresh(); };
}

TReactions::~TReactions()
{
    // The hook captures this object, so it must not stay set after the object is gone.
    m_dm.OnEventWritten = nullptr;
    m_dm.TimerExecuteActions.stop();
}

void TReactions::TableFActionsAfterRefresh()
{
    if (actionsOff())
        return;
    loadDefinitions();
    // Without definitions the timer is left as it is, so runs already queued can still finish.
    if (m_definitions.isEmpty())
        return;
    loadSteps();
    // The cached zones and holidays are dropped here; loadTimeZones reads them again at the next
    // need.
    m_tzActions.reset();
    m_holidActions.reset();
    m_dm.TimerExecuteActions.start();
}

void TReactions::loadDefinitions()
{
    // Filled apart and assigned at the end, so that a failed read keeps the old definitions. The
    // new ones do not take over the State of the old.
    QList<TActionData> definitions;
    ReadRows(m_dm.Database, QStringLiteral("SELECT * FROM Actions ORDER BY ID"), {},
             [&](FBStatement &s) { definitions.append(definitionOf(s)); });
    m_definitions = definitions;
}

void TReactions::loadSteps()
{
    // Maps a reaction ID to its position in m_definitions, so one query over all steps is enough.
    // The query's order becomes the order of execution, and steps of an unknown reaction are
    // dropped.
    QHash<int, int> index;
    for (int i = 0; i < m_definitions.size(); ++i)
        index.insert(m_definitions[i].ID, i);
    ReadRows(m_dm.Database, QStringLiteral("SELECT * FROM ASteps ORDER BY PAction,N,ID"), {}, [&](FBStatement &s) {
        if (const auto it = index.constFind(s.asInt("PACTION")); it != index.constEnd())
            m_definitions[*it].ActionSteps.append(stepOf(s));
    });
}

bool TReactions::loadTimeZones()
{
    try {
        // The two lists are cached separately: if the holidays fail, the zones already read are
        // kept for the next try.
        if (!m_tzActions)
            m_tzActions = GetTZInts(m_dm.Database);
        if (!m_holidActions)
            m_holidActions = GetHolids(m_dm.Database);
    } catch (const std::exception &) {
        // Tried again on the next need; meanwhile nothing depends on the zone.
    }
    return m_tzActions && m_holidActions;
}

// Copies only the ID and the steps; the caller fills in the trigger's values through the returned
// reference. A step may add a run while executeSteps still holds its own by reference, so m_runs
// must be a container that keeps references valid when it grows.
TActionData &TReactions::AddAction(const TActionData &definition)
{
    TActionData run;
    run.ID = definition.ID;
    run.ActionSteps = definition.ActionSteps;
    m_runs.push_back(run);
    return m_runs.back();
}

bool TReactions::fitsThisProgram(const TActionData &definition, int user) const
{
    // For user and computer 0 means any; for the application null does, and 0 is compared like
    // another number.
    if (definition.PUser != 0 && definition.PUser != user)
        return false;
    if (definition.PComputer != 0 && definition.PComputer != m_dm.ComputerID())
        return false;
    return definition.App.isNull() || definition.App.toInt() == m_dm.ApplicationNumber();
}

// A time-zone reaction fires in one program only: the one its APPLICATION
// names, or the service when it names none; never in a hosted program.
bool TReactions::runsTimeZoneReactions(const TActionData &definition) const
{
    // No journal row triggers these reactions, so the logged-in user stands in for the row's user.
    if (IsHosted() || !fitsThisProgram(definition, CurrentUserID))
        return false;
    return !definition.App.isNull() || m_dm.ApplicationNumber() == ServerAppIndex;
}

// Tests a journal row against each definition and queues a run for each match. It executes no step
// itself; that is left to the timer.
void TReactions::Action(int event, const QVariant &commentType, const QVariant &pObject, const QVariant &pKey,
                        const QVariant &pCard, const QVariant &cardType, const QDateTime &moment, int user)
{
    // A copy: a step started from here may write a journal row that comes back here.
    const QList<TActionData> definitions = m_definitions;
    for (const TActionData &definition : definitions) {
        // These start from watchTimeZones, on entry into their zone.
        if (definition.isTimeZoneReaction())
            continue;
        if (definition.Event != 0 && definition.Event != event)
            continue;
        if (!definition.CommentType.isNull() && !sameValue(definition.CommentType, commentType))
            continue;
        if (!definition.PObject.isNull() && !sameValue(definition.PObject, pObject))
            continue;
        if ((definition.PKey != 0 && definition.PKey != pKey.toInt())
            || (definition.PCard != 0 && definition.PCard != pCard.toInt()))
            continue;
        // A card type counts only together with a key: a row without one, or with key 0, does not
        // match.
        if (!definition.CardType.isNull()
            && (!sameValue(definition.CardType, cardType) || pKey.isNull() || pKey.toInt() == 0))
            continue;
        if (!fitsThisProgram(definition, user))
            continue;
        // The period is in milliseconds: with 60000 a row stamped 61 seconds ago no longer starts
        // the reaction, nor does a row without a moment. A row stamped ahead of the clock passes,
        // as its age is negative.
        if (definition.ActivePeriod != 0 && (!moment.isValid() || moment.msecsTo(Now()) > definition.ActivePeriod))
            continue;
        // A row without a moment skips the zone test. When the zones cannot be loaded, a reaction
        // that depends on one does not start.
        if (moment.isValid() && !definition.TZ.isNull()
            && (!loadTimeZones() || !::isTimeZone(definition.TZ.toInt(), moment, &*m_tzActions, &*m_holidActions)))
            continue;
        TActionData &run = AddAction(definition);
        if (moment.isValid()) {
            run.D = GetDayNumber(moment.date());
            run.T = GetMilliseconds(moment.time());
        }
        // The run takes the row's actual values, not the definition's conditions, which may be
        // empty; scripts and later steps use them.
        run.Event = event;
        run.CommentType = commentType;
        run.PObject = pObject;
        if (!pKey.isNull())
            run.PKey = pKey.toInt();
        if (!pCard.isNull())
            run.PCard = pCard.toInt();
    }
}

// Fires on the change from outside to inside a zone, not while the zone lasts. For a zone from
// 08:00 to 17:00 first checked at 10:00, the reaction stays Idle, becomes Armed at a check after
// 17:00 and starts the next morning.
void TReactions::watchTimeZones()
{
    const QDateTime now = Now();
    for (TActionData &definition : m_definitions) {
        if (definition.TZ.isNull() || !definition.isTimeZoneReaction() || !runsTimeZoneReactions(definition))
            continue;
        // While the zones are unavailable State stays as it was, so an armed reaction is still
        // armed at the next check.
        if (!loadTimeZones())
            continue;
        const bool active = ::isTimeZone(definition.TZ.toInt(), now, &*m_tzActions, &*m_holidActions);
        if (definition.State == TActionData::Idle) {
            if (!active)
                definition.State = TActionData::Armed;
        } else if (definition.State == TActionData::Armed && active) {
            // If an earlier run of the reaction is still in the queue, this entry starts none, but
            // the reaction must leave the zone again before it can fire.
            if (!hasRun(definition.ID)) {
                TActionData &run = AddAction(definition);
                run.D = GetDayNumber(now.date());
                run.T = GetMilliseconds(now.time());
            }
            definition.State = TActionData::Idle;
        }
    }
}

bool TReactions::isTimeZone(int tz, const QDateTime &onDate)
{
    if (!loadTimeZones()) {
        const QList<TTZInterval> none;   // only the fixed zones are known
        return ::isTimeZone(tz, onDate, &none, nullptr);
    }
    return ::isTimeZone(tz, onDate, &*m_tzActions, &*m_holidActions);
}

const TActionData *TReactions::definition(int id) const
{
    // The pointer leads into m_definitions and holds only until the next reload.
    for (const TActionData &definition : m_definitions)
        if (definition.ID == id)
            return &definition;
    return nullptr;
}

// Counts a run in whatever state, waiting and dropped ones included, until the timer removes it.
bool TReactions::hasRun(int id) const
{
    for (const TActionData &run : m_runs)
        if (run.ID == id)
            return true;
    return false;
}

void TReactions::TimerExecuteActionsTimer()
{
    // The zones are checked only when the sum is 0. With an interval of 1000, say, it grows to
    // 11000 on the eleventh tick, passes 10000 and returns to 0, so the twelfth tick checks again.
    if (m_timerTag == 0)
        watchTimeZones();
    m_timerTag += m_dm.TimerExecuteActions.interval();
    if (m_timerTag > timeZoneCheckPeriod)
        m_timerTag = 0;

    // Handles at most one run per tick, the first that is due. Runs that are waiting are passed
    // over, so a delay in one does not hold up those behind it.
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        TActionData &run = *it;
        // Met when a tick arrives while a step of this run is still executing; starting it again
        // would run its steps twice over each other.
        if (run.State == TActionData::Running) {
            ++it;
            continue;
        }
        if (run.State == TActionData::Waiting) {
            if (Now() < run.DelayTo) {
                ++it;
                continue;
            }
            run.State = TActionData::Ready;
        }
        // A dropped run goes straight to the removal below without executing anything.
        if (run.State != TActionData::Dropped) {
            run.State = TActionData::Running;
            // True means the run reached a delay and stays queued with its remaining steps;
            // otherwise it is finished or failed and is erased.
            if (executeSteps(run))
                return;
        }
        m_runs.erase(it);
        return;
    }
}

// Each step leaves the run once it ran, also when it failed; a failed step
// ends its run, so that no run stays marked running for ever.
bool TReactions::executeSteps(TActionData &run)
{
    while (!run.ActionSteps.isEmpty()) {
        // Taken out before it executes, so that after a delay the run goes on with the step behind
        // it.
        const TActionStepData step = run.ActionSteps.takeFirst();
        try {
            switch (executeStep(step, run)) {
            case StepResult::Next: break;
            case StepResult::Wait: return true;
            case StepResult::Failed: return false;
            }
        } catch (const std::exception &error) {
            if (OnStepError)
                OnStepError(error);
            return false;
        }
    }
    return false;
}

TReactions::StepResult TReactions::executeStep(const TActionStepData &step, TActionData &run)
{
    const auto &par = step.Par;
    switch (step.Act) {
    case stepDelay:
        // The timer picks the run up again once DelayTo has passed. With Par[1] at 5000 that is
        // five seconds after runNow.
        run.State = TActionData::Waiting;
        run.DelayTo = runNow(run).addMSecs(par[1]);
        return StepResult::Wait;
    case stepReaction:
        startOrStop(step, run);
        return StepResult::Next;
    case stepDevice: {
        // The number counts only for this one command and above 0; otherwise the journal row has
        // no comment and the command is sent with -1.
        const bool numbered = par[4] == StartProgramCommand && par[5] > 0;
        TJournalEvent row;
        row.event = StepCommandEvent;
        row.commentType = par[4];
        row.pObject = par[3];
        if (numbered)
            row.comment = QString::number(par[5]);
        journal(row, run);
        m_dm.OutEvent(par[4], par[3], CurrentUserID, numbered ? par[5] : -1);
        return StepResult::Next;
    }
    // Only writes the journal row and queues no command; the row itself may trigger other
    // reactions.
    case stepEvent: {
        TJournalEvent row;
        row.event = par[20];
        row.commentType = par[21];
        row.pObject = par[22];
        journal(row, run);
        return StepResult::Next;
    }
    // Here the key comes from the run's trigger and the device from the step. The queued command
    // carries the key in the object's place, then the device and the packed current time.
    case stepAntiPassback: {
        TJournalEvent row;
        row.event = StepCommandEvent;
        row.commentType = par[26];
        row.pObject = par[25];
        row.pKey = run.PKey;
        row.pCard = run.PCard;
        journal(row, run);
        m_dm.OutEvent(par[26], run.PKey, par[25], GetDateTimePack2000I(Now()));
        return StepResult::Next;
    }
    case stepScript:
        // A script that cannot be started ends the run, so the steps after it are not executed.
        return startScript(step, run) ? StepResult::Next : StepResult::Failed;
    // StepCommandParsOf gives the positions of code and object in Par. A step type it does not
    // know does nothing, and the run goes on.
    default:
        // Zones, groups and loops: the command is journalled and queued.
        if (const TStepCommandPars *pars = StepCommandParsOf(step.Act))
            journalAndCommand(par[pars->codePar], par[pars->objectPar], run);
        return StepResult::Next;
    }
}

// A step's row is stamped when the step runs, to the millisecond: the rows
// of a run keep the order of its steps, none stands before the step that led
// to it. It names its object, as the monitors show it.
QDateTime TReactions::journal(TJournalEvent row, const TActionData &run)
{
    row.moment = runNow(run);
    // Only an empty name is looked up, which costs a query; a name set by the caller stays.
    if (row.lObject.isEmpty() && !row.pObject.isNull())
        row.lObject = DatabaseStepNames(m_dm.Database)(EventObjectTable(row.event, row.commentType.toInt()),
                                                       row.pObject.toInt());
    // RecordEvent, when set, takes the place of the data module's own journal writing.
    return RecordEvent ? RecordEvent(row) : m_dm.AddEvent(row);
}

void TReactions::journalAndCommand(int commandCode, int object, const TActionData &run)
{
    TJournalEvent row;
    row.event = StepCommandEvent;
    row.commentType = commandCode;
    row.pObject = object;
    journal(row, run);
    m_dm.OutEvent(commandCode, object, CurrentUserID, -1);
}

void TReactions::startOrStop(const TActionStepData &step, const TActionData &run)
{
    const int id = step.Par[2];
    // Marks every queued run of the reaction and leaves the erasing to the timer. Erasing here
    // could destroy the run whose step is executing, when a reaction stops itself.
    if (step.Par[30] == stopReactionCommand) {
        for (TActionData &queued : m_runs)
            if (queued.ID == id)
                queued.State = TActionData::Dropped;
        return;
    }
    // An ID that is not loaded starts nothing, yet the step counts as done.
    const TActionData *started = definition(id);
    if (!started)
        return;
    // Started directly, the reaction is not tested against its own conditions. It inherits the
    // event, object, key and card of the calling run, but D and T are not passed on.
    TActionData &queued = AddAction(*started);
    queued.Event = run.Event;
    queued.CommentType = run.CommentType;
    queued.PObject = run.PObject;
    queued.PKey = run.PKey;
    queued.PCard = run.PCard;
}

bool TReactions::startScript(const TActionStepData &step, const TActionData &run)
{
    // The values follow the order of TScriptContext's members: path, database user, user,
    // computer, application.
    const TScriptContext context{m_dm.Database.params().path, m_dm.Database.params().user, CurrentUserID,
                                 m_dm.ComputerID(), m_dm.ApplicationNumber()};
    QString error;
    if (StartReactionScript(step, run, context, &error))
        return true;
    // A refused script is logged here instead of thrown, so OnStepError is not called for it.
    WriteDBLog(QStringLiteral("Exception"), QStringLiteral("TReactions"),
               QStringLiteral("reaction %1, step %2: %3").arg(run.ID).arg(step.ID).arg(error));
    return false;
}
