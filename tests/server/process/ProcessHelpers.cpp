#include "ProcessHelpers.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/types.h>

void runFor(int ms)
{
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
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 ? line.mid(close + 2).split(' ') : QList<QByteArray>{};
}

} // namespace

bool processAlive(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        const QList<QByteArray> fields = number ? statFields(candidate) : QList<QByteArray>{};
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
    for (const QByteArray &part : file.readAll().split('\0'))
        if (!part.isEmpty())
            arguments << QString::fromLocal8Bit(part);
    return arguments;
}

void sendSignal(qint64 pid, int signal)
{
    ::kill(pid_t(pid), signal);
}

bool handlesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    quint64 handled = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:") || line.startsWith("SigCgt:"))
            handled |= line.mid(7).trimmed().toULongLong(nullptr, 16);
    return handled & bit;
}
