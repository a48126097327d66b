#include "FBEvents.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Alerts = QList<QPair<QString, int>>;

// Collects alerts, in the thread that owns the listener.
struct Listener
{
    explicit Listener(FBDatabase &db, const QStringList &names) : events(&db)
    {
        events.setEvents(names);
        QObject::connect(&events, &FBEvents::eventAlert, [this](const QString &name, int count) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            alerts << qMakePair(name, count);
        });
        events.registerEvents();
    }
    // Waits until `count` alerts arrived or the time is up.
    bool waitFor(int count, int milliseconds = 10000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (alerts.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return alerts.size() >= count;
    }
    FBEvents events;
    Alerts alerts;
};

void post(FBDatabase &db, const QStringList &names, bool commit = true)
{
    FBTransaction transaction(&db);
    QString body;
    for (const QString &name : names)
        body += "post_event '" + name + "'; ";
    transaction.executeImmediate("execute block as begin " + body + "end");
    if (commit)
        transaction.commit();
    else
        transaction.rollback();
}

// The ids of this process's threads.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.begin(), ids.end()};
}

// Exit codes of the child in which the engine is shut down.
enum ShutdownOutcome { alertThreadEnded, alertThreadStillRunning, noAlertThreadSeen };

ShutdownOutcome shutDownWithServerAlertsRegistered()
{
    const FBConnectParams params = TestDatabase::serverCopyOfTemplate(QStringLiteral("alert-thread"));
    const auto removeFile = qScopeGuard([&params] { QFile::remove(params.path.section(QLatin1Char(':'), 1)); });
    FBDatabase db;
    db.attach(params);
    const QSet<QString> before = threadIds();
    FBEvents events(&db);
    events.setEvents({QStringLiteral("test_event")});
    events.registerEvents();
    const QSet<QString> alertThreads = threadIds() - before;
    db.shutdownEngine();
    if (alertThreads.isEmpty())
        return noAlertThreadSeen;
    return threadIds().intersects(alertThreads) ? alertThreadStillRunning : alertThreadEnded;
}

} // namespace

// The client of a server takes alerts in a thread of its own. A program's
// last step must see it ended: the process's exit unloads the client library,
// and a thread still taking its connection down then crashes the program at
// its very end.
TEST(FBEventsTest, TheEnginesShutdownEndsTheThreadOfAServersAlerts)
{
    if (qEnvironmentVariable("GARDIX_TEST_SERVER").isEmpty())
        GTEST_SKIP() << "no Firebird server for tests (GARDIX_TEST_SERVER)";
    // The shutdown ends the engine for the whole process: a child of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(shutDownWithServerAlertsRegistered()), ::testing::ExitedWithCode(alertThreadEnded), "");
}

TEST(FBEventsTest, PostsReachTheMainThreadAfterCommitOnly)
{
    TestDatabase test{TestDatabase::Empty};
    FBDatabase poster;
    poster.attach(test.params());
    Listener listener(test.db(), {"change_table", "test_event"});

    post(poster, {"test_event"}, false);
    post(poster, {"change_table", "change_table", "test_event"});
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.alerts, (Alerts{{"change_table", 2}, {"test_event", 1}}));

    post(poster, {"test_event"});
    ASSERT_TRUE(listener.waitFor(3));
    EXPECT_EQ(listener.alerts.last(), qMakePair(QString("test_event"), 1));
}

TEST(FBEventsTest, PostsFromAnotherProcessArrive)
{
    TestDatabase test{TestDatabase::Empty};
    Listener listener(test.db(), {"change_users"});
    QProcess child;
    child.start(EVENT_POSTER, {test.path(), "change_users"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(listener.alerts.first(), qMakePair(QString("change_users"), 1));
}

TEST(FBEventsTest, UnregisteredListenerHearsNothing)
{
    TestDatabase test{TestDatabase::Empty};
    Listener listener(test.db(), {"test_event"});
    listener.events.unregisterEvents();
    EXPECT_FALSE(listener.events.isRegistered());
    post(test.db(), {"test_event"});
    EXPECT_FALSE(listener.waitFor(1, 500));
}

// Listeners that come and go while another connection keeps posting: an
// alert may be on its way to a registration that is being given up.
TEST(FBEventsTest, ListenersComeAndGoWhileAnotherConnectionPosts)
{
    TestDatabase test{TestDatabase::Empty};
    std::atomic<bool> done = false;
    std::thread poster([&] {
        FBDatabase db;
        db.attach(test.params());
        while (!done)
            post(db, {"test_event"});
    });
    try {
        for (int round = 0; round < 200; ++round) {
            Listener listener(test.db(), {"test_event"});
            listener.waitFor(1, 20);
        }
    } catch (const std::exception &error) {
        ADD_FAILURE() << error.what();
    }
    done = true;
    poster.join();

    Listener last(test.db(), {"test_event"});
    post(test.db(), {"test_event"});
    EXPECT_TRUE(last.waitFor(1));
}
