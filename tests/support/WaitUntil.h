#pragma once
// Waiting in tests for something another thread, process or the event loop does.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the event loop (when there is one) until the condition holds or ms
// have passed; the condition's last answer.
template <typename Condition>
bool waitUntil(Condition condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return condition();
}
