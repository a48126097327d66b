#include "VistorWindowFixture.h"

#include "CommonTime.h"
#include "DataSetTableModel.h"
#include "EventDataText.h"
#include "EventGrid.h"
#include "FTable.h"
#include "LinkTestSupport.h"
#include "MonitorPlans.h"
#include "MonitorServer.h"
#include "ObjectCommands.h"
#include "ObjectStates.h"
#include "PersonCommands.h"
#include "ProgramEntry.h"
#include "StartUp.h"
#include "StatusBarPanels.h"
#include "TDBText.h"
#include "TTT.h"
#include "TDBGridEh.h"
#include "ToolBarOverflow.h"
#include "WaitUntil.h"

#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMap>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

using gardix::link::MonitorServer;
using gardix::link::TEventData;

namespace {

TEventData cardEvent(int n)
{
    TEventData record = TEventData::make();
    record.Priority = 1;
    record.D = 739000; // the journal's day number
    record.T = 8 * 3600 * 1000 + n;
    record.Event = 100;
    record.PObject = 1;
    record.LObject.setText(QStringLiteral("Вход"));
    record.LName1.setText(QStringLiteral("Сотрудник %1").arg(n));
    return record;
}

// A server's monitor port on this machine, registered as a running Server registers it.
struct FakeServer
{
    explicit FakeServer(VistorWindowFixture &f)
    {
        EXPECT_TRUE(server.listen(0, QHostAddress::LocalHost));
        server.setAllowedHosts({QStringLiteral("127.0.0.1")});
        f.registerServer(server.port());
    }
    MonitorServer server;
};

QList<int> shownIds(TClientDataSet &table)
{
    QList<int> ids;
    for (table.first(); !table.eof(); table.next())
        ids << table.fieldValue("ID").toInt();
    return ids;
}

void writeEvIn(VistorWindowFixture &f, const TEventData &record, int id = 0)
{
    const QString text = gardix::link::EventDataText(record);
    f.db.run({QStringLiteral("INSERT INTO EVIN (ID, D, T, EVENT, MISC, COMMENT) VALUES (%1, %2, %3, %4, 0, '%5')")
                  .arg(id > 0 ? QString::number(id) : QStringLiteral("NULL"))
                  .arg(int(record.D)).arg(int(record.T)).arg(int(record.Event)).arg(text)});
}

} // namespace

TEST(VistorFormMain, AnOperatorWithoutTheMonitorsRightIsTurnedAwayAndJournalled)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Кассир"), {QStringLiteral("RIGHT_CARDS")});
    f.start(user);
    EXPECT_FALSE(MayUseProgram(*f.dm));
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT=2 AND COMMENTTYPE=3 AND PUSER=%1")
                              .arg(user)).toInt(), 1);
}

// The server list is read, the socket asks for the newest number, and every
// event recorded after that reaches the list in the server's order.
TEST(VistorFormMain, FiveHundredEventsFromAServerAreAllShownInOrder)
{
    VistorWindowFixture f;
    FakeServer fake(f);
    f.startWatchingAll();
    TFormMain &form = *f.form;
    QList<int> shown;
    QObject::connect(&form, &TFormMain::eventShown, [&](const TEventData &r) { shown << r.ID; });
    form.TimerInitObjectUsersTimer();
    ASSERT_TRUE(waitUntil([&] { return form.Servers.isConnected("127.0.0.1", fake.server.port()); }));
    ASSERT_TRUE(waitUntil([&] { return form.Servers.lastNumber("127.0.0.1", fake.server.port()) != gardix::link::MaxInt; }));
    for (int n = 0; n < 500; ++n)
        fake.server.addEvent(cardEvent(n));
    ASSERT_TRUE(waitWhileGrowing([&] { return shown.size(); }, 500)) << shown.size();
    QList<int> expected;
    for (int n = 0; n < 500; ++n)
        expected << n;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shownIds(form.Events.TableVistor), expected);
    EXPECT_EQ(form.Events.TableVistor.fieldValue("CFIO").toString(), QStringLiteral("Сотрудник 499"));
    EXPECT_EQ(form.StatusBar->panelText(14), QStringLiteral("0"));
    EXPECT_EQ(form.StatusBar->panelText(16), QStringLiteral("500")) << "all counted";
    EXPECT_EQ(form.StatusBar->panelText(8), QStringLiteral("0")) << "passes are no alarms";
}

