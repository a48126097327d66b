/*
 * Runs one child process per controller and tracks which of them have spoken to the shell.
 * StartServers builds each command line with ReaderServerArguments and appends the started process
 * to m_servers; its process id then ties incoming reports to it. Heard notes that id in m_heard,
 * and AnyRunning counts a server only when it runs and its id is noted. StopServers empties both
 * lists together, so an id from an ended batch cannot vouch for a new process.
 */
#include "ReaderServers.h"

#include "MessageChannel.h"
#include "ProcessEnding.h"
#include "Restart.h"

#include <QProcess>

#include <algorithm>

namespace {

// A server writing its last rows gets this long before it is killed.
constexpr qint64 StopGraceMs = 3000;

} // namespace

QStringList ReaderServerArguments(const TReaderServerLine &line, int controllerId)
{
    // The shell's own login switches stay with the shell: a server runs as the user named by -u.
    QStringList arguments = RestartArguments(line.ownArguments, true, 0);
    arguments << QStringLiteral("-k%1").arg(controllerId) << QStringLiteral("-s") + MessageChannel::handleText(line.hostHandle)
              << QStringLiteral("-u%1").arg(line.userId) << QStringLiteral("KANDREL_ON");
    if (line.diagOff)
        arguments << QStringLiteral("DIAG_OFF");
    return arguments;
}

TReaderServers::TReaderServers(QString program, QObject *parent) : QObject(parent), m_program(std::move(program)) {}

TReaderServers::~TReaderServers()
{
    StopServers();
}

bool TReaderServers::StartServers(const QList<int> &controllers, const TReaderServerLine &line)
{
    if (qsizetype(m_servers.size()) != controllers.size())
        StopServers();
    // After StopServers the list is empty and k begins at 0; with equal counts the loop does
    // nothing. If the second of two servers fails to start, the first stays listed, so the next
    // call finds 1 against 2, ends it and starts both.
    for (qsizetype k = qsizetype(m_servers.size()); k < controllers.size(); ++k) {
        emit serverStarting();
        auto process = std::make_unique<QProcess>();
        process->setProgram(m_program);
        process->setArguments(ReaderServerArguments(line, controllers[k]));
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        if (!process->waitForStarted())
            return false;
        m_servers.push_back(std::move(process));
    }
    return true;
}

void TReaderServers::StopServers()
{
    QList<QProcess *> servers;
    for (const auto &server : m_servers)
        if (server->state() != QProcess::NotRunning) {
            // All are asked before the wait begins, so they finish side by side within the one
            // grace.
            server->terminate();
            servers << server.get();
        }
    AwaitProcesses(servers, StopGraceMs);
    m_servers.clear();
    m_heard.clear();
}

QList<qint64> TReaderServers::ThreadIds() const
{
    QList<qint64> ids;
    for (const auto &server : m_servers)
        ids << server->processId();
    return ids;
}

bool TReaderServers::IsServer(quint64 threadId) const
{
    // A process that has ended reports id 0, so ThreadIds can hold zeros; without the first test a
    // thread id of 0 would match one.
    return threadId != 0 && ThreadIds().contains(qint64(threadId));
}

void TReaderServers::Heard(quint64 threadId)
{
    if (IsServer(threadId) && !m_heard.contains(qint64(threadId)))
        m_heard << qint64(threadId);
}

bool TReaderServers::AnyRunning() const
{
    return std::any_of(m_servers.begin(), m_servers.end(), [this](const auto &server) {
        return server->state() == QProcess::Running && m_heard.contains(server->processId());
    });
}
