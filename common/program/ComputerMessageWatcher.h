#pragma once
#include "ComputerMessage.h"

#include <QObject>

#include <functional>

class TDM;

// A client program's reader of the messages sent to its computer
// (ComputerMessage.h): at every change of the registrations it takes the
// messages waiting for this computer and shows each in a window of its own
// that stays on top, without stopping the program's work.
class TComputerMessageWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TComputerMessageWatcher(TDM &dm, QObject *parent = nullptr);

    // Takes and shows the waiting messages now (the data module's events call it).
    void ReadMessages();

    // How a message is shown; tests replace it.
    std::function<void(const TComputerMessage &message)> Show;

private:
    TDM &m_dm;
};