// A server's events reach the monitor twice, as a Server writes them: over
// its monitor port and as EVIN rows. While the socket feeds, the EVIN rows
// are taken too, so that when the connection is cut the monitor goes on
// from EVIN where the socket stopped: no event is lost, none shown twice,
// however long the socket fed (longer than the queue remembers events).
TEST(VistorFormMain, AServersConnectionCutAfterFiveThousandEventsShowsEachEventOnce)
{
    VistorWindowFixture f;
    FakeServer fake(f);
    f.startWatchingAll();
    TFormMain &form = *f.form;
    QMap<int, int> shown; // moment -> times shown
    QObject::connect(&form, &TFormMain::eventShown, [&](const TEventData &r) { ++shown[r.T]; });
    form.TimerInitObjectUsersTimer();
    ASSERT_TRUE(waitUntil([&] { return form.Servers.lastNumber("127.0.0.1", fake.server.port()) != gardix::link::MaxInt; }));

    constexpr int total = 5000, batch = 250;
    const auto record = [&](int n) {
        fake.server.addEvent(cardEvent(n));
        writeEvIn(f, cardEvent(n));
    };
    for (int n = 0; n < total; ++n) {
        record(n);
        if ((n + 1) % batch == 0) {
            ASSERT_TRUE(waitWhileGrowing([&] { return shown.size(); }, n + 1)) << shown.size();
        }
    }
    form.ReadEvIn(); // the last change_vistor alert
    fake.server.close(); // the server's connection is cut
    ASSERT_TRUE(waitUntil([&] { return !form.Servers.isConnected("127.0.0.1", fake.server.port()); }));
    for (int n = total; n < total + 3; ++n)
        writeEvIn(f, cardEvent(n)); // written while the monitor has no connection
    form.ReadEvIn();
    ASSERT_TRUE(waitWhileGrowing([&] { return shown.size(); }, total + 3)) << shown.size();
    QTest::qWait(100);
    EXPECT_EQ(shown.size(), total + 3);
    const QList<int> times = shown.values();
    EXPECT_EQ(*std::max_element(times.begin(), times.end()), 1) << "an event was shown again";
    EXPECT_EQ(form.VistorEvents.size(), 0);
}

// A server that stops is told on the status bar, so that the operator does
// not take the quiet list for a quiet site; the warning goes once the
// server is back.
TEST(VistorFormMain, AStoppedServerIsToldOnTheStatusBarUntilItIsBack)
{
    VistorWindowFixture f;
    FakeServer fake(f);
    f.startWatchingAll();
    TFormMain &form = *f.form;
    const quint16 port = fake.server.port();
    const QString warning = QStringLiteral("Нет связи с сервером событий");
    form.TimerInitObjectUsersTimer();
    ASSERT_TRUE(waitUntil([&] { return form.Servers.isConnected("127.0.0.1", port); }));
    QTest::qWait(1500);
    EXPECT_EQ(form.StatusBar->panelText(0), QString());
    fake.server.close();
    EXPECT_TRUE(waitUntil([&] { return form.StatusBar->panelText(0) == warning; }, 5000));
    ASSERT_TRUE(fake.server.listen(port));
    EXPECT_TRUE(waitUntil([&] { return form.StatusBar->panelText(0).isEmpty(); }, 5000));
    form.ActionPause->trigger();
    fake.server.close();
    QTest::qWait(2500);
    EXPECT_EQ(form.StatusBar->panelText(0), QString()) << "nothing is asked of the servers while monitoring is off";
}

// A connection on which a request gets no answer in time is taken for down
// and opened again; meanwhile EVIN is read.
TEST(VistorFormMain, AConnectionThatNeverAnswersCountsAsDown)
{
    VistorWindowFixture f;
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    int accepted = 0;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            held.emplace_back(socket);
            ++accepted;
        }
    });
    f.registerServer(silent.serverPort());
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.TimerInitObjectUsersTimer();
    ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
    ASSERT_TRUE(waitUntil([&] { return accepted == 2; }, 4000)) << "the silent connection was kept";
    writeEvIn(f, cardEvent(4));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 1; }));
}

// Rows committed out of id order are each shown once, and an event that
// also came over the socket is not shown again.
TEST(VistorFormMain, EvInRowsCommittedOutOfOrderAreShownOnce)
{
    VistorWindowFixture f;
    FakeServer fake(f);
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.TimerInitObjectUsersTimer();
    ASSERT_TRUE(waitUntil([&] { return form.Servers.lastNumber("127.0.0.1", fake.server.port()) != gardix::link::MaxInt; }));

    fake.server.addEvent(cardEvent(1));
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 1; }));
    fake.server.close(); // the server goes away
    ASSERT_TRUE(waitUntil([&] { return !form.Servers.isConnected("127.0.0.1", fake.server.port()); }));

    const int next = f.db.scalar(QStringLiteral("SELECT GEN_ID(EVINID_GENERATOR, 3) FROM RDB$DATABASE")).toInt();
    writeEvIn(f, cardEvent(1), next - 2); // the socket's event: not shown twice
    writeEvIn(f, cardEvent(3), next);     // committed before the row below it
    form.ReadEvIn();
    writeEvIn(f, cardEvent(2), next - 1);
    form.ReadEvIn();
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 3; }));
    QTest::qWait(50);
    auto &table = form.Events.TableVistor;
    EXPECT_EQ(table.recordCount(), 3);
    QStringList names;
    for (table.first(); !table.eof(); table.next())
        names << table.fieldValue("LName1").toString();
    EXPECT_EQ(names, (QStringList{"Сотрудник 1", "Сотрудник 2", "Сотрудник 3"}));
}

