#pragma once
#include <QApplication>

// One application object for the window tests of this program (offscreen).
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_diag";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}
