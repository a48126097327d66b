/*
 * Finds and opens the controller's connection, then turns the protocol library's reports into
 * exchange marks, status texts, parent messages and state rows. Configure comes first: it makes
 * this line the active one and registers the callback that leads to COMReport. ConnectCOM then
 * tries OpenCOM speed by speed and, if allowed, port by port. The line text doubles as the link
 * state: once it is empty, mayGoOn tells the library to stop. Waits and reports run the host's
 * events, so the configuration can change in mid-search; the generation counter catches that.
 */
#include "ControllerLine.h"

#include "CommonConvert.h"
#include "CommonTexts.h"
#include "Clock.h"
#include "ControllerTree.h"
#include "Gardix.h"
#include "GardixClock.h"
#include "LineTime.h"

#include <QCoreApplication>
#include <QThread>

#include <climits>

// Fastest first, so a rising index lowers the speed. Entry 0 is tried only as the starting speed,
// since the search wraps to entry 1.
const int TControllerLine::Speeds[TControllerLine::SpeedCount] = {172800, 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};

namespace {

// The library's report codes.
constexpr int CodeBad = 0, CodeChecked = 1, CodeNoAnswer = -1, CodeLineBroke = -2, CodeTryStarts = 4;
constexpr int TimeOutChangeGapMs = 10000;
constexpr int NextSpeedWaitMs = 10, NextPortWaitMs = 100;

// CloseConnection names no line, so this records which object the library's connection belongs to;
// Configure moves it.
TControllerLine *activeLine = nullptr;

// The library calls back with the info value InitConnection was given.
int32_t lineCallback(void *, uintptr_t lpDA, intptr_t code, intptr_t info)
{
    // The library goes on at -1 and ends the exchange at 0. A report without an address counts as
    // device 0.
    auto *line = reinterpret_cast<TControllerLine *>(info);
    const auto *da = reinterpret_cast<const TDA *>(lpDA);
    return line->COMReport(da ? da->DA : 0, int(code)) ? -1 : 0;
}

// The program's clock as the protocol library asks it.
class TLibraryClock final : public gardix::Clock
{
public:
    explicit TLibraryClock(const ::Clock &clock) : m_clock(clock) {}
    TDateTime now() override { return ToTDateTime(m_clock.now()); }
    int64_t tickMs() override { return m_clock.ticks(); }
    void sleepMs(int ms) override
    {
        // A negative wait cast to ulong would turn into an enormous one.
        if (ms > 0)
            QThread::msleep(ulong(ms));
    }

private:
    const ::Clock &m_clock;
};

template <typename... Args>
QString text(int id, Args... args)
{
    return QString::asprintf(GetStr(id).toUtf8().constData(), args...);
}

} // namespace

TControllerLine::TControllerLine(TLineHost &host, const Clock &clock)
    : m_host(host), m_clock(clock), m_libraryClock(std::make_unique<TLibraryClock>(clock))
{
    gardix::setClock(m_libraryClock.get());
}

TControllerLine::~TControllerLine()
{
    // Registering a null callback keeps the library from calling into a destroyed object. A line
    // that is no longer active must leave its successor's connection alone.
    if (activeLine == this) {
        CloseConnection();
        InitConnection(&m_contDA, uint8_t(m_controllerType), nullptr, 0);
        activeLine = nullptr;
    }
    if (&gardix::clock() == m_libraryClock.get())
        gardix::setClock(nullptr);
}

void TControllerLine::Configure(int controllerId, int controllerType, const TDA &contDA, int comPort)
{
    awaitBackground();
    Close();
    // A ConnectCOM still running further up the stack, inside ProcessEvents, sees the new number
    // and gives up.
    ++m_generation;
    m_controllerId = controllerId;
    m_controllerType = controllerType;
    m_contDA = contDA;
    m_comPort = comPort;
    m_timeOut = m_timeOutErrors = 0;
    activeLine = this;
    InitConnection(&m_contDA, uint8_t(controllerType), &lineCallback, reinterpret_cast<intptr_t>(this));
}

void TControllerLine::Close()
{
    awaitBackground();
    if (activeLine == this)
        CloseConnection();
    setLineText(QString());
}

bool TControllerLine::NoLink(bool strict) const
{
    // Texts of an attempt end in "..." and those of an open line must not end in a dot, or strict
    // callers would take it for unconnected.
    return m_lineText.isEmpty() || (strict && m_lineText.endsWith(QLatin1Char('.')));
}

