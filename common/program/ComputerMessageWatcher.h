#pragma once
#include "ComputerMessage.h"

#include <QObject>

#include <functional>

class TDM;

// A client program's reader of the messages sent to its computer
// (ComputerMessage.h): at every change of the registrations it reads the
// messages for this computer that it has not shown yet and shows each in a window of its own
// that stays on top, without stopping the program's work.
class TComputerMessageWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TComputerMessageWatcher(TDM &dm, QObject *parent = nullptr);

    // Reads and shows the new messages now (the data module's events call
    // it); the program calls it first once it has registered itself.
    void ReadMessages();

    // How a message is shown; tests replace it.
    std::function<void(const TComputerMessage &message)> Show;

private:
    TDM &m_dm;
    TComputerMessageReader m_reader;
};
