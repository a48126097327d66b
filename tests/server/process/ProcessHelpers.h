#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

// Waits, answering the event loop (the channel, finished processes), until
// the condition holds or ms have passed; returns the condition.
template <typename Condition>
bool waitUntil(Condition condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Keeps the event loop running for ms.
void runFor(int ms);

// Whether the process exists and has not ended (a zombie has ended).
bool processAlive(qint64 pid);
// The arguments of a running process, its program file first.
QStringList processArguments(qint64 pid);
void sendSignal(qint64 pid, int signal);
// The running processes whose parent is pid.
QList<qint64> childProcesses(qint64 pid);

// A QCoreApplication for the event loop, made once.
void ensureApplication();
