#pragma once
#include <functional>

class QObject;

// The program's state as every layer sees it, windows or none: whether it is
// ending, whether it shows a main form, its waits, and the main form's
// close-query handler as the layers below the windows reach it. The flags
// themselves live in AppState.h (Terminating, BusyWait).

// Ends the program in order: Terminating := true, the main form's
// close-query handler runs once (its failures ignored), then the application
// is asked to quit.
void TerminateApp();
// Terminating, or the application has been asked to quit.
bool IsTerminating();
// Only whether the application has been asked to quit (waits stop then).
bool IsQuitAsked();

// Whether the application shows its main form (false for a hidden start, -S,
// and for a program without windows).
bool ShowsMainForm();
void SetShowsMainForm(bool shows);

// How the main form is reached from below the windows; the main-form base
// installs it (SetMainForm) and takes it away again.
struct TMainFormLink
{
    // The close-query handler: the sender's class says what is asked.
    std::function<void(QObject *sender, bool &canClose)> query;
    // Runs the handler once for the program's end, then takes it away.
    std::function<void()> ending;
};
void SetMainFormLink(TMainFormLink link);
// Asks the main form's close-query handler; false (canClose untouched) without a main form.
bool AskMainForm(QObject *sender, bool &canClose);

// A wait that keeps the program alive: processes events (and runs the wait
// tick) until the time has passed or the program is asked to end.
void Delay(int ms);
// What every wait step also does; a program with windows keeps in step with
// its host through it.
void SetWaitTick(std::function<void()> tick);
