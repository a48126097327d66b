#pragma once
#include <QString>

#include <climits>

// What the portable reader's handling asks of the Server's window: the
// diagnostics window, which shows the reader that stands on the base, and
// its status line with the reader's progress. A Server without a window
// has none of it.
class TPortableReaderWindow
{
public:
    // A progress value that hides the reader's progress.
    static constexpr int HideProgress = INT_MIN;

    virtual ~TPortableReaderWindow() = default;

    // The program is hosted for a portable reader (KANDREL_ON).
    virtual bool Hosted() const = 0;
    // The diagnostics window exists (its library is loaded).
    virtual bool DiagExists() const = 0;
    virtual void ShowDiag() = 0;
    virtual void RefreshDiag() = 0;
    virtual void CloseDiag() = 0;
    // The diagnostics window's status text; a value other than 0 is the
    // progress shown with it (an expected duration, or HideProgress).
    virtual void DiagStatus(const QString &text, int value) = 0;
};
