#include "GardixApplication.h"

#include "ExceptionHandler.h"

namespace {

// Delivers the event as Qt's own application class does, inside the guard.
template <typename QtApplication>
bool notifyGuarded(QtApplication *application, QObject *receiver, QEvent *event)
{
    // Every event passes here: the guarded work captures one reference, so
    // the std::function holds it in place instead of allocating per event.
    struct Delivery
    {
        QtApplication *application;
        QObject *receiver;
        QEvent *event;
        bool handled = false;
    } delivery{application, receiver, event};
    RunGuarded([&delivery] {
        delivery.handled = delivery.application->QtApplication::notify(delivery.receiver, delivery.event);
    });
    return delivery.handled;
}

} // namespace

TGardixApplication::TGardixApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGardixApplication::notify(QObject *receiver, QEvent *event)
{
    return notifyGuarded<QApplication>(this, receiver, event);
}

TGardixCoreApplication::TGardixCoreApplication(int &argc, char **argv) : QCoreApplication(argc, argv) {}

bool TGardixCoreApplication::notify(QObject *receiver, QEvent *event)
{
    return notifyGuarded<QCoreApplication>(this, receiver, event);
}