void TControllerLine::setLineText(const QString &value)
{
    m_lineText = value;
    if (m_changed)
        m_changed();
}

void TControllerLine::setStatus(const QString &value)
{
    m_statusText = value;
    if (m_changed)
        m_changed();
}

// Speeds from the one in use downwards, round to the top, then (with
// automatic connection) the next port, until the line answers or the work stops.
bool TControllerLine::ConnectCOM()
{
    awaitBackground();
    const int generation = m_generation;
    int i = 0;
    while (i < SpeedCount && Speeds[i] != m_serialSpeed)
        ++i;
    const int startSpeed = m_serialSpeed;
    // Keeps the program responsive while waiting, so Configure or EndSearch may run before it
    // returns.
    const auto wait = [this](int ms) {
        const qint64 until = m_clock.ticks() + ms;
        while (m_clock.ticks() < until) {
            m_host.ProcessEvents();
            QThread::msleep(1);
        }
    };
    bool opened = false;
    while (!m_host.IsPaused() && generation == m_generation) {
        setStatus(GetStr(7901));
        m_host.ProcessEvents();
        // A starting speed missing from the table leaves i at 9; the search then begins at 115200.
        if (i > 8)
            i = 1;
        if (OpenCOM(Speeds[i])) {
            m_host.SendToParent(m_serialSpeed, ReportSerialSpeed);
            m_host.SendToParent(m_netSpeed, ReportNetSpeed);
            opened = true;
            break;
        }
        wait(NextSpeedWaitMs);
        // Checked before stepping on, so that an outdated search does not move the port of a new
        // configuration.
        if (generation != m_generation)
            break;
        // From 19200 (entry 4) the search tries entries 4 to 8, then 1 to 3; coming back to 4
        // completes the round.
        i = i >= 8 ? 1 : i + 1;
        if (Speeds[i] == startSpeed) {
            // A reader's base answers only while a reader stands on it: after
            // one round the tick goes on, so that commands learn it is absent.
            if (m_controllerType == PortableReaderLine)
                break;
            // With automatic connection an empty port list ends the search; without it the same
            // port is tried round after round.
            if (m_autoconnect && !nextPort())
                break;
            setLineText(QString());
            wait(NextPortWaitMs);
        }
    }
    setStatus(QString());
    if (!opened)
        setLineText(QString());
    return opened;
}

// The next port of the list after the current one, round to the first.
bool TControllerLine::nextPort()
{
    CloseConnection();
    if (m_ports.isEmpty())
        return false;
    const qsizetype at = m_ports.indexOf(m_comPort);
    // With ports 1, 3, 4: after 3 comes 4, after 4 comes 1, and an unlisted port also leads to 1.
    m_comPort = m_ports.at(at < 0 || at + 1 >= m_ports.size() ? 0 : at + 1);
    return true;
}

bool TControllerLine::OpenCOM(int speed)
{
    switch (m_controllerType) {
    case 1: return false;
    case 2:
    case 6: return openNetwork(speed);
    default: return openSerial(speed);
    }
}

bool TControllerLine::openNetwork(int speed)
{
    setLineText(GetStr(7936) + QStringLiteral("..."));
    // The attempt's text is set beforehand because mayGoOn refuses exchanges while it is empty,
    // and Test is itself an exchange.
    if (OpenConnection(uint8_t(m_comPort), speed) == 0 || !m_port.Test(m_contDA))
        return false;
    m_netSpeed = 0;
    setLineText(GetStr(7936));
    m_host.LineOpened();
    TDA peer{};
    // The line counts as open even if this read fails; the plain text and a zero m_netSpeed then
    // remain. On network lines m_netSpeed holds the peer's port.
    if (m_port.ReadPeer(m_contDA, peer)) {
        m_netSpeed = peer.IPPort;
        setLineText(text(7937, IntToIP4(int(peer.IPAddr.S_addr)).toUtf8().constData(), int(peer.IPPort)));
    }
    return true;
}

