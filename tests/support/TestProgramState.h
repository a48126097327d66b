#pragma once
// The program state (AppState.h) as tests set it: in one call, by name, and
// put back when the case ends.
#include "AppState.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The fields of the program state that tests set, each left out (nullopt)
// or named: {.appIndex = ServerAppIndex, .userId = 1}, in the order declared
// here.
struct TTestProgramState
{
    std::optional<int> appIndex = std::nullopt;
    std::optional<int> userId = std::nullopt;
    std::optional<QString> userRights = std::nullopt;
    std::optional<QString> appTitle = std::nullopt;
    std::optional<QString> rootRegKey = std::nullopt;
    std::optional<QString> appRegKey = std::nullopt;
    std::optional<QString> cacheFolder = std::nullopt;
    std::optional<QString> reportsFolder = std::nullopt;
    std::optional<QDateTime> startMoment = std::nullopt;
    std::optional<TLoginHandOver> restartLogin = std::nullopt;
    std::optional<bool> busyWait = std::nullopt;
    std::optional<bool> terminating = std::nullopt;
};

// Changes the named fields only: what a case does to a running program (an
// operator logs in, Esc ends a wait), or what a test's helper program sets
// at its start.
inline void ChangeProgramState(const TTestProgramState &state)
{
    const auto change = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    change(AppIndex, state.appIndex);
    change(CurrentUserID, state.userId);
    change(CurrentUserRights, state.userRights);
    change(AppTitle, state.appTitle);
    change(RootRegKey, state.rootRegKey);
    change(AppRegKey, state.appRegKey);
    change(CacheFolder, state.cacheFolder);
    change(ReportsFolder, state.reportsFolder);
    change(AppStartMoment, state.startMoment);
    change(RestartLogin, state.restartLogin);
    change(BusyWait, state.busyWait);
    change(Terminating, state.terminating);
}

// The program state of one case, held by its fixture (a member) or by the
// case itself (a local): made, it starts the state as a program starts with
// the named fields set, whatever an earlier case left behind; destroyed, it
// puts back the state it found, so that nothing a case set, or the code under
// test set, reaches the next case of the same test program.
class ProgramStateGuard
{
public:
    explicit ProgramStateGuard(const TTestProgramState &state = {}) : m_saved(current())
    {
        ChangeProgramState(programStart());
        ChangeProgramState(state);
    }
    ~ProgramStateGuard() { ChangeProgramState(m_saved); }
    ProgramStateGuard(const ProgramStateGuard &) = delete;
    ProgramStateGuard &operator=(const ProgramStateGuard &) = delete;

private:
    static TTestProgramState current()
    {
        return {.appIndex = AppIndex,
                .userId = CurrentUserID,
                .userRights = CurrentUserRights,
                .appTitle = AppTitle,
                .rootRegKey = RootRegKey,
                .appRegKey = AppRegKey,
                .cacheFolder = CacheFolder,
                .reportsFolder = ReportsFolder,
                .startMoment = AppStartMoment,
                .restartLogin = RestartLogin,
                .busyWait = BusyWait,
                .terminating = Terminating};
    }
    static TTestProgramState programStart()
    {
        return {.appIndex = 0,
                .userId = 0,
                .userRights = QString(),
                .appTitle = QString(),
                .rootRegKey = QString(),
                .appRegKey = QString(),
                .cacheFolder = QString(),
                .reportsFolder = QString(),
                .startMoment = QDateTime(),
                .restartLogin = TLoginHandOver(),
                .busyWait = false,
                .terminating = false};
    }

    TTestProgramState m_saved;
};
