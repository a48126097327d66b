// The active-users window and the message to the users' computers, on a real
// database with the configurator's main window.
#include "ConfigWindowFixture.h"

#include "ClientDataSet.h"
#include "CommonTime.h"
#include "ComputerMessageWatcher.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FormActiveUsers.h"
#include "FormSendMsg.h"
#include "FTable.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

class ActiveUsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.start(f.addOperator(QStringLiteral("Админ"), {"RIGHT_USERS", "RIGHT_CONFIG_"}));
        tables = &f.form->Tables();
    }
    // A program's registration as its data module writes it.
    void registerProgram(int computer, int application, int ms)
    {
        f.db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, %1, %2, -6, %3, %4)")
                      .arg(computer).arg(-application).arg(GetDayNumber(QDate::currentDate())).arg(ms)});
    }
    int computerNamed(const QString &name)
    {
        f.db.run({QStringLiteral("INSERT INTO COMPS (NAME) VALUES ('%1')").arg(name)});
        return f.db.scalar(QStringLiteral("SELECT ID FROM COMPS WHERE NAME = '%1'").arg(name)).toInt();
    }
    QStringList registrations()
    {
        return f.db.rows(QStringLiteral("SELECT PCOMPUTER, POBJECT FROM OUSERS WHERE OBJECTTYPE = -6 ORDER BY 1, 2"));
    }

    ConfigWindowFixture f;
    TDMTables *tables = nullptr;
};

// Opening the window clears the registrations: a program that crashed does
// not come back, a running one (this one) does at once.
TEST_F(ActiveUsers, StaleRowsAreClearedAndLiveProgramsComeBack)
{
    f.dm->RegisterActiveUser();
    registerProgram(computerNamed(QStringLiteral("CRASHED")), 2, 1000);
    ASSERT_EQ(registrations().size(), 2);
    f.form->ActionActiveUsers->trigger();
    TFormActiveUsers *window = f.form->FormActiveUsers;
    ASSERT_TRUE(window);
    const QString own = QStringLiteral("%1|-4").arg(f.dm->ComputerID());
    EXPECT_EQ(registrations(), QStringList{own});
    EXPECT_EQ(RecordCount(tables->TableActiveUsers), 1);
    EXPECT_EQ(tables->TableActiveUsers->fieldByName(QStringLiteral("LUSER"))->asString(), QStringLiteral("Админ"));

    // The connections are the server's own list of attachments.
    const int attachments = f.db.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0").toInt();
    EXPECT_EQ(window->TableActiveConnections->recordCount(), attachments) << "the program's and the test's own";
    EXPECT_TRUE(window->TableActiveConnections->recordAt(0).values.value(2).toString().startsWith(QStringLiteral("Сервер: ")));
    EXPECT_FALSE(window->LabelNoServer->isVisibleTo(window));

    // Closing it from its own action unchecks the main window's switch.
    window->ActionClose->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.form->FormActiveUsers);
    EXPECT_FALSE(f.form->ActionActiveUsers->isChecked());
    EXPECT_FALSE(tables->TableActiveUsers->isActive() && tables->TableActiveUsers->filter().contains("OBJECTTYPE"));
}

// A change of the programs makes the window poll the connections every tick
// until their number changes or ten polls have passed; without a database
// the grid gives way to the notice.
TEST_F(ActiveUsers, ConnectionsArePolledTenTimesThenTheWindowStops)
{
    f.form->ActionActiveUsers->trigger();
    TFormActiveUsers *window = f.form->FormActiveUsers;
    ASSERT_TRUE(window);
    window->FollowConnections();
    int ticks = 0;
    while (window->PollCount != 0 && ticks < 20) {
        window->TimerRefreshActiveConnectionsTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);

    window->FollowConnections();
    window->TimerRefreshActiveConnectionsTimer();
    FBDatabase other;
    other.attach(f.db.params());
    window->TimerRefreshActiveConnectionsTimer();
    EXPECT_EQ(window->PollCount, 0) << "a new connection ends the polls";

    f.dm->Database.detach();
    window->ShowActiveConnections();
    EXPECT_TRUE(window->LabelNoServer->isVisibleTo(window));
    EXPECT_FALSE(window->DBGridActiveConnections->isVisibleTo(window));
}

// One send per recipient: all computers or the computer of every running
// program (two programs on one computer: two sends), this one only when asked.
TEST_F(ActiveUsers, MessageRecipientsFollowTheChoice)
{
    const int own = f.dm->ComputerID();
    const int hall = computerNamed(QStringLiteral("HALL"));
    const int desk = computerNamed(QStringLiteral("DESK"));
    f.db.run({"DELETE FROM OUSERS"});
    registerProgram(hall, 2, 1000);
    registerProgram(hall, 5, 2000);
    registerProgram(own, 4, 3000);
    OpenTable(tables->TableActiveUsers);
    RefreshDataSet(tables->TableActiveUsers);
    RefreshDataSet(tables->TableComputers);
    struct Case
    {
        bool toAll, self;
        QList<int> expected;
    };
    const Case cases[] = {
        {true, false, {hall, desk}},
        {true, true, {own, hall, desk}},
        {false, false, {hall, hall}},
        {false, true, {hall, hall, own}},
    };
    for (const Case &c : cases) {
        QList<int> got = SendMsgRecipients(*tables->TableComputers, *tables->TableActiveUsers, own, {c.toAll, c.self});
        QList<int> expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.toAll << c.self;
    }
}

