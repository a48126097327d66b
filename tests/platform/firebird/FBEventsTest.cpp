#include "FBEvents.h"
#include "FBTestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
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

} // namespace

TEST(FBEventsTest, PostsReachTheMainThreadAfterCommitOnly)
{
    FBTestDatabase test;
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
    FBTestDatabase test;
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
    FBTestDatabase test;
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
    FBTestDatabase test;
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