// A malformed EVIN row is skipped without holding up the rows after it.
TEST(VistorFormMain, AMalformedEvInRowIsSkipped)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    f.db.run({QStringLiteral("INSERT INTO EVIN (D, T, EVENT, MISC, COMMENT) VALUES (46000, 1, 100, 0, '1,1,B3B0')")});
    writeEvIn(f, cardEvent(5));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 1; }));
    EXPECT_EQ(form.Events.TableVistor.fieldValue("LName1").toString(), QStringLiteral("Сотрудник 5"));
}

// The monitor names its operator and computer on the objects it watches.
// The row is stored once however often the server list is read (each row
// written would make it read the list again); the journal removes it when
// the same operator starts or ends another program on this computer, and
// the monitor writes it again.
TEST(VistorFormMain, TheAnnouncementRowSurvivesAnotherProgramsStartAndEnd)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE=0 AND POBJECT=0 AND PUSER=%1 "
                                        "AND PCOMPUTER=%2").arg(CurrentUserID).arg(f.dm->ComputerID());
    form.TimerInitObjectUsersTimer();
    form.TimerInitObjectUsersTimer();
    form.TimerInitObjectUsersTimer();
    EXPECT_EQ(f.db.scalar(rows).toInt(), 1);
    const QString objects = f.db.scalar(QStringLiteral("SELECT CAST(OBJECTS AS VARCHAR(4000)) FROM OUSERS WHERE OBJECTTYPE=0")).toString();
    EXPECT_TRUE(objects.contains(QStringLiteral("00000000"))) << objects.toStdString(); // panels: kind 0

    f.dm->TimerRefreshTables.start(); // database events handled, as in the program
    for (const int event : {3, 4}) { // another program of the operator starts, then ends
        TJournalEvent row;
        row.event = event;
        f.dm->AddEvent(row);
        ASSERT_TRUE(waitUntil([&] { return f.db.scalar(rows).toInt() == 1; }, 5000)) << "after event " << event;
    }
    form.TimerInitObjectUsersTimer();
    EXPECT_EQ(f.db.scalar(rows).toInt(), 1);
}

// A row this monitor journals itself (a reaction's step run here, category
// 4, a message) joins the list and is counted as every shown event is.
TEST(VistorFormMain, ARowJournaledHereIsCountedWithTheShownEvents)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    const int before = form.Events.TableVistor.recordCount();
    TJournalEvent step;
    step.event = 135;
    step.commentType = 132;
    step.pObject = 1;
    f.dm->AddEvent(step);
    ASSERT_EQ(form.Events.TableVistor.recordCount(), before + 1);
    EXPECT_EQ(form.StatusBar->panelText(16), QStringLiteral("1"));
    EXPECT_EQ(form.StatusBar->panelText(12), QStringLiteral("1")) << "a message";
}

// Monitoring off drops the queue and ignores the feeds; on again it starts
// from the newest EVIN row, so nothing missed meanwhile is replayed.
TEST(VistorFormMain, MonitoringOffAndOnStartsAfterTheNewestRow)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.ActionPauseExecute();
    EXPECT_FALSE(form.isMonitoring());
    writeEvIn(f, cardEvent(7));
    form.ReadEvIn();
    form.ActionPauseExecute();
    EXPECT_TRUE(form.isMonitoring());
    form.ReadEvIn();
    writeEvIn(f, cardEvent(8));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 1; }));
    EXPECT_EQ(form.Events.TableVistor.fieldValue("LName1").toString(), QStringLiteral("Сотрудник 8"));
}

// The service's answer to a failed anti-passback reset reaches only the
// operator who asked; it names the panel, or the controller of a negative id.
TEST(VistorFormMain, AFailedAntiPassbackResetIsShownToItsOperatorOnly)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    const int panel = f.db.scalar(QStringLiteral("SELECT MIN(ID) FROM PANELS WHERE ID>0")).toInt();
    const QString panelName = f.db.scalar(QStringLiteral("SELECT NAME FROM PANELS WHERE ID=%1").arg(panel)).toString();
    const int controller = f.db.scalar(QStringLiteral("SELECT MIN(ID) FROM CONTROLS WHERE ID>0")).toInt();
    const QString controllerName =
        f.db.scalar(QStringLiteral("SELECT NAME FROM CONTROLS WHERE ID=%1").arg(controller)).toString();
    const QString insert = QStringLiteral("INSERT INTO EVINFO (PRIORITY, EVENT, POBJECT, INFO, MISC) VALUES (0, -22, %1, %2, 0)");
    f.db.run({insert.arg(panel).arg(CurrentUserID + 100), insert.arg(panel).arg(CurrentUserID),
              insert.arg(-controller).arg(CurrentUserID)});
    form.ReadEvInfo();
    form.ReadEvInfo();
    const QString failed = QStringLiteral("Ошибка при сбросе статуса КПВ!");
    EXPECT_EQ(f.messages, (QStringList{panelName + ".\n" + failed, controllerName + ".\n" + failed}));
}