bool TControllerLine::openSerial(int speed)
{
    setLineText(text(7933, speed) + QStringLiteral("..."));
    if (OpenConnection(uint8_t(m_comPort), speed) == 0 || !m_port.Test(m_contDA))
        return false;
    m_serialSpeed = speed;
    m_netSpeed = 0;
    setLineText(text(7933, speed));
    uint8_t type = 0;
    // The controller's own answer overrides the configured type: it is stored through the host and
    // the library is initialised again with it.
    if (GetContType(&m_contDA, &type) != 0 && type != m_controllerType) {
        m_controllerType = type;
        m_host.StoreControllerType(type);
        InitConnection(&m_contDA, type, &lineCallback, reinterpret_cast<intptr_t>(this));
    }
    m_host.LineOpened();
    TDIP speeds{};
    if (m_port.ReadLineSpeeds(m_contDA, speeds)) {
        m_netSpeed = int(speeds.BaudRateRS485);
        setLineText(text(7934, speed, m_netSpeed));
    }
    return true;
}

bool TControllerLine::COMReport(int da, int code)
{
    // Only queued here, so the returned answer reflects the state before this report is applied.
    if (std::this_thread::get_id() != m_thread) {
        const std::lock_guard<std::mutex> lock(m_deferredLock);
        m_deferred.emplace_back(da, code);
        return mayGoOn();
    }
    switch (code) {
    case CodeBad:
    case -3: case -4: case -5: case -6: case -7: case -8: case -9: case -10:
        m_light = TExchangeMark::BadAnswer;
        m_host.SendToParent(da, ReportBadAnswer);
        countPanelFault(da);
        break;
    case CodeChecked:
        m_light = TExchangeMark::GoodAnswer;
        if (m_onExchangeTime)
            m_onExchangeTime(m_clock.ticks() - m_tryStarted);
        m_host.SendToParent(da, ReportGoodAnswer);
        break;
    // INT_MIN must not reach the default branch, where negating it would overflow.
    case 2: case 3: case 5: case INT_MAX: case INT_MIN:
        break;
    case CodeTryStarts:
        m_tryStarted = m_clock.ticks();
        break;
    case CodeLineBroke:
        // Clearing the text below makes mayGoOn false, which also ends the exchange that reported
        // the break.
        if (activeLine == this)
            CloseConnection();
        m_host.LineLost();
        setLineText(QString());
        m_host.SendToParent(da, ReportLineClosed);
        m_host.PostStateRow(-102, m_controllerId, m_host.IsPaused() ? 0 : 1, 0);
        break;
    case CodeNoAnswer:
        m_light = TExchangeMark::NoAnswer;
        m_host.SendToParent(da, ReportNoAnswer);
        break;
    default:
        timeOutReport(code);
        break;
    }
    // The events may pause the work or close the line, so the answer is worked out after them.
    m_host.ProcessEvents();
    return mayGoOn();
}

void TControllerLine::TakeDeferredReports()
{
    std::vector<std::pair<int, int>> reports;
    {
        // The lock covers just the swap: COMReport runs host events, and a background exchange
        // must be able to queue meanwhile. Reports arriving then wait for the next call.
        const std::lock_guard<std::mutex> lock(m_deferredLock);
        reports.swap(m_deferred);
    }
    for (const auto &[da, code] : reports)
        COMReport(da, code);
}

void TControllerLine::countPanelFault(int da)
{
    TParentPanel *panel = m_tree ? m_tree->PanelAt(da) : nullptr;
    if (!panel)
        return;
    ++panel->Params[31];
    m_host.PostStateRow(-94, panel->ID, panel->Params[30], panel->Params[31]);
}

// A report -(n * 10000 + T): the exchange time-out T after n slow-downs.
// The stored pair changes at most once in ten seconds.
void TControllerLine::timeOutReport(int code)
{
    const int value = -code;
    const int timeOut = value % 10000;
    // Code -20300 gives time-out 300 and a count of 2, stored as 1; -300 gives 300 and 0.
    int slowDowns = value / 10000;
    if (slowDowns > 0)
        --slowDowns;
    m_timeOutText = text(7932, timeOut, slowDowns);
    // The text above follows each report, but a pair arriving too early is dropped, not kept for
    // later; a differing report after the gap is stored.
    if ((timeOut != m_timeOut || slowDowns != m_timeOutErrors) && m_clock.ticks() >= m_nextTimeOutChange) {
        m_timeOut = timeOut;
        m_timeOutErrors = slowDowns;
        m_nextTimeOutChange = m_clock.ticks() + TimeOutChangeGapMs;
        m_host.PostStateRow(-97, m_controllerId, timeOut, slowDowns);
    }
}
