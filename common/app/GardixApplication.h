#pragma once
#include <QApplication>

// The application object of every program with windows. Its one duty beyond
// QApplication: a failure that an event handler, a timer or a queued slot lets
// through ends at the common guard (RunGuarded) as the event's last step, so
// the event loop never sees an exception and the program goes on.
class TGardixApplication : public QApplication
{
    Q_OBJECT
public:
    TGardixApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
