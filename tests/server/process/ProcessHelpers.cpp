/*
 * Watches and ends other processes through Linux's /proc files and signals, keeping no state
 * between calls. The state checks and the search for children all parse the stat file through one
 * helper, which treats a vanished process as an empty answer. The careful kill stops its target
 * first, then looks for held mutexes in the engine files the target has mapped, and repeats until
 * it finds none. Waits go through waitUntil.
 */
#include "ProcessHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/types.h>

void runFor(int ms)
{
    // The condition never holds, so the wait lasts its full time.
    waitUntil([] { return false; }, ms);
}

namespace {

// The fields of /proc/<pid>/stat after the name: "S ppid ..."; empty when gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The name stands in parentheses and may itself hold spaces or a closing one, so only the last
    // one ends it. From "12 (a) b) S 1" this leaves "S" and "1": field 0 is the state, field 1 the
    // parent.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 ? line.mid(close + 2).split(' ') : QList<QByteArray>{};
}

bool isStopped(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // A process that is gone or a zombie counts as stopped too, since it runs no more code;
    // otherwise the wait after SIGSTOP would run to its limit.
    return fields.isEmpty() || fields[0] == "T" || fields[0] == "t" || fields[0] == "Z";
}

// A mutex records the thread that owns it, not the process, so every thread's id is needed for the
// comparison.
QSet<int> threadIds(qint64 pid)
{
    QSet<int> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(entry.toInt());
    return ids;
}

// The engine's shared table files the process has mapped ("fb_lock_...",
// "fb_event_...", "fb12_monitor_..." in the engine's lock folder).
QStringList mappedEngineFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    // One file can be mapped in several regions, each with its own line; the set keeps it once.
    QSet<QString> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A line without a slash has no path and is dropped by the check below. Names with a dot,
        // such as shared libraries, are dropped as well.
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QString name = QFileInfo(path).fileName();
        if (line.contains('/') && name.startsWith(QLatin1String("fb")) && !name.contains(QLatin1Char('.')))
            files.insert(path);
    }
    return files.values();
}

// Each file begins with a 16-byte header and then the mutex guarding it. A
// locked mutex without an owner is being taken by some thread right now.
bool mutexHeldBy(const QString &path, const QSet<int> &threads)
{
    constexpr qint64 MutexOffset = 16;
    QFile file(path);
    pthread_mutex_t mutex;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(MutexOffset)
        || file.read(reinterpret_cast<char *>(&mutex), sizeof mutex) != qint64(sizeof mutex))
        return false;
    // These are glibc's internal fields. An ownerless lock counts as held even if the taker
    // belongs to another process; that costs only one more round.
    return mutex.__data.__lock != 0 && (mutex.__data.__owner == 0 || threads.contains(mutex.__data.__owner));
}

bool holdsEngineMutex(qint64 pid)
{
    const QSet<int> threads = threadIds(pid);
    for (const QString &path : mappedEngineFiles(pid))
        if (mutexHeldBy(path, threads))
            return true;
    return false;
}

} // namespace

// The pid must be positive, because kill() takes 0 as the caller's own process group.
void killOutsideTheEngine(qint64 pid)
{
    for (;;) {
        ::kill(pid_t(pid), SIGSTOP);
        // SIGSTOP takes effect some time after kill() returns, and until then a thread could still
        // take a mutex. The check below means something only once the process stands still.
        waitUntil([pid] { return isStopped(pid); }, 5000);
        if (!holdsEngineMutex(pid)) {
            ::kill(pid_t(pid), SIGKILL);
            // SIGKILL also ends a stopped process, so no SIGCONT is needed. The process may still
            // exist for a moment after the return; callers that need it gone wait on processAlive.
            return;
        }
        ::kill(pid_t(pid), SIGCONT);
        // Gives the thread inside the mutex time to leave it before the next stop.
        QThread::msleep(2);
    }
}

bool processAlive(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

bool processSleeps(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // The stat file of a process shows its main thread's state, so other threads may be running.
    return !fields.isEmpty() && fields[0] == "S";
}

QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        const QList<QByteArray> fields = number ? statFields(candidate) : QList<QByteArray>{};
        // A process whose parent has ended gets a new parent and is no longer found here, so
        // children must be collected before their parent is killed.
        if (fields.size() > 1 && fields[1].toLongLong() == pid && processAlive(candidate))
            children << candidate;
    }
    return children;
}

QStringList processArguments(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    // Arguments end with a zero byte, which leaves an empty last part. Empty arguments are dropped
    // with it, so later ones move up.
    for (const QByteArray &part : file.readAll().split('\0'))
        if (!part.isEmpty())
            arguments << QString::fromLocal8Bit(part);
    return arguments;
}

QStringList execArguments(qint64 pid, const QString &program)
{
    const QString image = QFileInfo(program).canonicalFilePath();
    const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
    // Within the exec the new image shows before its arguments do.
    QStringList arguments;
    // The arguments are read only after the image matches, so the parent's never get into the
    // result.
    waitUntil([&] { return QFileInfo(exe).canonicalFilePath() == image && !(arguments = processArguments(pid)).isEmpty(); });
    return arguments;
}

void sendSignal(qint64 pid, int signal)
{
    ::kill(pid_t(pid), signal);
}

namespace {

// Whether the signal's bit is set in any of the named masks of /proc/<pid>/status.
bool signalInMasks(qint64 pid, int signal, const QList<QByteArray> &masks)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Signal n is bit n - 1 of the hexadecimal mask: SIGTERM, 15, is 0x4000.
    const quint64 bit = quint64(1) << (signal - 1);
    quint64 set = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        for (const QByteArray &mask : masks)
            if (line.startsWith(mask + ':'))
                set |= line.mid(mask.size() + 1).trimmed().toULongLong(nullptr, 16);
    return set & bit;
}

} // namespace

bool handlesSignal(qint64 pid, int signal)
{
    return signalInMasks(pid, signal, {"SigIgn", "SigCgt"});
}

bool ignoresSignal(qint64 pid, int signal)
{
    return signalInMasks(pid, signal, {"SigIgn"});
}
