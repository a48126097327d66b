#pragma once
#include <QApplication>

// One QApplication per test process, without a display.
inline QApplication &TestApplication()
{
    static int argc = 1;
    static char name[] = "gardix-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
