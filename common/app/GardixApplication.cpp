#include "GardixApplication.h"

#include "ExceptionHandler.h"

TGardixApplication::TGardixApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGardixApplication::notify(QObject *receiver, QEvent *event)
{
    // Every event passes here: the guarded work captures one reference, so
    // the std::function holds it in place instead of allocating per event.
    struct Delivery
    {
        TGardixApplication *application;
        QObject *receiver;
        QEvent *event;
        bool handled = false;
    } delivery{this, receiver, event};
    RunGuarded([&delivery] {
        delivery.handled = delivery.application->QApplication::notify(delivery.receiver, delivery.event);
    });
    return delivery.handled;
}