// Door and output commands the service gave up (their panel does not
// answer) are told to the operator who gave them, the doors of one read
// together; other operators' rows and other answers are not his.
TEST(VistorFormMain, ACommandGivenUpIsToldToItsOperatorWithItsDoors)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    const QStringList devices = f.db.rows(QStringLiteral("SELECT FIRST 2 ID, NAME FROM PDEVICES WHERE ID>0 ORDER BY ID"));
    ASSERT_EQ(devices.size(), 2);
    const QString first = devices[0].section('|', 0, 0), second = devices[1].section('|', 0, 0);
    const QString insert = QStringLiteral("INSERT INTO EVINFO (PRIORITY, EVENT, POBJECT, INFO, MISC) VALUES (0, %1, %2, %3, 0)");
    f.db.run({insert.arg(-131).arg(first).arg(CurrentUserID), insert.arg(-133).arg(second).arg(CurrentUserID + 100),
              insert.arg(131).arg(second).arg(CurrentUserID), insert.arg(-139).arg(second).arg(CurrentUserID),
              insert.arg(-131).arg(first).arg(CurrentUserID)});
    form.ReadEvInfo();
    form.ReadEvInfo();
    EXPECT_EQ(f.messages, (QStringList{devices[0].section('|', 1) + ", " + devices[1].section('|', 1)
                                       + ".\nПанель не отвечает, команда не выполнена"}));
}


namespace {

// A moment as the wire records carry it: days since 1899-12-30.
double wireDays(const QDateTime &moment)
{
    return QDate(1899, 12, 30).daysTo(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// A card event of the demo site's owner of number n, with the owner's
// photograph and extra-field stamps as the server sends them.
TEventData ownerEvent(VistorWindowFixture &f, int n)
{
    TEventData record = cardEvent(n);
    const QString where = QStringLiteral(" FROM CARDS WHERE N=%1").arg(n);
    record.PCard = f.db.scalar(QStringLiteral("SELECT ID") + where).toInt();
    record.DPhoto = wireDays(f.db.scalar(QStringLiteral("SELECT DPHOTO") + where).toDateTime());
    record.DFields = wireDays(f.db.scalar(QStringLiteral("SELECT DFIELDS") + where).toDateTime());
    return record;
}

// How many colours the cell shows: a photograph has many, an empty cell one or two.
int coloursIn(const QImage &shot, const QRect &cell)
{
    QSet<QRgb> colours;
    for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
            colours.insert(shot.pixel(x, y));
    return int(colours.size());
}

// The window shown at the size given, with the events read from EVIN into the list.
void showWithEvents(VistorWindowFixture &f, const QSize &size, const QList<TEventData> &events)
{
    TFormMain &form = *f.form;
    form.resize(size);
    form.show();
    for (const TEventData &record : events)
        writeEvIn(f, record);
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == events.size(); }));
}

// Card events of the demo's owners 1 to count.
QList<TEventData> cardEvents(int count)
{
    QList<TEventData> events;
    for (int n = 1; n <= count; ++n)
        events << cardEvent(n);
    return events;
}

} // namespace

// The live list shows in the shared journal grid: the newest event is the
// current row, the owner's photograph fills the photo cell, the owner's
// extra fields are columns of their own, and a change of the extra fields
// keeps the rows shown.
TEST(VistorFormMain, TheJournalGridShowsTheLiveListWithPhotosAndExtraFields)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    showWithEvents(f, {900, 700}, {cardEvent(1), ownerEvent(f, 102)});
    TDBGridEh &grid = *form.DBGridEvents;
    QApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1) << "the newest event is current";
    ASSERT_TRUE(grid.columnByField(QStringLiteral("Photo"))->isVisible());

    TClientDataSet &table = form.Events.TableVistor;
    EXPECT_EQ(table.fieldValue("00000002").toString(), "52");
    EXPECT_EQ(table.fieldValue("CFields").toString(), "Размер одежды: 52");
    TColumnEh *size = grid.columnByField(QStringLiteral("00000002"));
    ASSERT_TRUE(size) << "a column per extra field";
    EXPECT_FALSE(size->isVisible()) << "shown only when the operator asks";

    const int photoSection = grid.horizontalHeader()->logicalIndex(grid.columnByField(QStringLiteral("Photo"))->index());
    const QImage shot = grid.viewport()->grab().toImage();
    EXPECT_GT(coloursIn(shot, grid.visualRect(grid.model()->index(1, photoSection))), 20) << "the owner's photograph";
    EXPECT_LT(coloursIn(shot, grid.visualRect(grid.model()->index(0, photoSection))), 4) << "no owner, no photograph";

    f.db.run({QStringLiteral("INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (3, 3, 'Табельный код', 0)")});
    form.findChild<TFTable *>(QStringLiteral("TableFields"))->refresh(); // its handler rebuilds the columns
    ASSERT_TRUE(grid.columnByField(QStringLiteral("00000003")));
    EXPECT_EQ(table.recordCount(), 2) << "the rows stay";
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(table.fieldValue("LName1").toString(), "Сотрудник 102") << "and so does the current one";
    EXPECT_EQ(table.fieldValue("00000002").toString(), "52");
}

