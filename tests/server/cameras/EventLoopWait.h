#pragma once
// Waiting on the event loop in the camera and recorder tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "WaitUntil.h"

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

