#pragma once
#include <QList>
#include <QtGlobal>

class QProcess;

// Kills a process that is not asked first (a hung child, a process left
// behind at destruction) and waits a moment for it to go.
void KillProcess(QProcess &process);

// Asks a running process to end, keeps the events running while it does
// (its owner may have to answer it meanwhile), and kills it when it has not
// ended after graceMs.
void EndProcess(QProcess &process, qint64 graceMs);

// Waits, with the events running, until every one of the processes (already
// asked to end) has ended, and kills those still running after graceMs: they
// all share the one grace, so that many ending together take no longer than one.
void AwaitProcesses(const QList<QProcess *> &processes, qint64 graceMs);
