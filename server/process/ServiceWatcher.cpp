#include "ServiceWatcher.h"

#include "MonotonicTicks.h"
#include "ProcessEnding.h"
#include "ServiceInstaller.h"

#include <QProcess>

#include <algorithm>

TServiceWatcher::TServiceWatcher(QString program, QStringList arguments, int tickMs, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)), m_tickMs(tickMs),
      m_ticks(MonotonicMs)
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &TServiceWatcher::Tick);
}

TServiceWatcher::~TServiceWatcher()
{
    if (m_process)
        KillProcess(*m_process);
}

// Both switch forms are turned: a watched process that still saw the
// service switch would be a watcher itself, and start another, and so on.
QStringList TServiceWatcher::WatchedArguments(const QStringList &serviceArguments)
{
    QStringList arguments;
    for (const QString &argument : serviceArguments)
        arguments << (IsServiceSwitch(argument, QStringLiteral("SERVICE")) ? QStringLiteral("-s") : argument);
    return arguments;
}

void TServiceWatcher::Start()
{
    m_stamp.reset();
    m_timer.start();
}

bool TServiceWatcher::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 TServiceWatcher::ProcessId() const
{
    return isRunning() ? m_process->processId() : 0;
}

int TServiceWatcher::ChecksNeeded() const
{
    const int doublings = std::clamp(m_quickEnds - 1, 0, 8);
    return std::min(ChecksBeforeRestart << doublings, MaxChecksBeforeRestart);
}

void TServiceWatcher::Tick()
{
    const qint64 tick = now();
    if (m_stamp && tick - *m_stamp <= qint64(m_tickMs) * 100)
        return;
    if (m_process && !m_waiting) {
        if (isRunning()) {
            m_stamp = tick;
            m_seenRunning = true;
            m_quickEnds = 0;
            emit checked(true);
            return;
        }
        m_waiting = true;
        m_quickEnds = m_seenRunning ? 0 : m_quickEnds + 1;
    }
    if (m_waiting) {
        emit checked(false);
        if (++m_nTry < ChecksNeeded()) {
            m_stamp = tick;
            return;
        }
        endProcess();
    }
    startProcess();
}

void TServiceWatcher::startProcess()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(m_program, m_arguments);
    m_stamp = now();
    m_nTry = 0;
    m_seenRunning = false;
    if (m_process->waitForStarted()) {
        m_waiting = false;
        emit processStarted(m_process->processId());
        return;
    }
    // A Server that cannot even be started is tried again by the same rule
    // as one that ended at once.
    qWarning("Server: the service cannot start %s: %s", qPrintable(m_program), qPrintable(m_process->errorString()));
    m_process.reset();
    m_waiting = true;
    ++m_quickEnds;
}

void TServiceWatcher::endProcess()
{
    if (m_process)
        KillProcess(*m_process);
    m_process.reset();
}

void TServiceWatcher::Stop()
{
    m_timer.stop();
    // A second stop while the first waits (the events run meanwhile) has nothing to add.
    if (!m_process || m_stopping)
        return;
    m_stopping = true;
    EndProcess(*m_process, qint64(m_tickMs) * 10);
    endProcess();
    m_stopping = false;
}
