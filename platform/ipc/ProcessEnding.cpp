#include "ProcessEnding.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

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
    const QDeadlineTimer deadline(graceMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    KillProcess(process);
}
