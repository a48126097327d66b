#pragma once
#include <QObject>

#include <functional>

// Runs a handler on the main thread when the process gets SIGTERM or SIGINT
// (a stop from the service manager or the session), so that the program
// ends in order. One per process.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(std::function<void()> handler, QObject *parent = nullptr);
    ~TTerminationSignals() override;

private:
    std::function<void()> m_handler;
};
