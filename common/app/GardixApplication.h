#pragma once
#include <QApplication>
#include <QCoreApplication>

// The application objects of the programs. Their one duty beyond Qt's: a
// failure that an event handler, a timer or a queued slot lets through ends
// at the common guard (RunGuarded) as the event's last step, so the event
// loop never sees an exception and the program goes on, or ends in order
// where the guard says so.

// A program with windows.
class TGardixApplication : public QApplication
{
    Q_OBJECT
public:
    TGardixApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// A program without windows (the Server run as a service or a child).
class TGardixCoreApplication : public QCoreApplication
{
    Q_OBJECT
public:
    TGardixCoreApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
