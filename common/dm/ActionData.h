#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>

// The kinds of reaction steps (ASTEPS.ACT). Pictures, sounds and kinds 4 and
// 6 are kept with a reaction but do nothing when it runs.
enum TActionStepKind {
    stepPicture = 0, stepSound = 1, stepDelay = 2, stepReaction = 3, stepSystem = 4, stepDevice = 5,
    stepConnectedDevice = 6, stepAccessZone = 7, stepAccessGroup = 8, stepLoop = 9, stepGuardZone = 10,
    stepGuardGroup = 11, stepEvent = 12, stepAntiPassback = 13, stepScript = 14
};
constexpr int ActionStepKindCount = 15;

// The journal event of a command a step gives (its comment type is the command).
constexpr int StepCommandEvent = 135;
// The device command "Запустить программу управления №": its program number is kept in PAR5.
constexpr int StartProgramCommand = 134;

// Where a step that commands one object keeps the object and the command
// code (an event code of the command queue), as indexes of Par.
struct TStepCommandPars { int kind; int objectPar; int codePar; };
inline constexpr TStepCommandPars StepCommandPars[] = {
    {stepDevice, 3, 4},      {stepAccessZone, 6, 7},   {stepAccessGroup, 9, 10},     {stepLoop, 12, 13},
    {stepGuardZone, 15, 16}, {stepGuardGroup, 18, 19}, {stepAntiPassback, 25, 26},
};
// The kind's places; none for a kind that commands no object.
constexpr const TStepCommandPars *StepCommandParsOf(int kind)
{
    for (const TStepCommandPars &pars : StepCommandPars)
        if (pars.kind == kind)
            return &pars;
    return nullptr;
}

// One step of a reaction (an ASTEPS row).
struct TActionStepData
{
    int ID = 0;
    int Act = 0;                 // the step kind (TActionStepKind)
    int PAObject = 0;
    QString Param;               // a script step's parameter line
    std::array<int, 31> Par{};   // Par[1] .. Par[30] (PAR1 .. PAR30); Par[0] unused
    QString FileName;            // a script step: the script's name in the scripts folder
};

// A reaction (an ACTIONS row), and the same record for a queued run of it.
// An empty QVariant is Null ("any").
struct TActionData
{
    enum : quint8 {
        // Definitions: the time-zone watch.
        Idle = 0, Armed = 12,
        // Runs.
        Ready = 0, Running = 1, Waiting = 2, Dropped = 10
    };

    int ID = 0;
    int D = 0;                   // a run: the trigger moment
    int T = 0;
    int Event = 0;               // 0: any
    QVariant CommentType;
    QVariant PObject;
    int PKey = 0;                // 0: any
    int PCard = 0;
    int PUser = 0;               // runs only for this operator, on this computer; 0: any
    int PComputer = 0;
    QVariant App;                // runs only in this application; Null: any
    QDateTime DFrom;             // loaded, not used by the runner
    QDateTime DTo;
    QList<TActionStepData> ActionSteps;
    quint8 State = 0;
    qint64 ActivePeriod = 0;     // a definition: the oldest triggering event, ms; 0 no limit
    QDateTime DelayTo;           // a run: when a waiting run may go on
    QVariant CardType;
    QVariant TZ;                 // the time zone; Null: none

    // No event condition at all: a reaction of its time zone only.
    bool isTimeZoneReaction() const
    {
        return Event == 0 && CommentType.isNull() && PObject.isNull() && PKey == 0 && PCard == 0;
    }
};
