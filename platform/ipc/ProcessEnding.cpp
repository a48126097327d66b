/*
 * Ends child processes in two stages, a request and then a kill: EndProcess asks and hands over to
 * AwaitProcesses, which polls until the grace runs out and then passes each process to
 * KillProcess, where those already ended return at once.
 */
#include "ProcessEnding.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

void KillProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(1000);
}

void EndProcess(QProcess &process, qint64 graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    AwaitProcesses({&process}, graceMs);
}

void AwaitProcesses(const QList<QProcess *> &processes, qint64 graceMs)
{
    const auto running = [&processes] {
        return std::any_of(processes.begin(), processes.end(),
                           [](const QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    const QDeadlineTimer deadline(graceMs);
    while (running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short wait per process keeps event handling frequent while several are still ending.
        for (QProcess *process : processes)
            if (process->state() != QProcess::NotRunning)
                process->waitForFinished(5);
    }
    for (QProcess *process : processes)
        KillProcess(*process);
}
