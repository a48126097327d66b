#pragma once
#include <QObject>

#include <functional>

// Runs a handler on the main thread when the process gets SIGTERM or SIGINT
// (a stop from the service manager or the session), so that the program
// ends in order. One per process, made before the program's first attachment:
// the client library then leaves the signals to it.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(std::function<void()> handler, QObject *parent = nullptr);
    ~TTerminationSignals() override;

private:
    std::function<void()> m_handler;
};

// A write to an output whose reader has gone (the pipe of a parent that has
// ended, as a restarted program's is once its predecessor's parent reads no
// more) fails instead of ending the program by SIGPIPE. Called first in a
// program's entry, before anything may write a warning. The programs it
// starts get the default back: QProcess restores it in the child.
void KeepRunningWhenOutputCloses();