namespace {

QString journalRow(int day, int t, int event, const QString &object, const QString &more = QString())
{
    return QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT%1) VALUES (%2, %3, 3, %4, %5%6)")
        .arg(more.isEmpty() ? QString() : QStringLiteral(", PKEY, PCARD"))
        .arg(day).arg(t).arg(event).arg(object).arg(more.isEmpty() ? QString() : QStringLiteral(", ") + more);
}

} // namespace

// At start the list holds the events of the site's objects journaled in the
// last seven days, oldest first, the newest current; they have no server
// number, and their key numbers read as the servers send them.
TEST(VistorFormMain, TheListStartsWithTheRecentJournalOfTheSitesObjects)
{
    VistorWindowFixture f;
    const int today = GetDayNumber(QDate::currentDate());
    const QStringList key = f.db.rows(QStringLiteral("SELECT FIRST 1 K.ID, K.K, CK.PCARD FROM CKEYS CK JOIN KEYS K ON K.ID = CK.PKEY "
                                                   "ORDER BY K.ID")).value(0).split('|');
    ASSERT_EQ(key.size(), 3);
    f.db.run({journalRow(today, 9000, 100, QStringLiteral("1"), key[0] + QStringLiteral(", ") + key[2]),
              journalRow(today - 7, 5000, 117, QStringLiteral("1")),
              journalRow(today - 8, 5000, 100, QStringLiteral("1")),      // too old
              journalRow(today, 2000, 3, QStringLiteral("NULL")),         // the program's start: no object
              journalRow(today, 3000, 100, QStringLiteral("NULL"))});
    f.startWatchingAll();
    TClientDataSet &table = f.form->Events.TableVistor;
    ASSERT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.fieldValue("Event").toInt(), 100) << "the newest is current";
    EXPECT_EQ(table.fieldValue("ID").toInt(), TEventList::JournalRowID);
    EXPECT_EQ(table.fieldValue("LKey").toInt(), int(key[1].toUInt() ^ 0x80000000u));
    EXPECT_EQ(table.fieldValue("PCard").toInt(), key[2].toInt());
    EXPECT_FALSE(table.fieldValue("CFIO").toString().isEmpty());
    table.first();
    EXPECT_EQ(table.fieldValue("Event").toInt(), 117);
}

// The rows the operator's commands write reach no server feed: they join
// the list as the journal's rows of an object do at start, current and in
// their place. A row without an object (the anti-passback reset of
// everyone) stays out, as it does at start; so do the rows written while
// monitoring is off.
TEST(VistorFormMain, TheOperatorsCommandsToObjectsJoinTheList)
{
    VistorWindowFixture f;
    const QStringList zone = f.db.rows(QStringLiteral("SELECT FIRST 1 ID, NAME FROM AZONES ORDER BY ID"))
                                 .value(0).split('|');
    const QStringList device = f.db.rows(QStringLiteral("SELECT FIRST 1 ID, NAME FROM PDEVICES ORDER BY ID")).value(0).split('|');
    const int card = f.db.scalar(QStringLiteral("SELECT FIRST 1 ID FROM CARDS ORDER BY ID")).toInt();
    ASSERT_EQ(zone.size(), 2);
    ASSERT_EQ(device.size(), 2);
    f.startWatchingAll();
    TClientDataSet &table = f.form->Events.TableVistor;
    const int before = table.recordCount();

    struct Step
    {
        const char *name;
        std::function<void()> give;
        int event;       // the row that joins, or 0 for none
        int commentType;
        QString object;
    };
    const Step steps[] = {
        {"open an access zone", [&] { f.form->Commands->OutEvent(128, 140, zone[0].toInt()); }, 128, 140, zone[1]},
        {"let a person through",
         [&] {
             TLetThrough pass;
             pass.device = device[0].toInt();
             pass.deviceName = device[1];
             pass.card = card;
             pass.reason = QStringLiteral("Забыл карту");
             LetHimGo(*f.dm, pass);
         },
         30, 48, device[1]},
        {"reset everyone's anti-passback", [&] { f.form->Commands->OutEvent(126, 122, QVariant(), 22); }, 0, 0, {}},
    };
    int rows = before;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.give();
        if (step.event == 0) {
            EXPECT_EQ(table.recordCount(), rows);
            continue;
        }
        ASSERT_EQ(table.recordCount(), ++rows);
        EXPECT_EQ(table.fieldValue("Event").toInt(), step.event) << "the command's row is current";
        EXPECT_EQ(table.fieldValue("CommentType").toInt(), step.commentType);
        EXPECT_EQ(table.fieldValue("LObject").toString(), step.object);
        EXPECT_EQ(table.fieldValue("LUser").toString(), "Оператор");
        EXPECT_EQ(table.fieldValue("ID").toInt(), TEventList::JournalRowID);
    }
    table.last();
    EXPECT_EQ(table.fieldValue("Event").toInt(), 30) << "the newest row is the last";

    f.form->ActionPause->trigger(); // monitoring off
    f.form->Commands->OutEvent(128, 141, zone[0].toInt());
    EXPECT_EQ(table.recordCount(), rows);
}

