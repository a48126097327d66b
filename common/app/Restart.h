#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The arguments a restarted program gets: this process's own, without those
// shorter than two characters, without -T, and, when a login is handed over,
// without -N, -P and -U; with -T<delay> appended for a delayed restart.
QStringList RestartArguments(const QStringList &ownArguments, bool loginHandedOver, int delayMs);

// The restart countdown: the text with a counting-down digit; Cancel keeps the
// program from starting again, any other button or the end of the countdown
// starts it again (with a negative delay it only ends). Shows nothing in a
// hidden or hosted program. The caller ends the program afterwards (TerminateApp).
void RestartProgram(const QString &text, int delayMs);
// A program started again by RestartProgram waits here, first thing, until
// its predecessor has ended (at most half a minute): the predecessor's end
// and its operator's logout go to the journal before the new start, and do
// not end the new program's registration.
void AwaitPredecessor();
// The process runs, and is not only one that has ended and waits for its parent.
bool ProcessRunning(qint64 pid);
void ShowConnectionLost();
void ShowEventsLost();
// The database file is no longer where the program opened it: what the
// program would write from now on is lost, so it only ends.
void ShowDatabaseGone(const QString &path);
void RestartWithDelay(int delayMs);

// Starts another program of the system from this program's folder, with the
// logged-in operator handed over; false when it could not be started.
bool StartSiblingProgram(const QString &name, const QStringList &arguments);

// Starts a program as StartSiblingProgram does, but watches it: ended gets
// whether it exited with code 0, on context's thread while context lives.
// False (and no call of ended) when it could not be started.
bool StartWatchedProgram(const QString &file, const QStringList &arguments, QObject *context,
                         const std::function<void(bool succeeded)> &ended);
bool StartWatchedSiblingProgram(const QString &name, const QStringList &arguments, QObject *context,
                                const std::function<void(bool succeeded)> &ended);