// A message sent to this computer reaches every program running there, each
// once; a message for a computer where none ran waits for the first program
// that starts there, and for no later one.
TEST_F(ActiveUsers, AMessageReachesEveryRunningProgramOfItsComputerOnce)
{
    TComputerMessageWatcher watcher(*f.dm);
    QStringList shown;
    watcher.Show = [&](const TComputerMessage &message) { shown << message.text; };
    // As the program does once it has registered itself.
    watcher.ReadMessages();
    const int hall = computerNamed(QStringLiteral("HALL"));

    FBDatabase sender;
    sender.attach(f.db.params());
    // Another program of this computer, running as the messages come.
    registerProgram(f.dm->ComputerID(), 6, 2000);
    TComputerMessageReader other;
    EXPECT_TRUE(other.ReadNew(sender, f.dm->ComputerID()).isEmpty());
    PostComputerMessage(sender, f.dm->ComputerID(), {1, QDateTime(), QStringLiteral("Выйдите, пожалуйста")});
    PostComputerMessage(sender, f.dm->ComputerID(), {1, QDateTime(), QStringLiteral("Выйдите, пожалуйста")});
    PostComputerMessage(sender, hall, {1, QDateTime(), QStringLiteral("Залу")});
    EXPECT_TRUE(waitUntil([&] { return shown.size() == 2; })) << "the registrations' event brings them";
    watcher.ReadMessages();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Выйдите, пожалуйста"), QStringLiteral("Выйдите, пожалуйста")}));
    const QList<TComputerMessage> otherMessages = other.ReadNew(sender, f.dm->ComputerID());
    ASSERT_EQ(otherMessages.size(), 2) << "the other program shows them too";
    EXPECT_EQ(otherMessages[1].text, QStringLiteral("Выйдите, пожалуйста"));
    EXPECT_TRUE(other.ReadNew(sender, f.dm->ComputerID()).isEmpty()) << "each once";
    registerProgram(f.dm->ComputerID(), 5, 4000); // the later program's own registration
    TComputerMessageReader later;
    EXPECT_TRUE(later.ReadNew(sender, f.dm->ComputerID()).isEmpty()) << "a program started later was not addressed";

    // Nothing ran in the hall: its first program takes the message, a second one finds none.
    TComputerMessageReader hallFirst;
    const QList<TComputerMessage> hallMessages = hallFirst.ReadNew(sender, hall);
    ASSERT_EQ(hallMessages.size(), 1);
    EXPECT_EQ(hallMessages[0].text, QStringLiteral("Залу"));
    EXPECT_EQ(hallMessages[0].senderUserId, 1);
    registerProgram(hall, 2, 1000);
    registerProgram(hall, 4, 3000);
    TComputerMessageReader hallSecond;
    EXPECT_TRUE(hallSecond.ReadNew(sender, hall).isEmpty());
}

// One computer's programs one after the other: a message shown by a program
// that ran alone is not shown again by one started after it ended, and a
// message sent while nothing ran waits for the first program only.
TEST_F(ActiveUsers, AProgramStartedLaterShowsNoMessageAgain)
{
    const int desk = computerNamed(QStringLiteral("DESK"));
    FBDatabase sender;
    sender.attach(f.db.params());
    const auto texts = [&](TComputerMessageReader &reader) {
        QStringList shown;
        for (const TComputerMessage &message : reader.ReadNew(sender, desk))
            shown << message.text;
        return shown;
    };
    const auto endAll = [&] {
        f.db.run({QStringLiteral("DELETE FROM OUSERS WHERE OBJECTTYPE = -6 AND PCOMPUTER = %1").arg(desk)});
    };

    registerProgram(desk, 2, 1000);
    TComputerMessageReader alone;
    EXPECT_TRUE(texts(alone).isEmpty());
    PostComputerMessage(sender, desk, {1, QDateTime(), QStringLiteral("Перезагрузка в 18:00")});
    EXPECT_EQ(texts(alone), QStringList{QStringLiteral("Перезагрузка в 18:00")});
    endAll();
    registerProgram(desk, 4, 2000);
    TComputerMessageReader startedAfter;
    EXPECT_TRUE(texts(startedAfter).isEmpty()) << "the program that ran alone showed it";

    endAll();
    PostComputerMessage(sender, desk, {1, QDateTime(), QStringLiteral("Обновление программ")});
    registerProgram(desk, 5, 3000);
    TComputerMessageReader first;
    EXPECT_EQ(texts(first), QStringList{QStringLiteral("Обновление программ")}) << "it waited for the first";
    registerProgram(desk, 6, 4000);
    TComputerMessageReader second;
    EXPECT_TRUE(texts(second).isEmpty());
    endAll();
    registerProgram(desk, 2, 5000);
    TComputerMessageReader third;
    EXPECT_TRUE(texts(third).isEmpty()) << "nor after the first one ended";
    EXPECT_TRUE(texts(first).isEmpty()) << "each once";
}

// The window stays above the others: its two questions open over it and stay
// above it too, or they would block the program unseen.
TEST_F(ActiveUsers, ItsQuestionsOpenAboveIt)
{
    f.form->ActionActiveUsers->trigger();
    TFormActiveUsers *window = f.form->FormActiveUsers;
    ASSERT_TRUE(window);
    for (QAction *action : {window->ActionSendMsg, window->ActionCloseApps}) {
        SCOPED_TRACE(action->objectName().toStdString());
        QWidget *owner = nullptr;
        bool onTop = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (const QString shots = qEnvironmentVariable("GARDIX_SHOTS"); !shots.isEmpty())
                box->grab().save(QDir(shots).filePath(action->objectName() + ".png"));
            box->close();
        });
        action->trigger();
        EXPECT_EQ(owner, window);
        EXPECT_TRUE(onTop);
    }
    window->ActionClose->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
