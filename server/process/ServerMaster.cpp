#include "ServerMaster.h"

#include "CommandLine.h"
#include "CommonTexts.h"
#include "ControllerTree.h"
#include "MessageChannel.h"
#include "ParentReports.h"
#include "ProcessEnding.h"
#include "Win1251.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr int DefaultRefreshIntervalMs = 100;

// The master's start delay (-T) would hold every child back, and its host
// switch (-s) is replaced by the master's own handle.
bool isDroppedSwitch(const QString &argument)
{
    if (!IsSwitchArgument(argument))
        return false;
    const QChar letter = argument[1].toUpper();
    const QString value = argument.mid(2);
    bool number = false;
    if (letter == 'T')
        value.toInt(&number);
    else if (letter == 'S')
        value.toUInt(&number, 16);
    return number;
}

} // namespace

TServerMaster::TServerMaster(std::vector<TChildServer> children, TServerMasterHooks hooks, QObject *parent)
    : QObject(parent), m_servers(std::move(children)), m_hooks(std::move(hooks)),
      m_program(QCoreApplication::applicationFilePath()), m_ownArguments(QCoreApplication::arguments().mid(1))
{
}

TServerMaster::~TServerMaster()
{
    if (m_channel)
        m_channel->setCopyDataHandler(nullptr);
    for (TChildServer &child : m_servers)
        if (child.Process)
            KillProcess(*child.Process);
}

void TServerMaster::SetProgram(const QString &program, const QStringList &ownArguments)
{
    m_program = program;
    m_ownArguments = ownArguments;
}

void TServerMaster::Listen(MessageChannel &channel)
{
    m_channel = &channel;
    channel.setCopyDataHandler([this](const CopyDataMessage &message) { return WMCopyData(message); });
}

qint64 TServerMaster::refreshInterval() const
{
    const int interval = m_hooks.RefreshInterval ? m_hooks.RefreshInterval() : 0;
    return interval > 0 ? interval : DefaultRefreshIntervalMs;
}

QStringList TServerMaster::ChildArguments(const QStringList &ownArguments, const TChildServer &child, quint32 handle)
{
    QStringList arguments;
    for (const QString &argument : ownArguments)
        if (!isDroppedSwitch(argument))
            arguments << argument;
    arguments << QStringLiteral("-k%1").arg(child.ControllerID) << QStringLiteral("-COM%1").arg(child.Port)
              << QStringLiteral("-s") + MessageChannel::handleText(handle);
    return arguments;
}

// A paused child is left alone; a new one is due when it has not answered in
// time; any other when its reports stopped for the refresh interval in seconds.
bool TServerMaster::isDue(const TChildServer &child, qint64 now) const
{
    if (child.Paused)
        return false;
    if (child.StartDeadline)
        return now > *child.StartDeadline;
    return !child.LastReport || *child.LastReport + refreshInterval() * 1000 < now;
}

void TServerMaster::Tick()
{
    if (m_stopping || m_endingSilent)
        return;
    const qint64 tick = now();
    for (size_t i = 0; i < m_servers.size(); ++i) {
        if (isDue(m_servers[i], tick)) {
            restart(i);
            return;
        }
    }
}

void TServerMaster::stepStatus(int text, size_t index)
{
    emit statusText(0, FormatStr(text, {int(index) + 1, int(m_servers.size())}));
}

void TServerMaster::restart(size_t index)
{
    TChildServer &child = m_servers[index];
    stepStatus(child.Process ? 9242 : 9240, index);
    if (child.Process) {
        ++child.Restarts;
        qWarning("Server: the server of controller %d is started again (%d)", child.ControllerID, child.Restarts);
    }
    if (!child.Process || endSilent(child)) {
        if (!start(child, now()))
            ++child.Restarts;
        if (m_hooks.StateReporting && m_hooks.StateReporting() && m_hooks.RestartRow)
            m_hooks.RestartRow(child.ControllerID, child.Restarts);
    }
    emit statusText(0, QString());
}

