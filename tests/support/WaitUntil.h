#pragma once
// Waiting in tests for something another thread, process or the event loop does.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the event loop (when there is one) until the condition holds or ms
// have passed; whether it held. The answer that ended the wait is the one
// returned: a condition that can turn false again (a process idle for a
// moment) is not asked twice.
template <typename Condition>
bool waitUntil(Condition condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Runs the event loop until count() reaches target, for as long as it keeps
// growing: a slow machine takes longer, and only stallMs without a step fail
// the wait. Whether the target was reached.
template <typename Count>
bool waitWhileGrowing(Count count, qsizetype target, int stallMs = 10000)
{
    qsizetype last = -1;
    while (last < target) {
        const qsizetype before = last;
        if (!waitUntil([&] { return (last = qsizetype(count())) > before; }, stallMs))
            return false;
    }
    return true;
}