TEST(VistorFormMain, TheRecentJournalKeepsTheNewestThousandEvents)
{
    VistorWindowFixture f;
    const int today = GetDayNumber(QDate::currentDate());
    f.db.run({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1005) DO BEGIN "
                             "INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT) VALUES (%1, :I * 10, 3, 100, 1); "
                             "I = I + 1; END END").arg(today)});
    f.startWatchingAll();
    TClientDataSet &table = f.form->Events.TableVistor;
    EXPECT_EQ(table.recordCount(), TEventList::Capacity);
    table.first();
    EXPECT_EQ(table.fieldValue("T").toInt(), 50) << "the five oldest are left out";
}

// Refresh with the journal grid focused empties the list after a yes; with
// another control focused the question is not asked and the list stays.
TEST(VistorFormMain, RefreshWithTheGridFocusedEmptiesTheListAfterTheOperatorsYes)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto *other = new QLineEdit(form.centralWidget());
    other->show();
    writeEvIn(f, cardEvent(1));
    writeEvIn(f, cardEvent(2));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 2; }));
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return answer;
    });
    const struct
    {
        const char *what;
        QWidget *focused;
        QMessageBox::StandardButton answer;
        bool handled;
        int rowsAfter;
    } cases[] = {
        {"another control", other, QMessageBox::Yes, false, 2},
        {"the grid, no", form.DBGridEvents, QMessageBox::No, true, 2},
        {"the grid, yes", form.DBGridEvents, QMessageBox::Yes, true, 0},
    };
    for (const auto &c : cases) {
        asked.clear();
        answer = c.answer;
        c.focused->setFocus();
        ASSERT_EQ(form.focusWidget(), c.focused) << c.what;
        EXPECT_EQ(form.RefreshQuestion(form.TT->ActionRefresh), c.handled) << c.what;
        EXPECT_EQ(asked, c.handled ? QStringList{"Очистить список событий ?"} : QStringList()) << c.what;
        EXPECT_EQ(form.Events.TableVistor.recordCount(), c.rowsAfter) << c.what;
    }
    for (const char *label : {"DBTextDateTime", "DBTextEvent"})
        EXPECT_EQ(form.findChild<QLabel *>(QLatin1String(label))->text(), QString()) << "an empty list tells of no event";
    // The table tools' own refresh (F5) reaches the window.
    writeEvIn(f, cardEvent(4));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 1; }));
    asked.clear();
    form.DBGridEvents->setFocus();
    form.TT->ActionRefresh->trigger();
    EXPECT_EQ(asked, QStringList{"Очистить список событий ?"});
    EXPECT_EQ(form.Events.TableVistor.recordCount(), 0);
}

// "Дополнительные поля" shows the current event's extra fields above the
// grid, one line each; without extra fields at the site it stays hidden.
TEST(VistorFormMain, TheExtraFieldsTextFollowsTheCurrentEvent)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.show();
    EXPECT_TRUE(form.DBTextFields->isHidden()) << "off at first";
    form.ActionShowFields->trigger();
    EXPECT_TRUE(form.DBTextFields->isVisible());
    writeEvIn(f, ownerEvent(f, 101));
    writeEvIn(f, cardEvent(3));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 2; }));
    TClientDataSet &table = form.Events.TableVistor;
    EXPECT_EQ(table.fieldValue("LName1").toString(), QStringLiteral("Сотрудник 101")) << "the later event is current";
    // The passport field heads a grouped column ("Документы|Паспорт"): the text names it alone.
    EXPECT_EQ(form.DBTextFields->text(), QStringLiteral("Паспорт: AB 123456\nРазмер одежды: 50"));
    table.first();
    EXPECT_EQ(form.DBTextFields->text(), QString()) << "no owner, no extra fields";

    f.db.run({QStringLiteral("DELETE FROM VFIELDS"), QStringLiteral("DELETE FROM FIELDS")});
    form.findChild<TFTable *>(QStringLiteral("TableFields"))->refresh();
    EXPECT_FALSE(form.DBTextFields->isEnabled());
    EXPECT_TRUE(form.DBTextFields->isHidden());
    EXPECT_TRUE(form.ActionShowFields->isChecked()) << "the operator's choice stays";
}

// Coloured rows other than the current one are drawn on a lightened colour
// in the grid's font colour; the current row is bold.
TEST(VistorFormMain, OtherColouredRowsAreLightened)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    EventTables.colors[100] = QColor(200, 0, 0);
    writeEvIn(f, cardEvent(1));
    writeEvIn(f, cardEvent(2));
    form.ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form.Events.TableVistor.recordCount() == 2; }));
    TDBGridEh &grid = *form.DBGridEvents;
    TClientDataSet &table = form.Events.TableVistor;
    const auto paramsOf = [&](int row, bool selected) {
        TCellParams params;
        params.column = grid.columnByField(QStringLiteral("CEvent"));
        params.dataSet = &table;
        params.record = &table.recordAt(row);
        params.selected = selected;
        params.font = grid.font();
        params.fontColor = QColor(Qt::darkBlue);
        params.background = grid.color();
        EventGridCellParams(grid, params);
        return params;
    };
    const TCellParams other = paramsOf(0, false), current = paramsOf(1, true);
    EXPECT_EQ(other.background, QColor(227, 127, 127));
    EXPECT_EQ(other.background, LightenedRowColor(QColor(200, 0, 0)));
    EXPECT_EQ(other.fontColor, grid.fontColor());
    EXPECT_FALSE(other.font.bold());
    EXPECT_NE(current.background, QColor(227, 127, 127));
    EXPECT_TRUE(current.font.bold());
    EventTables.colors[100] = QColor();
}

