// Writing and reading the configuration: the dialogs' ticks and the command
// rows they queue, the refusal without a server, the filter of the EVINFO
// rows, and one panel written by a real Server to the controller emulator
// with its progress and result shown.
#include "ConfigWindowFixture.h"

#include "Clock.h"
#include "ConfigQueue.h"
#include "ConfigDialogAnswer.h"
#include "DatabaseCredentials.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormConfigCommands.h"
#include "FormMain.h"
#include "HardPage.h"
#include "LineSite.h"
#include "ProcessHelpers.h"
#include "ProtocolHarness.h"
#include "StatusBarPanels.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace gardix::testing;

namespace {

constexpr int PanelId = 10;

TConfigTarget panelTarget(int kind)
{
    TConfigTarget t;
    t.panelCaption = QStringLiteral("В Entrance");
    t.panelId = PanelId;
    t.panelEnabled = true;
    t.allCaption = QStringLiteral("Во всю аппаратуру");
    t.controllerKind = kind;
    return t;
}

QString rowsText(const QList<TConfigCommandRow> &rows)
{
    QStringList items;
    for (const TConfigCommandRow &r : rows)
        items << QStringLiteral("%1/%2/%3/%4/%5")
                     .arg(r.command)
                     .arg(r.pObject.isNull() ? QStringLiteral("null") : r.pObject.toString())
                     .arg(r.misc)
                     .arg(r.pKey)
                     .arg(r.pCard);
    return items.join(QLatin1Char(' '));
}

TEST(ConfigCommands, TheTicksOfTheDialogsGiveTheCommandRows)
{
    using Mode = TFormConfigCommands::Mode;
    struct Case
    {
        Mode mode;
        int kind;
        QList<std::pair<int, bool>> ticks; // item, state, in order
        const char *rows;
        const char *why;
    };
    const Case cases[] = {
        {Mode::Write, 0, {}, "16/10/0/0/0", "panel and everything ticked at the start"},
        {Mode::Write, 0, {{1, false}, {2, false}, {5, false}}, "17/10/0/0/0 19/10/0/0/0", "cards and time zones"},
        {Mode::Write, 0, {{1, false}}, "16/10/0/0/0", "all four parts are the whole write"},
        {Mode::Write, 0, {{0, false}, {1, false}, {3, false}, {4, false}, {5, false}}, "34/null/0/0/0",
         "no panel: all hardware"},
        {Mode::Read, 0, {{1, true}, {2, true}}, "12/10/0/0/0", "ordinary controllers read only the cards"},
        {Mode::Write, KorvanelKind, {}, "34/10/0/0/0", "portable reader without staff"},
        {Mode::Write, KorvanelKind, {{2, true}}, "34/10/-2147483648/0/0", "every person"},
        {Mode::Read, KorvanelKind, {}, "10/10/2147483647/0/0", "everything, new events"},
        {Mode::Read, KorvanelKind, {{1, false}, {2, false}, {4, true}}, "15/10/-2147483648/0/0", "all events only"},
        {Mode::Read, KorvanelKind, {{1, false}, {3, false}, {4, true}}, "11/10/2147483647/0/0",
         "unticking the events unticks all events"},
    };
    for (const Case &c : cases) {
        TFormConfigCommands dialog(c.mode, panelTarget(c.kind));
        for (const auto &[item, state] : c.ticks)
            dialog.SetChecked(item, state);
        EXPECT_EQ(rowsText(dialog.Commands()), QString::fromLatin1(c.rows)) << c.why;
    }
}

TEST(ConfigCommands, TheStaffOfAPortableReaderIsAKeyOrAPerson)
{
    for (const bool cardTableOpen : {false, true}) {
        TConfigTarget target = panelTarget(KorvanelKind);
        target.cardTableOpen = cardTableOpen;
        target.chooseStaff = [](int) { return std::make_optional(std::make_pair(7, QStringLiteral("Иванов И.И."))); };
        TFormConfigCommands dialog(TFormConfigCommands::Mode::Write, target);
        dialog.ChooseStaff();
        EXPECT_EQ(dialog.List()->item(2)->text(), QStringLiteral("Персонал: Иванов И.И."));
        EXPECT_EQ(rowsText(dialog.Commands()),
                  QString::fromLatin1(cardTableOpen ? "34/10/7/0/7" : "34/10/-7/7/0"));
    }
}

// A host that records what the rows make the window show.
struct RecordingHost : TConfigInfoHost
{
    void ShowProgress(const QString &text) override { shown << QStringLiteral("status: ") + text; }
    void ShowResult(const QString &text, bool isError) override
    {
        shown << (isError ? QStringLiteral("error: ") : QStringLiteral("info: ")) + text;
    }
    void ShowWorkingOn(int pObject) override { shown << QStringLiteral("working on %1").arg(pObject); }
    void ReaderIdentity(const QString &identity) override { shown << QStringLiteral("identity ") + identity; }
    void KeyRead(const TInfoRow &row, QString &passText) override
    {
        shown << QStringLiteral("key %1").arg(row.info);
        passText = QString::number(row.info);
    }
    QStringList shown;
};

// One controller with its panel 10, and an operator without rights logged in.
int logInBesideOnePanel(ConfigWindowFixture &f)
{
    f.db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Entrance', 0, 1)")});
    const int user = f.addOperator(QStringLiteral("Оператор"), {});
    f.create();
    f.logIn(user);
    return user;
}

TEST(ConfigInfoReader, RowsCountForTheirOperatorAndComputer)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
              QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Обход охраны|Линия терминала', 7)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Entrance', 0, 1)")});
    const int user = f.addOperator(QStringLiteral("Оператор"), {});
    f.create();
    f.logIn(user);
    RecordingHost host;
    TConfigInfoReader reader(*f.dm, host);
    const int computer = f.dm->ComputerID();
    struct Row
    {
        TInfoRow row;
        const char *shown; // empty: dropped
    };
    const Row rows[] = {
        {{34, 10, user, computer}, "status: Идет запись конфигурации в Entrance..."},
        {{34, 0, user, computer}, "status: "},
        {{11, 10, user, computer}, "status: Идет чтение конфигурации из Entrance..."},
        {{16, 10, user + 1, computer}, ""},
        {{16, -1, user, computer + 1}, "info: Main.\nКонфигурация успешно записана."},
        {{16, -2, user, computer}, "info: Обход охраны: Линия терминала.\nКонфигурация успешно записана."},
        {{-10, 99, user, computer}, "error: .\nОшибка чтения конфигурации!"},
        {{-11, 10, 0, computer + 1}, ""},
        {{-11, -1, 0, computer}, "working on -1"},
        {{28, 1, user, computer}, ""},
    };
    for (const Row &r : rows) {
        host.shown.clear();
        QString text;
        reader.ProcessInfoEvent(r.row, text);
        const QStringList expected = *r.shown ? QStringList{QString::fromUtf8(r.shown)} : QStringList{};
        const QStringList tail = expected.isEmpty() ? host.shown : host.shown.mid(host.shown.size() - 1);
        EXPECT_EQ(tail, expected) << r.row.event << " " << r.row.pObject;
    }

    // Rows come from the database in one pass: only the first key read is handed on.
    host.shown.clear();
    f.dm->InfoEvent(50, 100, 5, computer);
    f.dm->InfoEvent(50, 100, 6, computer);
    f.dm->InfoEvent(16, 10, user, computer);
    reader.ReadEvInfo();
    reader.TimerInfoTimer();
    EXPECT_EQ(host.shown, QStringList({QStringLiteral("key 5"), QStringLiteral("status: "),
                                       QStringLiteral("info: Entrance.\nКонфигурация успешно записана.")}));

    // A key and the reader's identity share the pass: whichever comes first
    // is handed on, the other is stale.
    struct Pass
    {
        QList<TInfoRow> rows;
        QStringList shown;
    };
    const Pass passes[] = {
        {{{50, 100, 5, computer}, {-50, 0x12, 0x34, computer}}, {QStringLiteral("key 5")}},
        {{{-50, 0x12, 0x34, computer}, {50, 100, 5, computer}, {-50, 0x56, 0x78, computer}},
         {QStringLiteral("identity 0000001200000034")}},
        {{{-50, 0, 0, computer}, {50, 100, 5, computer}}, {QStringLiteral("identity ")}},
    };
    for (const Pass &pass : passes) {
        host.shown.clear();
        for (const TInfoRow &row : pass.rows)
            reader.QueueInfoEvent(row);
        reader.TimerInfoTimer();
        EXPECT_EQ(host.shown, pass.shown) << pass.rows.first().event;
    }
}

