#pragma once
// Waiting on the event loop in the camera and recorder tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The application object of a test program, made on first use.
inline QCoreApplication &testApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return *app;
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until done() holds or the time is up; done()'s last answer.
template <typename Condition>
bool waitUntil(Condition done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}
