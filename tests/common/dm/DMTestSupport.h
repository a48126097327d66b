#pragma once
#include "ProcessHelpers.h"

#include <QElapsedTimer>
#include <QProcess>

#include <stdexcept>
#include <string>

// Another program of the system (dm_program) on the same database.
class OtherProgram
{
public:
    OtherProgram(const QString &database, int appIndex, int userId)
    {
        m_process.start(QStringLiteral(DM_PROGRAM),
                        {database, QString::number(appIndex), QString::number(userId)});
        if (!waitFor(QStringLiteral("ready")))
            throw std::runtime_error("the other program did not start: "
                                     + m_process.readAllStandardError().toStdString());
    }
    ~OtherProgram() { end(); }

    void send(const QString &command)
    {
        start(command);
        finish();
    }
    // Sends without waiting, so that two programs can work at once.
    void start(const QString &command)
    {
        m_process.write((command + '\n').toUtf8());
        m_process.waitForBytesWritten(5000);
    }
    bool finish() { return waitFor(QStringLiteral("done"), 120000); }
    // What the program wrote to its error output, and how it ended, for a failure's message.
    std::string errors()
    {
        const QString state = m_process.state() == QProcess::NotRunning
                                  ? QStringLiteral("ended with %1: ").arg(m_process.exitCode())
                                  : QStringLiteral("running: ");
        return (state + QString::fromUtf8(m_process.readAllStandardError())).toStdString();
    }

    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (m_process.waitForFinished(10000))
            return;
        // A plain kill inside the engine would leave every other program of
        // the database waiting for ever.
        killOutsideTheEngine(m_process.processId());
        m_process.waitForFinished(10000);
    }

private:
    bool waitFor(const QString &line, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (m_process.canReadLine())
                if (QString::fromUtf8(m_process.readLine()).trimmed() == line)
                    return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
        }
        return false;
    }

    QProcess m_process;
};
