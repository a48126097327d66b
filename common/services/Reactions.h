#pragma once
#include "ActionData.h"
#include "DM.h"
#include "TimeZones.h"

#include <QObject>

#include <exception>
#include <functional>
#include <list>
#include <optional>

// The reactions of a program: loaded from ACTIONS and ASTEPS, matched against
// every journal row the program writes (the data module's OnEventWritten),
// started by their time zone turning active, and run step by step from the
// data module's 10 ms TimerExecuteActions. One per program, handed to its
// TDM (TDM::Reactions), which loads it at every connect.
class TReactions : public QObject, public TDMReactionList
{
    Q_OBJECT
public:
    // Hooks the data module's journal writer and reaction timer.
    explicit TReactions(TDM &dm, QObject *parent = nullptr);
    ~TReactions() override;

    // Loads the reaction list (nothing with ACTIONS_OFF on the command line)
    // and starts the timer when there is a reaction. The reader handler of the
    // closed ACTIONS copy, and the load at connect.
    void TableFActionsAfterRefresh() override;

    // Queues a run of a definition (its id and steps); the caller fills the trigger.
    TActionData &AddAction(const TActionData &definition);
    // Queues every reaction that matches a journal row written at moment for that user.
    void Action(int event, const QVariant &commentType, const QVariant &pObject, const QVariant &pKey,
                const QVariant &pCard, const QVariant &cardType, const QDateTime &moment, int user);
    // One tick of the runner: the time-zone watch (one tick in 1001), then at most one run.
    void TimerExecuteActionsTimer();

    // Whether a time zone is active at a moment, over the intervals and
    // holidays loaded for the reactions (read when missing; while they cannot
    // be read, only the fixed zones 0 and 2 are active).
    bool isTimeZone(int tz, const QDateTime &onDate);

    const QList<TActionData> &definitions() const { return m_definitions; }
    const std::list<TActionData> &DoActions() const { return m_runs; }

    // Where a failing step's error goes (the data module's failure road unless
    // set); it is called inside the handler of the failure.
    std::function<void(const std::exception &)> OnStepError;
    // Where the journal rows of the steps go: the data module's journal
    // writer unless set. A program that hands its events to the monitors
    // (the Server's recorder) sets its own road, so that the operator on
    // shift sees what a reaction raised as he sees the hardware's events.
    std::function<QDateTime(const TJournalEvent &row)> RecordEvent;

private:
    void loadDefinitions();
    void loadSteps();
    bool loadTimeZones();
    bool fitsThisProgram(const TActionData &definition, int user) const;
    bool runsTimeZoneReactions(const TActionData &definition) const;
    void watchTimeZones();
    const TActionData *definition(int id) const;
    bool hasRun(int id) const;
    // Runs the steps of a run; false when the run is to be removed.
    bool executeSteps(TActionData &run);
    enum class StepResult { Next, Wait, Failed };
    StepResult executeStep(const TActionStepData &step, TActionData &run);
    QDateTime journal(TJournalEvent row, const TActionData &run);
    void journalAndCommand(int commandCode, int object, const TActionData &run);
    void startOrStop(const TActionStepData &step, const TActionData &run);
    // False when the script is refused or does not start (logged).
    bool startScript(const TActionStepData &step, const TActionData &run);

    TDM &m_dm;
    QList<TActionData> m_definitions;
    std::list<TActionData> m_runs;
    // Loaded on first need after each load of the reactions.
    std::optional<QList<TTZInterval>> m_tzActions;
    std::optional<QList<THoliday>> m_holidActions;
    int m_timerTag = 0;
};
