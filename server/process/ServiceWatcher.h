#pragma once
#include "Clock.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

// The service: it keeps one Server process running. Every check (the tick
// interval × 100, 30 s) it looks whether the process still runs; once it has
// ended, the third check starts it again. A process that ends again before
// its first check makes the next restart wait twice as many checks, up to a
// limit, so that a Server that cannot run does not crash in a loop.
class TServiceWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTickMs = 300;
    static constexpr int ChecksBeforeRestart = 3;
    static constexpr int MaxChecksBeforeRestart = 40;

    TServiceWatcher(QString program, QStringList arguments, int tickMs = DefaultTickMs, QObject *parent = nullptr);
    ~TServiceWatcher() override;

    // The watched process's arguments: the service's own with the service
    // switch turned into the hidden-start switch.
    static QStringList WatchedArguments(const QStringList &serviceArguments);

    // The clock whose ticks time the checks; a test may drive its own.
    void SetClock(const Clock &clock) { m_clock = &clock; }

    // The service starts: the first tick starts the process.
    void Start();
    // The service stops: the process is asked to end and killed when it has
    // not after the tick interval × 10 (3 s).
    void Stop();
    // One timer tick.
    void Tick();

    // The watched process's id; 0 when none runs.
    qint64 ProcessId() const;
    // How many checks the next restart waits for.
    int ChecksNeeded() const;

signals:
    void processStarted(qint64 pid);
    // A check found the process running or not.
    void checked(bool running);

private:
    qint64 now() const { return m_clock->ticks(); }
    bool isRunning() const;
    void startProcess();
    void endProcess();

    QString m_program;
    QStringList m_arguments;
    int m_tickMs;
    QTimer m_timer;
    const Clock *m_clock = &AppClock();
    std::unique_ptr<QProcess> m_process;
    std::optional<qint64> m_stamp; // last sign of life or start; none: start at once
    int m_nTry = 0;                // checks since the process was found ended
    bool m_waiting = false;        // the process ended or could not start: a restart is due
    bool m_seenRunning = false;    // a check found the current process running
    int m_quickEnds = 0;           // processes in a row that ended before their first check
    bool m_stopping = false;
};
