#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QWidget;

// One tab of the shell and the client program that runs in it.
struct THostedTab
{
    QString program;      // the program file
    int startText = 0;    // status text while it starts (9231 to 9234)
    int failText = 0;     // message when it cannot be started (9221 to 9224)
    QPointer<QWidget> tab;
    bool enabled = false; // the user holds the tab's right

    std::unique_ptr<QProcess> process;
    bool ready = false;       // listening: its window has been asked into the tab
    bool shown = false;       // its window stands in the tab
    int failures = 0;         // ends in a row, each soon after its start
    qint64 startedAt = 0;     // clock ticks (ms) of the last start
    qint64 nextStartAt = 0;   // clock ticks (ms) before which it is not started again

    qint64 threadId() const;
};

// The client programs hosted in the shell's tabs: each is started with the
// shell's command line plus its handle, the user and KANDREL_ON, and gets the
// login handed over; once it listens it is asked into its tab; when it ends
// it is started again, at once the first time and then with a growing pause
// while it keeps ending soon after each start.
class THostedPrograms : public QObject
{
    Q_OBJECT
public:
    struct TStartLine
    {
        QStringList ownArguments;
        quint32 hostHandle = 0;
        int userId = 0;
        // The environment with the handed-over login; none when it cannot be made.
        std::function<std::optional<QProcessEnvironment>()> environment;
    };

    explicit THostedPrograms(QObject *parent = nullptr);
    ~THostedPrograms() override;

    THostedTab &AddTab(const QString &program, int startText, int failText, QWidget *tab);
    std::vector<std::unique_ptr<THostedTab>> &Tabs() { return m_tabs; }

    // One tick of the watch (every 300 ms): starts what is not running,
    // docks what became ready, notices what ended. False when a program
    // cannot be started (the failure text is in failedText).
    bool Tick(const TStartLine &line);
    int failedText() const { return m_failedText; }

    // Asks the tab's program into its tab with the tab's size (also on every resize).
    void Dock(THostedTab &tab) const;
    // Programs asked to close get this long, all together, before they are ended.
    static constexpr qint64 CloseGraceMs = 3000;
    // Asks every program to close, the active tab's last.
    void AskAllToClose(QWidget *activeTab);
    // Waits for the programs asked to close and ends those that hang.
    void AwaitAllClosed();
    // The tab's program with that thread id has shown its window in the tab.
    void Shown(quint64 threadId);
    // Whether the thread id (process id) is a tab's program.
    bool IsHosted(quint64 threadId) const;

    // The pause before the n-th start again in a row.
    static qint64 RestartPause(int failures);

signals:
    // A tab's program starts (its status text), or has shown its window in the tab.
    void starting(THostedTab &tab);
    void ready(THostedTab &tab);

private:
    bool start(THostedTab &tab, const TStartLine &line);
    void ended(THostedTab &tab);

    std::vector<std::unique_ptr<THostedTab>> m_tabs;
    int m_failedText = 0;
};

// The command line of a hosted program.
QStringList HostedProgramArguments(const THostedPrograms::TStartLine &line);
