#pragma once
// The Server's one road to its controller, whatever carries it (serial port,
// modem, TCP or UDP): opening with a search over line speeds and ports, the
// protocol library's callback, the state a status bar shows, and the port
// through which the Server's workers speak to the devices.
#include "ControllerPort.h"
#include "GXTypes.h"
#include "LineReports.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class Clock;
class TControllerTree;
namespace gardix { class Clock; }

// The controller type (line) of a portable reader's base.
constexpr int PortableReaderLine = 7;

// What the line asks of the program that owns it.
class TLineHost
{
public:
    virtual ~TLineHost() = default;
    // Work stopped or the program ending: exchanges end at their next report.
    virtual bool IsPaused() const = 0;
    // A report to a parent process (the exchange reports, the line closed, the speeds).
    virtual void SendToParent(int value, int kind) = 0;
    // An EVINFO state row, written only while the state report is on.
    virtual void PostStateRow(int event, int pObject, int info, int misc) = 0;
    // The controller answered with another connection type than configured.
    virtual void StoreControllerType(int type) = 0;
    // The line was opened: the panels are initialised at the next cycle.
    virtual void LineOpened() = 0;
    // The line broke: panels are initialised and re-tested once it is back.
    virtual void LineLost() = 0;
    // Other work of the program that may run inside an exchange.
    virtual void ProcessEvents() {}
};

class TControllerLine
{
public:
    // Line speeds in bit/s; the search runs over entries 1 to 8.
    static constexpr int SpeedCount = 9;
    static const int Speeds[SpeedCount];

    // The protocol library stamps and waits on the same clock as the line
    // while the line lives.
    TControllerLine(TLineHost &host, const Clock &clock);
    ~TControllerLine();
    TControllerLine(const TControllerLine &) = delete;
    TControllerLine &operator=(const TControllerLine &) = delete;

    // The controller: its connection type, address (GetDAI of its IP
    // address, IP port and local port) and serial port number. Hands the
    // library the callback; the line is closed first.
    void Configure(int controllerId, int controllerType, const TDA &contDA, int comPort);
    void SetTree(TControllerTree *tree) { m_tree = tree; }
    // The ports the automatic search walks (the port box), and whether it may.
    void SetPorts(QList<int> ports) { m_ports = std::move(ports); }
    void SetAutoconnect(bool on) { m_autoconnect = on; }
    // The RS-232 speed the search starts from.
    void SetSerialSpeed(int speed) { m_serialSpeed = speed; }

    // Opens the line, searching speeds (and ports, with autoconnect).
    bool ConnectCOM();
    // Ends a running search at its next step (the configuration changed).
    void EndSearch() { ++m_generation; }
    // One attempt at one speed.
    bool OpenCOM(int speed);
    void Close();
    // True without a line; with strict also while a connection is being tried.
    bool NoLink(bool strict) const;
    bool Usable() const { return !NoLink(false); }

    // The library's report of an exchange: whether the exchange may go on.
    // A report from an exchange run off the line's own thread waits for
    // TakeDeferredReports: the program around the line is not touched from
    // another thread.
    bool COMReport(int da, int code);
    // On the line's own thread: the reports of a background exchange, in turn.
    void TakeDeferredReports();

    // The devices' calls while the line lives (once an exchange running in
    // the background is over).
    TControllerPort &Port()
    {
        awaitBackground();
        return m_port;
    }
    // How to wait for an exchange run in the background (the poll cycle's
    // request for a next record); the line's own calls to the library wait too.
    void SetBackgroundWait(std::function<void()> wait) { m_backgroundWait = std::move(wait); }

    int ControllerType() const { return m_controllerType; }
    int ComPort() const { return m_comPort; }
    const TDA &ContDA() const { return m_contDA; }
    int SerialSpeed() const { return m_serialSpeed; }
    int NetSpeed() const { return m_netSpeed; }
    int TimeOut() const { return m_timeOut; }
    int TimeOutErrors() const { return m_timeOutErrors; }
    // The status bar's texts: the line (empty: none), the time-out; and the
    // mark of the last exchange.
    const QString &LineText() const { return m_lineText; }
    const QString &TimeOutText() const { return m_timeOutText; }
    TExchangeMark Light() const { return m_light; }
    // The status text shown while searching (empty when done).
    const QString &StatusText() const { return m_statusText; }
    // Called on every change of a status text.
    void SetChangedHook(std::function<void()> hook) { m_changed = std::move(hook); }
    // Told the milliseconds of every checked exchange (a diagnostics window's chart).
    void SetExchangeTimeHook(std::function<void(qint64 ms)> hook) { m_onExchangeTime = std::move(hook); }

private:
    bool openNetwork(int speed);
    bool openSerial(int speed);
    bool nextPort();
    void setLineText(const QString &text);
    void setStatus(const QString &text);
    void countPanelFault(int da);
    void timeOutReport(int code);
    bool mayGoOn() const { return !m_host.IsPaused() && !NoLink(false); }
    void awaitBackground() const
    {
        if (m_backgroundWait)
            m_backgroundWait();
    }

    TLineHost &m_host;
    const std::thread::id m_thread = std::this_thread::get_id();
    std::mutex m_deferredLock;
    std::vector<std::pair<int, int>> m_deferred; // device address, report code
    const Clock &m_clock;
    std::unique_ptr<gardix::Clock> m_libraryClock;
    TGardixPort m_port;
    TControllerTree *m_tree = nullptr;
    TDA m_contDA{};
    int m_controllerId = 0;
    int m_controllerType = 0;
    int m_generation = 0; // a new configuration ends a running search
    int m_comPort = 0;
    QList<int> m_ports;
    bool m_autoconnect = false;
    int m_serialSpeed = 115200;
    int m_netSpeed = 0;
    int m_timeOut = 0;
    int m_timeOutErrors = 0;
    qint64 m_nextTimeOutChange = 0;
    qint64 m_tryStarted = 0;
    QString m_lineText, m_timeOutText, m_statusText;
    TExchangeMark m_light = TExchangeMark::None;
    std::function<void()> m_changed;
    std::function<void(qint64)> m_onExchangeTime;
    std::function<void()> m_backgroundWait;
};
