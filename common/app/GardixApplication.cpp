#include "GardixApplication.h"

#include "ExceptionHandler.h"

TGardixApplication::TGardixApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGardixApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
