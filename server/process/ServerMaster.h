#pragma once
#include "ChildServer.h"
#include "Clock.h"
#include "LineReports.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

struct CopyDataMessage;
class MessageChannel;

// What a master asks of the Server around it.
struct TServerMasterHooks
{
    // The data module's refresh interval in ms: a child is silent after this
    // many seconds without a report and must answer within a tenth of it.
    std::function<int()> RefreshInterval;
    // Whether the server-state report (EVOUT -69) is on.
    std::function<bool()> StateReporting;
    // Writes the information row of a child's (re)start (EVINFO -96).
    std::function<void(int controllerId, int restarts)> RestartRow;
};

// The master of a group of controllers: it serves no controller itself but
// keeps one child Server per controller running. Children are started by
// the ticks, one per tick, report over the message channel, and are
// restarted when their reports stop.
class TServerMaster : public QObject
{
    Q_OBJECT
public:
    TServerMaster(std::vector<TChildServer> children, TServerMasterHooks hooks, QObject *parent = nullptr);
    ~TServerMaster() override;

    // The program the children run and the master's own arguments (its
    // program file excluded); by default this program and its arguments.
    void SetProgram(const QString &program, const QStringList &ownArguments);
    // The clock whose ticks time the children; a test may drive its own.
    void SetClock(const Clock &clock) { m_clock = &clock; }
    // Takes the children's reports that arrive on this process's channel.
    void Listen(MessageChannel &channel);

    // The master's part of the scheduler tick: the first child that is due
    // is (re)started; at most one per tick.
    void Tick();
    // A report of a child; the answer is -1 for a child's, 0 for anyone else's.
    qint64 WMCopyData(const CopyDataMessage &message);
    // EVOUT 261 (pause), 262 (resume) and 263 (restart) for a child's controller.
    void ServerControl(int event, int controllerId);
    // Asks every running child to end and kills those that have not after
    // the refresh interval × 10 ms; part of stopping the work.
    void StopChildren();
    // The master's share of the state report: the -96 row of every child.
    void ReportState();

    const std::vector<TChildServer> &Servers() const { return m_servers; }
    // The index of the child that reported last: the base of the device
    // addresses the diagnostics show.
    int CurrentChild() const { return m_currentChild; }

    // A child's arguments: the master's own without its start delay and host
    // switch, then -k<controller>, -COM<port> and -s<the master's handle>.
    static QStringList ChildArguments(const QStringList &ownArguments, const TChildServer &child, quint32 handle);

signals:
    void statusText(int panel, const QString &text);
    // A child's report on how an exchange with a device went.
    void exchangeMarked(TExchangeMark mark);
    // A child recorded one event.
    void eventRecorded();
    // A good or a bad answer of a device: address = child index × 128 + device address.
    void hardInfo(int address, int good, int bad);
    // A child opened its line and reported its speeds.
    void lineSpeedsChanged(int childIndex);

private:
    qint64 now() const { return m_clock->ticks(); }
    qint64 refreshInterval() const;
    // How long a child may take from its start to its first report.
    qint64 startTimeMs() const { return refreshInterval() * 100; }
    bool isDue(const TChildServer &child, qint64 now) const;
    void restart(size_t index);
    bool endSilent(TChildServer &child);
    bool start(TChildServer &child, qint64 now);
    void stopChild(size_t index);
    void handleReport(size_t index, const CopyDataMessage &message);
    void stepStatus(int text, size_t index);

    std::vector<TChildServer> m_servers;
    TServerMasterHooks m_hooks;
    const Clock *m_clock = &AppClock();
    QString m_program;
    QStringList m_ownArguments;
    QPointer<MessageChannel> m_channel;
    int m_currentChild = 0;
    bool m_stopping = false;
    // A silent child is being ended: the ticks wait for it.
    bool m_endingSilent = false;
    // Stops of the work so far: one that comes while a silent child ends
    // leaves the child's restart to the work's next start.
    int m_stops = 0;
};