// A queued command shows at once that it waits for a server, and for how
// long; a server's progress or result takes over. A command that no server
// takes up is told as failed once the wait ends, not left without a word.
TEST(ConfigInfoReader, AQueuedCommandWaitsVisiblyUntilAServerAnswersOrTheWaitEnds)
{
    ConfigWindowFixture f;
    const int user = logInBesideOnePanel(f);
    ManualClock clock(QDateTime(QDate(2026, 12, 18), QTime(9, 0)), 1000);
    SetAppClock(&clock);
    const auto systemClock = qScopeGuard([] { SetAppClock(nullptr); });
    RecordingHost host;
    TConfigInfoReader reader(*f.dm, host);
    const int computer = f.dm->ComputerID();
    const auto step = [&](qint64 ms) {
        host.shown.clear();
        clock.advance(ms);
        reader.TimerWaitTimer();
        return host.shown;
    };
    const auto row = [&](int event, int pObject) {
        host.shown.clear();
        QString text;
        reader.ProcessInfoEvent({event, pObject, user, computer}, text);
        return host.shown;
    };

    // Written to one panel: waiting, then the server's progress and its answer.
    reader.CommandQueued({CMD_WRITE_ALL, 10});
    EXPECT_EQ(host.shown.value(0), QStringLiteral("status: Ожидание ответа сервера: запись конфигурации в Entrance, 0:00"));
    EXPECT_TRUE(reader.TimerWait.isActive());
    EXPECT_EQ(step(75000), QStringList{QStringLiteral("status: Ожидание ответа сервера: запись конфигурации в Entrance, 1:15")});
    row(34, 10);
    EXPECT_TRUE(step(TConfigInfoReader::WaitLimitMs).filter(QStringLiteral("error")).isEmpty())
        << "a server works on it: its own answer decides";
    EXPECT_EQ(row(16, 10).last(), QStringLiteral("info: Entrance.\nКонфигурация успешно записана."));
    EXPECT_FALSE(reader.TimerWait.isActive());

    // Read from all hardware, and no server ever takes it up.
    reader.CommandQueued({CMD_READ_CARDS, QVariant()});
    EXPECT_EQ(host.shown.last(), QStringLiteral("status: Ожидание ответа сервера: чтение конфигурации из всей аппаратуры, 0:00"));
    EXPECT_TRUE(step(TConfigInfoReader::WaitLimitMs - 1000).filter(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(step(1000), (QStringList{QStringLiteral("status: "),
                                       QStringLiteral("error: Вся аппаратура.\nСервер не ответил на команду (чтение "
                                                      "конфигурации) за 6 мин.\nПроверьте, что сервер этой линии "
                                                      "запущен и контроллер на связи.")}));
    EXPECT_FALSE(reader.TimerWait.isActive());

    // A server may answer for the controller instead of the panel: the command is answered all the same.
    reader.CommandQueued({CMD_WRITE_PARAMS, 10});
    EXPECT_EQ(row(-16, -1).last(), QStringLiteral("error: Main.\nОшибка записи конфигурации!"));
    EXPECT_FALSE(reader.TimerWait.isActive());
    EXPECT_TRUE(step(TConfigInfoReader::WaitLimitMs).isEmpty());
}

// A command taken up by a Server that then ends, or is killed and started
// again, gets no answer from it: the operator is told it is not finished
// instead of seeing "Идет запись конфигурации" for ever. Another Server of
// the computer, or the new start taking the command up anew, keeps it waiting.
TEST(ConfigInfoReader, ATakenUpCommandWhoseServerIsGoneIsToldNotFinished)
{
    ConfigWindowFixture f;
    const int user = logInBesideOnePanel(f);
    RecordingHost host;
    TConfigInfoReader reader(*f.dm, host);
    const int computer = f.dm->ComputerID();
    const auto serverRow = [&](int t) {
        return QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) "
                              "VALUES (0, %1, -3, -6, 46000, %2)")
            .arg(computer)
            .arg(t);
    };
    const QString serverEnded = QStringLiteral("DELETE FROM OUSERS WHERE POBJECT = -3 AND T = 1000");
    struct Case
    {
        const char *name;
        QStringList before; // the Servers running when the command is taken up
        QStringList after;
        bool takenUpAnew;
        bool toldNotFinished;
    };
    const Case cases[] = {
        {"its server ended", {serverRow(1000)}, {serverEnded}, false, true},
        {"its server started again", {serverRow(1000)}, {serverEnded, serverRow(2000)}, false, true},
        {"started again and taken up anew", {serverRow(1000)}, {serverEnded, serverRow(2000)}, true, false},
        {"another server of the computer ended", {serverRow(1000), serverRow(3000)},
         {QStringLiteral("DELETE FROM OUSERS WHERE POBJECT = -3 AND T = 3000")}, false, false},
        {"its server still runs", {serverRow(1000)}, {}, false, false},
        {"no server registered", {}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.db.run({QStringLiteral("DELETE FROM OUSERS WHERE POBJECT = -3")});
        f.db.run(c.before);
        reader.CommandQueued({CMD_WRITE_ALL, 10});
        QString text;
        reader.ProcessInfoEvent({34, 10, user, computer}, text);
        f.db.run(c.after);
        if (c.takenUpAnew)
            reader.ProcessInfoEvent({34, 10, user, computer}, text);
        host.shown.clear();
        reader.TimerWaitTimer();
        const QStringList told = host.shown.filter(QStringLiteral("не завершена"));
        if (c.toldNotFinished) {
            EXPECT_EQ(told, QStringList{QStringLiteral(
                                "error: Entrance.\nКоманда (запись конфигурации) не завершена: сервер, который её "
                                "выполнял, остановлен.\nЗапущенный заново сервер повторит запись; иначе дайте "
                                "команду ещё раз.")});
            EXPECT_FALSE(reader.TimerWait.isActive());
        } else {
            EXPECT_TRUE(told.isEmpty());
            reader.ProcessInfoEvent({16, 10, user, computer}, text);
        }
    }
}

TEST(ConfigQueue, WritingIsRefusedWhileNoServerRuns)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {}));
    QStringList messages;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Ok;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    f.form->Queue->ActionWriteConfigExecute(f.form->Queue->ActionWriteConfigAll);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("не запущен"))) << qPrintable(messages[0]);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVOUT")).toInt(), 0);
}

