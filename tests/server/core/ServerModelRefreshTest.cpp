// The site model follows other programs' changes table by table through
// the data module's refresh bus. What Server reads is counted through its
// connection's statistics: the rows read per table.
#include "LineContext.h"
#include "ModelLookups.h"
#include "ServedSiteFixture.h"
#include "TableNumbers.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>

#include <ibase.h>

#include <gtest/gtest.h>

namespace {

using Reads = QHash<QString, qint64>;

// Every reference list and the rows of the controller and of the site.
const QStringList ListTables = {"ALEVELS", "ALDEVS", "TZONES", "TZINTS", "HOLIDS", "GLEVELS", "MAKETS", "AZONES",
                                "USERS", "COMPS", "AZLIMITS", "ENAMES", "AGROUPS", "AGZONES", "GGROUPS", "GGZONES"};
const QStringList SiteRowTables = {"SYSTEMS", "CONTROLS"};
// The tree, its holders and the panels' keys.
const QStringList PanelTables = {"PANELS", "PDEVICES", "AZIDEVS", "AZODEVS", "GZDEVS", "GLDEVS",
                                 "PCDEVS", "PCCDEVS", "OUSERS", "PKEYS", "KEYS", "CKEYS"};

class ServerModelRefreshTest : public ServedSiteTest
{
protected:
    void SetUp() override
    {
        ServedSiteTest::SetUp();
        for (const QString &row : db.rows(QStringLiteral("SELECT RDB$RELATION_ID, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS")))
            names.insert(row.section(QLatin1Char('|'), 0, 0).toInt(), row.section(QLatin1Char('|'), 1));
    }

    // Rows Server's connection has read so far, by table (sequential and by index).
    Reads reads()
    {
        const ISC_UCHAR items[] = {isc_info_read_seq_count, isc_info_read_idx_count, isc_info_end};
        ISC_UCHAR answer[16384] = {};
        ISC_STATUS_ARRAY status{};
        isc_database_info(status, dm.Database.handle(), sizeof items, reinterpret_cast<const ISC_SCHAR *>(items),
                          sizeof answer, reinterpret_cast<ISC_SCHAR *>(answer));
        EXPECT_EQ(status[1], 0);
        Reads counts;
        for (const ISC_UCHAR *p = answer; *p != isc_info_end && p < answer + sizeof answer;) {
            const ISC_UCHAR item = *p++;
            const int length = int(isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(p), 2));
            p += 2;
            if (item == isc_info_read_seq_count || item == isc_info_read_idx_count)
                for (const ISC_UCHAR *entry = p; entry + 6 <= p + length; entry += 6) {
                    const int relation = int(isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(entry), 2));
                    counts[names.value(relation)] += isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(entry + 2), 4);
                }
            p += length;
        }
        return counts;
    }

    // The tables read while another program's change (statements run on its
    // own connection, then its counter moved) reaches the model.
    QSet<QString> readAfterChange(const QStringList &statements, int tableNumber)
    {
        db.run(statements);
        db.run({QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(tableNumber)});
        return readDuring([&] { dm.TimerRefreshTablesTimer(nullptr); });
    }
    // The tables read while the change_table pass and the model's reading run.
    QSet<QString> readDuring(const std::function<void()> &pass)
    {
        const Reads before = reads();
        pass();
        core->ApplyModelChanges();
        QSet<QString> read;
        const Reads after = reads();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value() > before.value(it.key()) && !it.key().startsWith(QLatin1String("RDB$")))
                read.insert(it.key());
        return read;
    }
    static QSet<QString> among(const QSet<QString> &read, const QStringList &tables)
    {
        return read & QSet<QString>(tables.cbegin(), tables.cend());
    }

    QHash<int, QString> names; // relation ids of the database
};

} // namespace

TEST_F(ServerModelRefreshTest, AnUnrelatedTableReadsNothingOfTheModel)
{
    const QSet<QString> read =
        readAfterChange({QStringLiteral("INSERT INTO FIRMS (ID, NAME) VALUES (40, 'Couriers')")}, TableNumber::Firms);
    EXPECT_EQ(read, QSet<QString>{QStringLiteral("REFRESH")}) << "only the counters";
}

TEST_F(ServerModelRefreshTest, APanelChangeReadsOnlyWhatHangsOnThePanels)
{
    // A client holds the panel: the new tree learns its holder again.
    db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 7, -10, 0, 1, 1)")});
    const QSet<QString> read = readAfterChange(
        {QStringLiteral("UPDATE PANELS SET NAME = 'Front entrance' WHERE ID = 10")}, TableNumber::Panels);
    EXPECT_TRUE(read.contains(QStringLiteral("PANELS")));
    EXPECT_TRUE(read.contains(QStringLiteral("PDEVICES")));
    EXPECT_TRUE(read.contains(QStringLiteral("OUSERS")));
    EXPECT_EQ(among(read, ListTables + SiteRowTables), QSet<QString>());
    ASSERT_TRUE(core->Model().Tree.FindPanelByID(10));
    EXPECT_EQ(NameOf(core->Model().Tree.CurPanel->Name), QStringLiteral("Front entrance"));
    EXPECT_EQ(core->Model().Tree.CurPanel->User, 1);
}

