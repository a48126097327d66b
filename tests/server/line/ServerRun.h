#pragma once
// A real Server process on a test database, for the tests that follow a
// client's command the whole way to the emulated panel.
#include "TemplateDatabase.h"
#include "WaitUntil.h"

#include <QProcess>

class ServerRun
{
public:
    // Starts Server on the database, its own window hidden (-k1), with
    // further switches (a serial line's "-COMn").
    ServerRun(const QString &program, TemplateDatabase &db, const QStringList &more = {}) : m_db(db)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, QStringList{QStringLiteral("-D") + db.path(), QStringLiteral("-k1")} + more);
    }
    ~ServerRun()
    {
        m_process.terminate();
        m_process.waitForFinished(20000);
    }
    bool started() { return m_process.waitForStarted(); }

    // Server carries out only the commands queued after its start, which
    // comes a little after it shows as running: a state report is asked
    // again until it answers.
    bool waitUntilReadingCommands(int ms = 60000)
    {
        return waitUntil(
            [this] {
                m_db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (-69, 0, 0, 0)")});
                return waitUntil(
                    [this] { return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = -103")).toInt() > 0; },
                    2000);
            },
            ms);
    }

private:
    TemplateDatabase &m_db;
    QProcess m_process;
};