// More events than the grid has room for: the newest, current, is in view.
TEST(VistorFormMain, TheNewestEventIsInView)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    showWithEvents(f, {900, 1000}, cardEvents(12));
    TDBGridEh &grid = *form.DBGridEvents;
    ASSERT_GT(grid.viewport()->height(), 2 * grid.rowHeight(0)) << "room for some rows";
    const auto inView = [&grid](int row) {
        const int y = grid.rowViewportPosition(row);
        return y >= 0 && y + grid.rowHeight(row) <= grid.viewport()->height();
    };
    EXPECT_EQ(grid.currentIndex().row(), 11);
    EXPECT_TRUE(waitUntil([&] { return inView(11); })) << grid.rowViewportPosition(11);
    EXPECT_FALSE(inView(0)) << "the oldest scrolled away";
}

// At 1600x1000 on the demo site (its plans shown) the journal shows a
// screenful of rows, and the texts of its shown columns whole, the current
// row's bold ones too.
TEST(VistorFormMain, TheJournalShowsItsRowsAndWholeTextsAt1600x1000)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    showWithEvents(f, {1600, 1000}, cardEvents(12));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    TDBGridEh &grid = *form.DBGridEvents;
    ASSERT_TRUE(form.Plans->isVisible());
    EXPECT_GE(grid.viewport()->height() / grid.rowHeight(0), 6) << "rows in view";
    const int row = grid.currentIndex().row();
    ASSERT_GE(row, 0);
    QFont bold = grid.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char *field : {"CDate", "CTime", "CEvent"}) {
        int section = 0;
        while (section < grid.model()->columnCount()
               && grid.dataModel()->fieldOf(section)->fieldName() != QLatin1String(field))
            ++section;
        const QString text = grid.model()->index(row, section).data().toString();
        ASSERT_FALSE(text.isEmpty()) << field;
        EXPECT_GT(grid.columnWidth(section), metrics.horizontalAdvance(text)) << text.toStdString() << " is cut";
    }
    SaveToolBarShot(form, QStringLiteral("vistor-journal-1600x1000"));
}

// The operator's switches: the menus hold them, each shows or hides its
// part of the window or turns the plans' animation and the sounds on and
// off, and the next run starts with them as they were left, with the zoom.
TEST(VistorFormMain, TheOperatorsSwitchesActAndAreKeptForTheNextRun)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    f.start(user);
    TFormMain *form = f.form.get();
    form->show();
    QStringList menus;
    for (QAction *menu : form->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&Монитор", "&Действия", "&Помощь"}));
    EXPECT_TRUE(form->MenuHelp->actions().contains(form->ActionAbout));
    EXPECT_TRUE(form->MenuActions->actions().contains(form->ActionSoundEvent));
    EXPECT_TRUE(form->MenuMonitor->actions().contains(form->ActionShowPlan));

    const struct
    {
        QAction *action;
        QWidget *part;
    } views[] = {
        {form->ActionShowPlan, form->Plans},
        {form->ActionShowEvent, form->findChild<QWidget *>(QStringLiteral("PanelEvent"))},
        {form->ActionShowEvents, form->DBGridEvents},
        {form->ActionShowMenu, form->menuBar()},
        {form->ActionShowStatus, form->StatusBar},
    };
    for (const auto &v : views) {
        ASSERT_TRUE(v.part->isVisible()) << v.action->text().toStdString();
        v.action->trigger();
        EXPECT_FALSE(v.part->isVisible()) << v.action->text().toStdString();
        v.action->trigger();
        EXPECT_TRUE(v.part->isVisible()) << v.action->text().toStdString();
    }
    form->ActionShowVistor->trigger();
    EXPECT_FALSE(form->DBGridEvents->isVisible()) << "the monitoring panel holds the list";
    form->ActionShowVistor->trigger();

    // The switches as members: the window is made anew for the next run.
    const struct
    {
        QAction *TFormMain::*action;
        bool TObjectStates::TOptions::*option;
    } options[] = {
        {&TFormMain::ActionAnim, &TObjectStates::TOptions::anim},
        {&TFormMain::ActionAnimAlarm, &TObjectStates::TOptions::animAlarm},
        {&TFormMain::ActionAnimInfo, &TObjectStates::TOptions::animInfo},
        {&TFormMain::ActionSoundEvent, &TObjectStates::TOptions::soundEvent},
        {&TFormMain::ActionSoundObject, &TObjectStates::TOptions::soundObject},
        {&TFormMain::ActionSoundCard, &TObjectStates::TOptions::soundCard},
    };
    for (const auto &o : options) {
        QAction *action = form->*o.action;
        EXPECT_TRUE(form->States->Options.*o.option) << action->text().toStdString();
        action->trigger();
        EXPECT_FALSE(form->States->Options.*o.option) << action->text().toStdString();
    }

    form->ActionShowStatus->trigger();
    form->Plans->ComboBoxScale->setCurrentText(QStringLiteral("150"));
    form->Plans->ComboBoxScaleClick();
    bool canClose = false;
    form->FormCloseQuery(qApp, canClose);
    ASSERT_TRUE(canClose);
    SetMainForm(nullptr);
    f.form.reset();
    Terminating = false;

    f.start(user);
    form = f.form.get();
    form->show();
    for (const auto &o : options) {
        QAction *action = form->*o.action;
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
        EXPECT_FALSE(form->States->Options.*o.option) << action->text().toStdString();
    }
    EXPECT_FALSE(form->ActionShowStatus->isChecked());
    EXPECT_FALSE(form->StatusBar->isVisible());
    EXPECT_TRUE(form->ActionShowEvents->isChecked());
    EXPECT_EQ(form->Plans->Zoom(), 150);
}