// The texts of the message dialogs shown while it lives, each answered OK.
struct ShownMessages
{
    ShownMessages()
    {
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            texts << text;
            return QMessageBox::Ok;
        });
    }
    ~ShownMessages() { SetMessageDialogHook({}); }
    QStringList texts;
};

// The configuration written to panel 10 through the window's action, its
// dialog taken as it stands; the action's caption.
QString writeCurrentPanel(ConfigWindowFixture &f)
{
    TConfigQueue &queue = *f.form->Queue;
    EXPECT_TRUE(LocateRecord(f.form->Tables().TablePanels, QStringLiteral("ID"), PanelId));
    const QString caption = queue.ActionWriteConfigCurPanel->text();
    answerDialog({});
    queue.ActionWriteConfigExecute(queue.ActionWriteConfigCurPanel);
    return caption;
}

TEST(ConfigQueue, OnePanelIsWrittenByTheServer)
{
    EmulatorProcess emulator{{"--tcp", "0", "--line", "2", "--panel", "1:0"}};
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    ConfigWindowFixture f;
    SeedLineSite(f.db, emulator.tcpPort(), probe.serverPort(), 20);
    const int user = f.addOperator(QStringLiteral("Оператор"), {});
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + f.db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    const auto stop = qScopeGuard([&server] {
        server.terminate();
        server.waitForFinished(20000);
    });
    f.start(user);
    f.form->show();
    ASSERT_TRUE(waitUntil([&] { return f.dm->isRunServer(); }, 60000));
    RecordingHost progress;
    TConfigInfoReader watcher(*f.dm, progress);
    ShownMessages shown;
    const QStringList &messages = shown.texts;
    EXPECT_EQ(writeCurrentPanel(f), QStringLiteral("В Entrance"));
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT")),
              QStringList({QStringLiteral("16|10|%1|0").arg(user)}));
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT COMMENTTYPE, POBJECT FROM EVENTS WHERE EVENT = 16")),
              QStringList({QStringLiteral("16|10")}));

    const QString written = QStringLiteral("Entrance.\nКонфигурация успешно записана.");
    ASSERT_TRUE(waitUntil([&] { return messages.contains(written); }, 60000)) << qPrintable(messages.join('|'));
    EXPECT_TRUE(progress.shown.contains(QStringLiteral("status: Идет запись конфигурации в Entrance...")))
        << qPrintable(progress.shown.join('|'));
    EXPECT_EQ(progress.shown.last(), QStringLiteral("info: ") + written);
    EXPECT_EQ(f.form->StatusBar->panelText(5), QString());
}

