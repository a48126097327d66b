#include "HostedPrograms.h"

#include "Clock.h"
#include "HostMessages.h"
#include "MessageChannel.h"
#include "ProcessEnding.h"
#include "Restart.h"

#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <sys/wait.h>

namespace {

// A program that ran this long before it ended counts as having worked.
constexpr qint64 HealthyRunMs = 60000;
constexpr qint64 FirstPauseMs = 300;
constexpr qint64 LongestPauseMs = 60000;

// A hosted program that ends is reaped at once, whatever the shell's own
// thread is doing. The database engine takes a lock owner for gone only
// once its process is gone, and a zombie still counts: a program killed
// while it held a lock would hold it for as long as the shell waits on
// that lock in a statement of its own, and the shell, stuck there, would
// never reap it. The process object still learns of the end (its exit
// code is not read).
void reapWhenEnded(qint64 pid)
{
    std::thread([pid] {
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED) == -1 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

qint64 THostedTab::threadId() const
{
    return process ? process->processId() : 0;
}

QStringList HostedProgramArguments(const THostedPrograms::TStartLine &line)
{
    // The login travels in the hand-over, never on the command line.
    QStringList arguments = RestartArguments(line.ownArguments, true, 0);
    arguments << QStringLiteral("-s") + MessageChannel::handleText(line.hostHandle)
              << QStringLiteral("-u%1").arg(line.userId) << QStringLiteral("KANDREL_ON");
    return arguments;
}

THostedPrograms::THostedPrograms(QObject *parent) : QObject(parent) {}

THostedPrograms::~THostedPrograms()
{
    for (const auto &tab : m_tabs)
        if (tab->process)
            EndProcess(*tab->process, 0);
}

THostedTab &THostedPrograms::AddTab(const QString &program, int startText, int failText, QWidget *tab)
{
    auto hosted = std::make_unique<THostedTab>();
    hosted->program = program;
    hosted->startText = startText;
    hosted->failText = failText;
    hosted->tab = tab;
    m_tabs.push_back(std::move(hosted));
    return *m_tabs.back();
}

qint64 THostedPrograms::RestartPause(int failures)
{
    if (failures <= 1)
        return 0;
    qint64 pause = FirstPauseMs;
    for (int i = 2; i < failures && pause < LongestPauseMs; ++i)
        pause *= 2;
    return std::min(pause, LongestPauseMs);
}

bool THostedPrograms::Tick(const TStartLine &line)
{
    const qint64 now = AppClock().ticks();
    for (const auto &owned : m_tabs) {
        THostedTab &tab = *owned;
        if (!tab.enabled)
            continue;
        if (!tab.process) {
            if (now < tab.nextStartAt)
                continue;
            if (!start(tab, line)) {
                m_failedText = tab.failText;
                return false;
            }
            continue;
        }
        if (tab.process->state() == QProcess::NotRunning) {
            ended(tab);
            continue;
        }
        // Listening comes early in a program's start: it is asked into its
        // tab then, and counts as ready once it says its window is there.
        if (!tab.ready && MessageChannel::isAlive(quint32(tab.threadId()))) {
            tab.ready = true;
            Dock(tab);
        }
    }
    return true;
}

bool THostedPrograms::start(THostedTab &tab, const TStartLine &line)
{
    emit starting(tab);
    auto process = std::make_unique<QProcess>();
    process->setProgram(tab.program);
    process->setArguments(HostedProgramArguments(line));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    if (line.environment) {
        const auto environment = line.environment();
        if (!environment)
            return false;
        process->setProcessEnvironment(*environment);
    }
    process->start();
    if (!process->waitForStarted())
        return false;
    reapWhenEnded(process->processId());
    tab.process = std::move(process);
    tab.ready = false;
    tab.shown = false;
    tab.startedAt = AppClock().ticks();
    if (tab.tab)
        tab.tab->setEnabled(false);
    return true;
}

void THostedPrograms::ended(THostedTab &tab)
{
    const qint64 now = AppClock().ticks();
    tab.failures = now - tab.startedAt >= HealthyRunMs ? 1 : tab.failures + 1;
    tab.nextStartAt = now + RestartPause(tab.failures);
    tab.process.reset();
    tab.ready = false;
    tab.shown = false;
}

void THostedPrograms::Dock(THostedTab &tab) const
{
    if (!tab.ready || !tab.tab)
        return;
    const QSize size = tab.tab->size();
    const qint64 packed = qint64(size.height() & 0xFFFF) << 16 | (size.width() & 0xFFFF);
    MessageChannel::postMessage(quint32(tab.threadId()), HostDockMessage, quint64(tab.tab->winId()), packed);
}

void THostedPrograms::AskAllToClose(QWidget *activeTab)
{
    std::vector<THostedTab *> order;
    for (const auto &tab : m_tabs)
        if (tab->tab != activeTab)
            order.push_back(tab.get());
    for (const auto &tab : m_tabs)
        if (tab->tab == activeTab)
            order.push_back(tab.get());
    for (THostedTab *tab : order)
        if (tab->process && tab->process->state() != QProcess::NotRunning)
            MessageChannel::postMessage(quint32(tab->threadId()), HostCloseMessage, 0, 0);
}

void THostedPrograms::AwaitAllClosed()
{
    // A client ends itself on the close message; those that hang are ended
    // from here after one grace shared by all, while the shell's window keeps
    // being drawn.
    QList<QProcess *> running;
    for (const auto &tab : m_tabs)
        if (tab->process)
            running << tab->process.get();
    AwaitProcesses(running, CloseGraceMs);
    for (const auto &tab : m_tabs)
        tab->process.reset();
}

void THostedPrograms::Shown(quint64 threadId)
{
    for (const auto &tab : m_tabs)
        if (tab->process && tab->threadId() == qint64(threadId) && !tab->shown) {
            tab->shown = true;
            emit ready(*tab);
        }
}

bool THostedPrograms::IsHosted(quint64 threadId) const
{
    return threadId != 0 && std::any_of(m_tabs.begin(), m_tabs.end(), [threadId](const auto &tab) {
               return tab->threadId() == qint64(threadId);
           });
}
