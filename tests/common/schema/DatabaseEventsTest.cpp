// Database events reach a program in another process, attached to the same
// database file at the same time, and only once the writer commits.
#include "FBStatement.h"
#include "TemplateDatabase.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the listener program as a child process and reads its output line by line. The constructor
// returns once the child is ready; after that a test makes a change and calls waitForLine to learn
// whether the event arrived. Lines read on the way are dropped, so events have to be awaited in
// the order they are expected.
class Listener
{
public:
    Listener(const QString &path, const QStringList &events)
    {
        m_process.start(QStringLiteral(EVENT_LISTENER), QStringList{path} + events);
        // The child prints "ready" after registering its events, so a change made after this wait
        // is not missed.
        if (!waitForLine(QStringLiteral("ready"), 20000))
            throw std::runtime_error("the listener did not start: " + m_process.readAllStandardError().toStdString());
    }
    ~Listener()
    {
        // End of file on its standard input makes the child quit; it is killed if it has not ended
        // within 5 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Waits until a line starting with the text arrives; the lines before it are consumed.
    bool waitForLine(const QString &start, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (m_process.canReadLine()) {
                if (QString::fromUtf8(m_process.readLine()).startsWith(start))
                    return true;
            }
            // Short waits let the loop look at the timer again even when the child stays silent.
            m_process.waitForReadyRead(50);
        }
        return false;
    }

private:
    QProcess m_process;
};

struct EventCase
{
    const char *event;
    const char *sql;
};

TEST(DatabaseEvents, ReachAnotherProcessOnlyAfterCommit)
{
    TemplateDatabase db;
    // The last case updates REPLS, and an update that touches no row would fire no row trigger.
    db.run({"INSERT INTO REPLS (DBPATH) VALUES ('replica')"});
    const EventCase cases[] = {
        {"change_table", "EXECUTE PROCEDURE RefreshTable(10)"},
        {"change_vistor", "INSERT INTO EVIN (EVENT) VALUES (1)"},
        {"change_users", "INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (0, 0, -1, -6, 1, 1)"},
        {"change_azstate", "INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 1, 1, 1)"},
        {"change_eventout", "INSERT INTO EVOUT (EVENT) VALUES (1)"},
        {"change_eventinfo", "INSERT INTO EVINFO (EVENT) VALUES (1)"},
        {"change_repls", "UPDATE REPLS SET MODE1 = 1"},
    };
    QStringList names;
    for (const EventCase &c : cases)
        names << QString::fromLatin1(c.event);
    Listener listener(db.path(), names);

    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.event);
        FBTransaction transaction(&db.db());
        transaction.start();
        transaction.executeImmediate(QString::fromLatin1(c.sql));
        // A passing case waits the full 500 ms here, so the seven cases spend about 3.5 seconds on
        // silence. The wait after the commit ends as soon as the line arrives.
        EXPECT_FALSE(listener.waitForLine(QString::fromLatin1(c.event), 500)) << "posted before the commit";
        transaction.commit();
        EXPECT_TRUE(listener.waitForLine(QString::fromLatin1(c.event), 10000)) << "not delivered after the commit";
    }
}

TEST(DatabaseEvents, RolledBackChangesPostNothing)
{
    TemplateDatabase db;
    Listener listener(db.path(), {QStringLiteral("change_eventout")});
    FBTransaction transaction(&db.db());
    transaction.start();
    transaction.executeImmediate(QStringLiteral("INSERT INTO EVOUT (EVENT) VALUES (1)"));
    transaction.rollback();
    // Silence can be shown only by letting the whole second pass.
    EXPECT_FALSE(listener.waitForLine(QStringLiteral("change_eventout"), 1000));
}

} // namespace
