#pragma once
#include "ConfigCommands.h"
#include "NewRowsReader.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

class TDM;

// One EVINFO row as the configurator queues it.
struct TInfoRow
{
    int event = 0;
    int pObject = 0; // 0 for null
    int info = 0;
    int misc = 0;
};

// What the rows change in the main window.
class TConfigInfoHost
{
public:
    virtual ~TConfigInfoHost() = default;
    // Panel 5 of the status bar; empty clears it.
    virtual void ShowProgress(const QString &text) = 0;
    // A result, shown only while the main window is shown.
    virtual void ShowResult(const QString &text, bool isError) = 0;
    // The server works on this panel (above 0) or controller (minus its ID).
    virtual void ShowWorkingOn(int pObject) = 0;
    // A key read at a controller reader (row 50); the text of the pass is
    // empty until a key was taken, and gets its display text then.
    virtual void KeyRead(const TInfoRow &row, QString &passText) = 0;
    // The portable reader standing on this computer's base: its identity as
    // 16 hexadecimal digits, empty when none stands there. Only the shell
    // follows it.
    virtual void ReaderIdentity(const QString &) {}
};

// EVINFO codes the configurator acts on.
enum TConfigInfoCode : int {
    INFO_WRITING = 34,
    INFO_READING = 11,
    INFO_READING_EVENTS = 15,
    INFO_WRITTEN = 16,
    INFO_READ = 10,
    INFO_WRITE_FAILED = -16,
    INFO_READ_FAILED = -10,
    INFO_EVENTS_FAILED = -15,
    INFO_WORKING_ON = -11,
    INFO_KEY_READ = 50,
    INFO_READER_IDENTITY = -50,
};

// The reader of EVINFO of the configurator and the portable-reader shell: at every change of the table it
// queues the new rows; a 10 ms timer hands them one by one to
// ProcessInfoEvent, which keeps the rows meant for this operator and this
// computer and turns them into progress texts, results, the highlighted
// node of the hardware tree and key intake. The close-or-restart row is the
// program's close watcher's.
class TConfigInfoReader : public QObject
{
    Q_OBJECT
public:
    TConfigInfoReader(TDM &dm, TConfigInfoHost &host, QObject *parent = nullptr);

    // Rows older than this reader are never read.
    void ReadEvInfo();
    void QueueInfoEvent(const TInfoRow &row);
    void TimerInfoTimer();
    // One row of a pass; the pass's text is shared by its rows.
    void ProcessInfoEvent(const TInfoRow &row, QString &text);

    // The panel's or controller's name (empty when not found).
    QString SubjectName(int pObject) const;
    QTimer TimerInfo;

    // A command just queued for the servers: until a server reports working
    // on it, the status says that it waits, and for how long; a command that
    // no server takes up within WaitLimitMs is told as failed. The servers
    // give a command up themselves after five minutes and answer it.
    void CommandQueued(const TConfigCommandRow &row);
    static constexpr qint64 WaitLimitMs = 6 * 60 * 1000;
    // Every second while commands wait: their status and their time limit.
    void TimerWaitTimer();
    QTimer TimerWait;

private:
    // A queued command not answered yet; pObject 0 for all hardware.
    struct TWaitingCommand
    {
        int command = 0;
        int pObject = 0;
        qint64 queuedAt = 0; // clock ticks
        bool takenUp = false; // a server reported progress on it
        QString subject; // the object's name, read once: the status shows it every second
        // The computer of the server that took it up, and the starts of the
        // Servers running there then: once none of them runs any more, no
        // answer will come.
        int serverComputer = 0;
        QList<QPair<int, int>> serverStarts;
    };

    bool counts(const TInfoRow &row) const;
    // Progress on the object: a server took its command up. A result: the
    // command is answered and forgotten.
    std::deque<TWaitingCommand>::iterator waitingFor(int pObject);
    void takenUp(const TInfoRow &row);
    void noteServer(TWaitingCommand &waiting, int computer);
    bool serverGone(const TWaitingCommand &waiting);
    void answered(int pObject);
    QString waitingText(const TWaitingCommand &waiting) const;

    TDM &m_dm;
    TConfigInfoHost &m_host;
    TNewRowsReader m_reader{QStringLiteral("EVINFO")};
    std::deque<TInfoRow> m_queue;
    int m_running = 0;
    std::deque<TWaitingCommand> m_waiting;
};