// The configurator's write of a panel on a slow line, and the Server that
// takes it up killed (SIGKILL) once the operator sees the write go on.
class KilledInAWrite
{
public:
    KilledInAWrite()
    {
        m_probe.listen(QHostAddress::LocalHost, 0);
        SeedLineSite(f.db, m_emulator.tcpPort(), m_probe.serverPort(), 20);
    }
    // The database behind the test environment's Firebird server, as a
    // configurator on another computer reaches it (the embedded engine keeps
    // a killed process's attachment in sight); the reason when there is none.
    QString reachThroughTheServer()
    {
        const QString host = qEnvironmentVariable("GARDIX_TEST_SERVER");
        const QString user = qEnvironmentVariable("GARDIX_TEST_SERVER_USER", QStringLiteral("SYSDBA"));
        const QString password = qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD");
        if (host.isEmpty() || password.isEmpty())
            return QStringLiteral("no Firebird server for tests (scripts/start-firebird-server.sh)");
        m_serverFolder.emplace(qEnvironmentVariable("GARDIX_TEST_SERVER_DIR") + QStringLiteral("/killed-XXXXXX"));
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::WriteOther | QFile::ExeOther;
        QFile::setPermissions(m_serverFolder->path(), everyone);
        f.db.moveInto(m_serverFolder->path());
        QFile::setPermissions(f.db.path(), everyone & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        f.db.reachThrough(host + QLatin1Char(':') + f.db.path(), user, password);
        // The Server takes them as a re-login left them.
        EXPECT_TRUE(StoreDatabaseCredentials(f.db.path(), {user, password}));
        return {};
    }
    ~KilledInAWrite()
    {
        for (QProcess *server : {&m_first, &m_second}) {
            server->terminate();
            server->waitForFinished(20000);
        }
    }
    void killTheServerInTheWrite()
    {
        start(m_first);
        f.start(f.addOperator(QStringLiteral("Оператор"), {}));
        f.form->show();
        ASSERT_TRUE(waitUntil([&] { return f.dm->isRunServer(); }, 60000));
        writeCurrentPanel(f);
        QByteArray log;
        ASSERT_TRUE(waitUntil([&] {
            log += m_first.readAllStandardError();
            return log.contains("Запись конфигурации: Entrance")
                   && f.form->StatusBar->panelText(5) == QStringLiteral("Идет запись конфигурации в Entrance...");
        }, 60000)) << log.constData();
        killOutsideTheEngine(m_first.processId());
        ASSERT_TRUE(m_first.waitForFinished(10000));
        ASSERT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT IN (16, -16)")).toInt(), 0)
            << "the write ended before the kill";
    }
    void startAgain() { start(m_second); }

private:
    std::optional<QTemporaryDir> m_serverFolder; // before f: it outlives the attachments of f

public:
    ConfigWindowFixture f;
    ShownMessages shown;

private:
    void start(QProcess &server)
    {
        server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + f.db.path(), QStringLiteral("-k1")});
        EXPECT_TRUE(server.waitForStarted());
    }

    EmulatorProcess m_emulator{{"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600"}};
    QTcpServer m_probe;
    QProcess m_first, m_second;
};

