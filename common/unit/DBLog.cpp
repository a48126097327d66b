#include "DBLog.h"

#include "Win1251.h"

#include <QFile>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every line goes to the end of the file in one write of its own: with
// O_APPEND the kernel places each write at the end at the moment it happens,
// so lines of several processes never overwrite or split each other.
class DBLogFile
{
public:
    bool open(const QString &path, const QString &programName)
    {
        QMutexLocker locker(&m_lock);
        closeLocked();
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
        if (m_fd < 0) {
            // Another program may be creating the file right now.
            QThread::msleep(100);
            m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
        }
        m_programName = programName;
        return m_fd >= 0;
    }

    void close()
    {
        QMutexLocker locker(&m_lock);
        closeLocked();
    }

    bool isOpen()
    {
        QMutexLocker locker(&m_lock);
        return m_fd >= 0;
    }

    void write(const QString &operation, const QString &name, const QString &detail)
    {
        QMutexLocker locker(&m_lock);
        if (m_fd < 0)
            return;
        const QString line = FormatDBLogLine(QDateTime::currentDateTime(), m_programName, operation,
                                             name, detail);
        const QByteArray bytes = toWin1251(line) + "\r\n";
        ssize_t written;
        do
            written = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        while (written < 0 && errno == EINTR);
    }

private:
    void closeLocked()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QMutex m_lock;
    int m_fd = -1;
    QString m_programName;
};

DBLogFile &logFile()
{
    static DBLogFile file;
    return file;
}

} // namespace

bool OpenDBLog(const QString &folder, const QString &programName)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return logFile().open(path + QStringLiteral("db.log"), programName);
}

void CloseDBLog()
{
    logFile().close();
}

bool IsDBLogOpen()
{
    return logFile().isOpen();
}

void WriteDBLog(const QString &operation, const QString &name, const QString &detail)
{
    logFile().write(operation, name, detail);
}

QString FormatDBLogLine(const QDateTime &at, const QString &programName, const QString &operation,
                        const QString &name, const QString &detail)
{
    QString line = at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")) + QLatin1Char(';')
        + programName + QLatin1Char(';') + operation + QLatin1Char(';') + name + QLatin1Char(';')
        + detail;
    // One record per line: line breaks inside a field (database messages
    // have several lines) become blanks.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