// A silent child may hang: it is ended before the new one starts. It is
// asked first and killed only when it has not ended in the time a start may
// take: killed while inside the embedded engine, it could leave the engine's
// shared tables locked for every program on the database. The events run
// meanwhile; the child is out of the list by then, so a stop of the work
// meanwhile ends the others and leaves this one to the wait. Whether the
// work goes on (no stop came meanwhile).
bool TServerMaster::endSilent(TChildServer &child)
{
    const std::unique_ptr<QProcess> silent = std::move(child.Process);
    child.ThreadId = 0;
    const int stops = m_stops;
    m_endingSilent = true;
    EndProcess(*silent, startTimeMs());
    m_endingSilent = false;
    return stops == m_stops;
}

bool TServerMaster::start(TChildServer &child, qint64 now)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(m_program, ChildArguments(m_ownArguments, child, MessageChannel::ownHandle()));
    if (!process->waitForStarted()) {
        qWarning("Server: the server of controller %d cannot be started: %s", child.ControllerID,
                 qPrintable(process->errorString()));
        return false;
    }
    child.ThreadId = process->processId();
    child.Process = std::move(process);
    // Until its first report the child counts as busy starting.
    child.StartDeadline = now + startTimeMs();
    return true;
}

qint64 TServerMaster::WMCopyData(const CopyDataMessage &message)
{
    for (size_t i = 0; i < m_servers.size(); ++i) {
        TChildServer &child = m_servers[i];
        if (child.ThreadId == 0 || quint64(child.ThreadId) != message.wParam)
            continue;
        m_currentChild = int(i);
        child.LastReport = now();
        child.StartDeadline.reset();
        handleReport(i, message);
        return -1;
    }
    return 0;
}

void TServerMaster::handleReport(size_t index, const CopyDataMessage &message)
{
    TChildServer &child = m_servers[index];
    const int address = TControllerTree::GroupIndex(int(index), int(message.size));
    switch (message.kind) {
    case ReportBadAnswer:
        emit exchangeMarked(TExchangeMark::BadAnswer);
        emit hardInfo(address, 0, 1);
        break;
    case ReportGoodAnswer:
        emit exchangeMarked(TExchangeMark::GoodAnswer);
        emit hardInfo(address, 1, 0);
        break;
    case ReportNoAnswer:
        emit exchangeMarked(TExchangeMark::NoAnswer);
        break;
    case ReportStartMoment:
        child.StartMoment = DecodeReportMoment(message.data);
        break;
    case ReportSerialSpeed:
        child.SerialSpeed = int(message.size);
        emit lineSpeedsChanged(int(index));
        break;
    case ReportNetSpeed:
        child.NetSpeed = int(message.size);
        emit lineSpeedsChanged(int(index));
        break;
    case ReportEventRecorded:
        emit eventRecorded();
        break;
    case ReportStatusText: {
        const QByteArray text = message.data.left(message.data.indexOf('\0'));
        emit statusText(0, fromWin1251(text));
        break;
    }
    default:
        break; // the line closed (-2) and unknown kinds only count as signs of life
    }
}

void TServerMaster::ServerControl(int event, int controllerId)
{
    const qint64 tick = now();
    for (TChildServer &child : m_servers) {
        if (child.ControllerID != controllerId)
            continue;
        if (event == 261 && child.IsRunning()) {
            child.Paused = true;
        } else if (event == 262) {
            child.Paused = false;
            child.LastReport = tick;
        } else if (event == 263 && child.IsRunning()) {
            child.Paused = false;
            child.StartDeadline.reset();
            child.LastReport.reset();
        }
    }
}

void TServerMaster::StopChildren()
{
    // The events run while a child ends: a second stop has nothing to add.
    if (m_stopping)
        return;
    m_stopping = true;
    ++m_stops;
    for (size_t i = 0; i < m_servers.size(); ++i)
        if (m_servers[i].Process)
            stopChild(i);
    m_stopping = false;
}

// The child is asked to end; while it does, the master keeps answering
// reports, so that a child waiting on one is not held up.
void TServerMaster::stopChild(size_t index)
{
    TChildServer &child = m_servers[index];
    stepStatus(9241, index);
    EndProcess(*child.Process, refreshInterval() * 10);
    child.Process.reset();
    child.ThreadId = 0;
    child.StartDeadline.reset();
    child.LastReport.reset();
    emit statusText(0, QString());
}

void TServerMaster::ReportState()
{
    if (!m_hooks.RestartRow)
        return;
    for (const TChildServer &child : m_servers)
        m_hooks.RestartRow(child.ControllerID, child.Restarts);
}