// Each list table reads its own lists and leaves the site's rows and tree alone.
TEST_F(ServerModelRefreshTest, AListTableReadsItsListsOnly)
{
    struct Case
    {
        QString statement;
        int tableNumber;
        QString read;         // the table read again
        QStringList mayRead;  // further list tables built from it (read when they hold rows)
    };
    const Case cases[] = {
        {"INSERT INTO HOLIDS (ID, NAME, D) VALUES (5, 'New Year', 739000)", TableNumber::Holidays, "HOLIDS", {}},
        {"UPDATE USERS SET NAME = 'chief' WHERE ID = 1", TableNumber::Users, "USERS", {}},
        {"INSERT INTO ALEVELS (ID, NAME) VALUES (30, 'Night')", TableNumber::AccessLevels, "ALEVELS", {"ALDEVS"}},
        {"UPDATE SYSTEMS SET PAR1 = 200", TableNumber::Systems, "SYSTEMS", {}},
    };
    for (const Case &c : cases) {
        const QSet<QString> all = readAfterChange({c.statement}, c.tableNumber);
        EXPECT_EQ(among(all, PanelTables), QSet<QString>()) << c.statement.toStdString();
        const QSet<QString> read = among(all, ListTables + SiteRowTables);
        EXPECT_TRUE(read.contains(c.read)) << c.statement.toStdString();
        EXPECT_EQ(read - QSet<QString>(c.mayRead.cbegin(), c.mayRead.cend()), QSet<QString>{c.read})
            << c.statement.toStdString();
    }
    EXPECT_EQ(GetListItemName(&core->Model().Lists.Users, 1), QStringLiteral("chief"));
    EXPECT_EQ(GetListItemName(&core->Model().Lists.ALevels, 30), QStringLiteral("Night"));
    EXPECT_EQ(core->Model().System[4], 200) << "SYSTEMS: ID, NAME, LOGO, DLOGO, PAR1";
}

TEST_F(ServerModelRefreshTest, ItsOwnChangeReadsNothingAgain)
{
    const QSet<QString> read = readDuring([&] {
        dm.PutRefreshNumber(TableNumber::Panels, true);
        dm.TimerRefreshTablesTimer(nullptr);
    });
    EXPECT_EQ(among(read, PanelTables + ListTables + SiteRowTables), QSet<QString>());
}

TEST_F(ServerModelRefreshTest, AControllerChangeFollowsTheLineAndTheTree)
{
    const QSet<QString> read = readAfterChange(
        {QStringLiteral("UPDATE CONTROLS SET PAR8 = 5202 WHERE ID = 1")}, TableNumber::Controllers);
    EXPECT_TRUE(read.contains(QStringLiteral("CONTROLS")));
    EXPECT_TRUE(read.contains(QStringLiteral("PANELS")));
    EXPECT_EQ(among(read, ListTables), QSet<QString>());
    EXPECT_EQ(core->Model().ControllerPar(8), 5202);
}

// The whole road: the database's event reaches the data module's bus, whose
// reader brings the change into the model, with no call from outside.
TEST_F(ServerModelRefreshTest, AnotherProgramsChangeArrivesByItsDatabaseEvent)
{
    db.run({QStringLiteral("UPDATE USERS SET NAME = 'chief' WHERE ID = 1"),
            QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(TableNumber::Users)});
    QDeadlineTimer deadline(10000);
    while (GetListItemName(&core->Model().Lists.Users, 1) != QLatin1String("chief") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(GetListItemName(&core->Model().Lists.Users, 1), QStringLiteral("chief"));
}

// Another program's change committed while Server starts, once its model
// is read and before it listens to the bus, reaches the model: its alert
// comes before the refresh timer runs, or between the alerter's two
// registrations (the Server adds its queue's event to the module's).
TEST(ServerStart, AChangeCommittedWhileTheModelIsReadReachesIt)
{
    ProgramStateGuard programState;
    ChangeProgramState({.appIndex = ServerAppIndex});
    PrivateSettings settings;
    TemplateDatabase db;
    SeedSite(db);
    TDM dm;
    dm.Connect(db.params());
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1;
    TServerCore core(dm, line);
    bool changed = false;
    core.SetStatusSink([&](const QString &text) {
        // The empty status ends the model's load.
        if (!text.isEmpty() || std::exchange(changed, true))
            return;
        db.run({QStringLiteral("UPDATE PANELS SET NAME = 'Front entrance' WHERE ID = 10"),
                QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(TableNumber::Panels)});
    });
    core.Start();
    core.SetPaused(true); // no line to search for: the wait runs the bus alone
    ASSERT_TRUE(changed);
    const auto renamed = [&] {
        return core.Model().Tree.FindPanelByID(10)
               && NameOf(core.Model().Tree.CurPanel->Name) == QLatin1String("Front entrance");
    };
    EXPECT_TRUE(waitUntil(renamed, 10000));
    core.Stop();
    dm.Disconnect();
}
