#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "WaitUntil.h"

// Keeps the event loop running for ms.
void runFor(int ms);

// Whether the process exists and has not ended (a zombie has ended).
bool processAlive(qint64 pid);
// Whether the process is waiting (in an event loop at rest, for one) rather than running.
bool processSleeps(qint64 pid);
// The arguments of a running process, its program file first.
QStringList processArguments(qint64 pid);
// The arguments of a process started to run program, once it runs it: a
// process reported started may not have replaced its parent's image yet, and
// until then shows its parent's arguments. Empty when it never runs program.
QStringList execArguments(qint64 pid, const QString &program);
void sendSignal(qint64 pid, int signal);
// Whether the process has set up its own handling of the signal (caught or
// ignored): before that the signal's default action would end it.
bool handlesSignal(qint64 pid, int signal);
// Whether the process ignores the signal.
bool ignoresSignal(qint64 pid, int signal);
// The running processes whose parent is pid.
QList<qint64> childProcesses(qint64 pid);

// Kills the process (SIGKILL) at a moment it holds none of the embedded
// database engine's shared mutexes. The engine guards its lock, event and
// monitoring tables, files every process of a database maps, with
// process-shared mutexes that are not robust: a process killed while it holds
// one leaves every other process of the database waiting for ever. The
// process is stopped, killed when none of its threads holds one, and let go
// on for a moment otherwise.
void killOutsideTheEngine(qint64 pid);