// "Текущее событие в окне" and "Журнал событий в окне" put the current
// event and the journal each into a window of its own, which follows the
// part's show switch and not the monitoring panel's; closing the window
// puts the part back. The next run opens the window again where it was.
TEST(VistorFormMain, TheCurrentEventAndTheJournalMayEachHaveAWindowOfTheirOwn)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    f.start(user);
    TFormMain *form = f.form.get();
    form->show();
    QWidget *panelEvent = form->findChild<QWidget *>(QStringLiteral("PanelEvent"));
    EXPECT_TRUE(form->MenuMonitor->actions().contains(form->ActionEvent));
    EXPECT_TRUE(form->MenuMonitor->actions().contains(form->ActionEvents));
    EXPECT_FALSE(form->ActionEvent->isChecked());
    EXPECT_FALSE(form->ActionEvents->isChecked());

    form->ActionEvents->trigger();
    QWidget *journal = form->DBGridEvents->window();
    ASSERT_NE(journal, form);
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Журнал событий"));
    EXPECT_TRUE(journal->isVisible());
    EXPECT_TRUE(form->DBGridEvents->isVisible());
    form->ActionShowVistor->trigger();
    EXPECT_FALSE(panelEvent->isVisible()) << "the current event stays in the monitoring panel";
    EXPECT_TRUE(journal->isVisible()) << "the journal's window is its own";
    form->ActionShowVistor->trigger();
    form->ActionShowEvents->trigger();
    EXPECT_FALSE(journal->isVisible());
    form->ActionShowEvents->trigger();
    EXPECT_TRUE(journal->isVisible());
    // F5 on the journal in its own window asks, as in the main window, to empty the list.
    writeEvIn(f, cardEvent(1));
    form->ReadEvIn();
    ASSERT_TRUE(waitUntil([&] { return form->Events.TableVistor.recordCount() == 1; }));
    journal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(journal));
    form->DBGridEvents->setFocus();
    QStringList asked;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return QMessageBox::No;
    });
    QTest::keyClick(form->DBGridEvents, Qt::Key_F5);
    EXPECT_EQ(asked, QStringList{"Очистить список событий ?"});
    journal->close();
    EXPECT_FALSE(form->ActionEvents->isChecked());
    EXPECT_EQ(form->DBGridEvents->window(), form);
    EXPECT_TRUE(form->DBGridEvents->isVisible());
    EXPECT_EQ(form->centralWidget()->layout()->indexOf(form->DBGridEvents),
              form->centralWidget()->layout()->count() - 1) << "back at the foot of the panel";

    form->ActionEvent->trigger();
    QWidget *current = panelEvent->window();
    ASSERT_NE(current, form);
    EXPECT_EQ(current->windowTitle(), QStringLiteral("Текущее событие"));
    const QRect placed(120, 90, 420, 170);
    current->setGeometry(placed);
    bool canClose = false;
    form->FormCloseQuery(qApp, canClose);
    ASSERT_TRUE(canClose);
    EXPECT_EQ(panelEvent->window(), form) << "at close the part comes home and its window goes";
    SetMainForm(nullptr);
    f.form.reset();
    Terminating = false;

    f.start(user);
    form = f.form.get();
    panelEvent = form->findChild<QWidget *>(QStringLiteral("PanelEvent"));
    EXPECT_TRUE(form->ActionEvent->isChecked());
    EXPECT_FALSE(form->ActionEvents->isChecked());
    current = panelEvent->window();
    ASSERT_NE(current, form);
    EXPECT_FALSE(current->isVisible()) << "not before the main window";
    form->show();
    EXPECT_TRUE(current->isVisible());
    EXPECT_EQ(current->geometry(), placed);
}

// At 1600 px the window shows all the buttons of its tool bars.
TEST(VistorFormMain, EveryToolBarButtonShowsAt1600Pixels)
{
    VistorWindowFixture f;
    f.startWatchingAll();
    EXPECT_EQ(ToolBarOverflowAt1600(*f.form, QStringLiteral("vistor-toolbars")), "");
}