// The Server killed in the middle of the write the configurator queued: its
// next start writes the panel again and the configurator shows the result,
// its status no longer saying the write goes on.
TEST(ConfigQueue, AWriteCutByTheServersKillEndsWithItsResult)
{
    KilledInAWrite site;
    ASSERT_NO_FATAL_FAILURE(site.killTheServerInTheWrite());
    site.startAgain();
    const QString written = QStringLiteral("Entrance.\nКонфигурация успешно записана.");
    const QStringList &messages = site.shown.texts;
    ASSERT_TRUE(waitUntil([&] { return messages.contains(written); }, 90000)) << qPrintable(messages.join('|'));
    EXPECT_EQ(site.f.form->StatusBar->panelText(5), QString());
}

// Killed and never started again, the Server leaves its row among the
// running programs: its lost database connection tells the configurator
// that no answer will come.
TEST(ConfigQueue, AWriteOfAKilledServerNotStartedAgainIsToldAsNotFinished)
{
    KilledInAWrite site;
    if (const QString why = site.reachThroughTheServer(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(site.killTheServerInTheWrite());
    ASSERT_TRUE(site.f.dm->isRunServer()) << "the killed Server's row stays";
    const QString abandoned = QStringLiteral("Entrance.\nКоманда (запись конфигурации) не завершена: сервер, который её "
                                             "выполнял, остановлен.\nЗапущенный заново сервер повторит запись; иначе "
                                             "дайте команду ещё раз.");
    const QStringList &messages = site.shown.texts;
    ASSERT_TRUE(waitUntil([&] { return messages.contains(abandoned); }, 60000)) << qPrintable(messages.join('|'));
    EXPECT_EQ(site.f.form->StatusBar->panelText(5), QString());
}

} // namespace

// The panel or controller the server reports working on is selected in the
// hardware tree and brought into view; a row being edited is not left.
TEST(ConfigQueue, TheHardwareTreeFollowsTheServer)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
              QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Second', 2)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Entrance', 0, 1)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (20, 2, 'Gate', 0, 1)")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_HARD", "RIGHT_HARD_EDIT"}));
    f.form->resize(900, 200); // too short for the whole tree
    f.form->show();
    THardPage &page = *f.form->PageHard;
    QTreeWidget *tree = page.TreeViewHard;
    const auto shown = [&](const QString &caption) {
        const QTreeWidgetItem *node = tree->currentItem();
        return node && node->text(0) == caption && tree->viewport()->rect().intersects(tree->visualItemRect(node));
    };
    struct Case
    {
        int pObject;
        QString caption;
    };
    for (const Case &c : {Case{20, QStringLiteral("Gate")}, Case{-1, QStringLiteral("Main")},
                          Case{10, QStringLiteral("Entrance")}}) {
        f.form->Queue->ShowWorkingOn(c.pObject);
        QApplication::processEvents();
        EXPECT_TRUE(shown(c.caption)) << c.pObject;
        EXPECT_TRUE(tree->currentItem()->font(0).bold());
    }
    TFTable *panels = f.form->Tables().TablePanels;
    panels->edit();
    f.form->Queue->ShowWorkingOn(20);
    EXPECT_TRUE(shown(QStringLiteral("Entrance"))) << "the edited panel stays";
    EXPECT_EQ(panels->state(), DataSetState::Edit);
    CancelTable(panels);
}
