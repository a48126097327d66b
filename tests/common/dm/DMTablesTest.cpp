// The data module's table datasets open against the real schema, with their
// masters, registrations and query plans.
#include "DMTablesFixture.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "PlanTexts.h"
#include "StatementText.h"
#include "TableState.h"

#include <QRegularExpression>

#include <chrono>
#include <thread>
#include <utility>

namespace {

class DMTables : public DMTablesFixture
{
protected:
    // Prepares the statement; returns the engine's plan for it.
    QString prepare(const QString &sql)
    {
        if (!dm.Transaction->inTransaction())
            dm.Transaction->start();
        FBStatement statement(&dm.Database, dm.Transaction);
        statement.setSQL(sql);
        return statement.plan();
    }
};

TEST_F(DMTables, EveryDataSetOpensAndReadsBothWays)
{
    for (TFCustomDataSet *dataSet : tables->allDataSets()) {
        SCOPED_TRACE(dataSet->objectName().toStdString());
        ASSERT_NO_THROW(dataSet->open());
        EXPECT_NO_THROW(dataSet->last());
        EXPECT_NO_THROW(dataSet->first());
    }
}

TEST_F(DMTables, DetailsAreRegisteredUnderTheirMasterAndFollowIt)
{
    EXPECT_TRUE(TableState().TableList.contains(tables->TableFirms));
    EXPECT_TRUE(TableState().DetailTables.value(6).contains(tables->TableDeparts));
    EXPECT_TRUE(TableState().DetailTables.value(19).contains(tables->TablePanelConnectDevicesWeight));
    EXPECT_EQ(dm.TableByTag(-99), tables->TableRepls);

    db.run({"INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Alpha')", "INSERT INTO FIRMS (ID, NAME) VALUES (6, 'Beta')",
            "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (1, 5, 'Sales')",
            "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (2, 6, 'Stock')"});
    tables->TableFirms->open();
    tables->TableDeparts->open();
    ASSERT_TRUE(tables->TableFirms->locate("ID", 6));
    EXPECT_EQ(tables->TableDeparts->fieldValue("NAME").toString(), "Stock");
    tables->TableDeparts->next();
    EXPECT_TRUE(tables->TableDeparts->eof()) << "only the current firm's departments";
}

// A window closes the tables while its pages stand; a detail must not read
// itself again (and run its page's handlers) for a master that is closing.
TEST_F(DMTables, CloseAllClosesEveryDataSetWithoutMovingTheDetails)
{
    // A firm without departments: a detail that reads itself again finds
    // nothing and goes to its first row.
    db.run({"INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Alpha')"});
    tables->TableFirms->open();
    tables->TableDeparts->open();
    int detailMoves = 0;
    tables->TableDeparts->afterScroll = [&detailMoves](DataSet &) { ++detailMoves; };

    tables->CloseAll();

    EXPECT_EQ(detailMoves, 0);
    for (TFCustomDataSet *dataSet : tables->allDataSets())
        EXPECT_FALSE(dataSet->isActive()) << dataSet->objectName().toStdString();
}

TEST_F(DMTables, LinkDataSetsShowTheirKindOnly)
{
    db.run({"INSERT INTO CONTROLS (ID, NAME) VALUES (1, 'C')", "INSERT INTO PANELS (ID, PCONTROLLER, NAME) VALUES (1, 1, 'P')",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (1, 1, 'D1')",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (2, 1, 'D2')",
            "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE) VALUES (1, 2, 1)",
            "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE) VALUES (1, 2, 3)"});
    // Opened as the start-up opens them, which applies the module's filters.
    for (TFTable *table : {tables->TableControllers, tables->TablePanels, tables->TablePanelDevices,
                           tables->TablePanelConnectDevicesGuard, tables->TablePanelConnectDevices})
        OpenTable(table);
    ASSERT_TRUE(tables->TablePanelDevices->locate("ID", 1));
    EXPECT_EQ(tables->TablePanelConnectDevicesGuard->fieldValue("CTYPE").toInt(), 1);
    EXPECT_TRUE(tables->TablePanelConnectDevices->isEmpty());
}

// Every plan text the datasets can produce must prepare on the schema.
TEST_F(DMTables, EveryPlanPreparesOnTheDatabase)
{
    struct Case
    {
        TFTable *table;
        QString view;
        QString order;
        QString filter;
    };
    const QList<Case> cases = {
        {tables->TableCards, "VCARDS", "NAME1;NAME2;NAME3", ""},
        {tables->TableCards, "VCARDS", "ID", "PGROUP = 1 AND PFIRM = 1 AND PDEPARTMENT = 1 AND PPOST = 1 AND PWGRAPH = 1"},
        {tables->TableCards, "VCARDSAZ", "NAME1;NAME2;NAME3", "PFIRM = 2"},
        {tables->TableCardKeys, "VCKEYS", "", "CARDTYPE = 0 AND PALEVEL = 0 AND PGLEVEL = 0 AND PMAKET = 0"},
        {tables->TableCardKeys, "VCKEYS", "LNAME1", ""},
        {tables->TableCardKeys, "VCKEYSKEYS", "", ""},
        {tables->TableAZInCards, "VAZICARDS", "", ""},
    };
    for (const Case &c : cases) {
        c.table->setViewName(c.view);
        c.table->setIndexFieldNames(c.order);
        c.table->setFilter(c.filter);
        c.table->setFiltered(!c.filter.isEmpty());
        SCOPED_TRACE((c.view + " " + c.order + " " + c.filter).toStdString());
        for (bool descending : {false, true}) {
            QString plan;
            (descending ? c.table->onGetDescPlanText : c.table->onGetAscPlanText)(*c.table, plan);
            EXPECT_FALSE(plan.isEmpty());
        }
        // The dataset's selects carry the plans: the first rows, the last
        // rows (the descending select) and a locate all prepare and run.
        ASSERT_NO_THROW(c.table->open());
        EXPECT_NO_THROW(c.table->last());
        EXPECT_NO_THROW(c.table->first());
        c.table->close();
    }
    for (const QString &alias : {QString("E"), QString()}) {
        for (bool descending : {false, true}) {
            const QString plan = EventsPlanText(alias.isEmpty() ? "VEVENTS" : alias, descending);
            EXPECT_NO_THROW(prepare("SELECT * FROM VEVENTS " + alias + " " + plan)) << plan.toStdString();
        }
    }
}

// A window of a large list must come from an index read along the order,
// never from a sort of the whole table: the plans name the index that covers
// the select's whole order (the sort fields and the key after them).
TEST_F(DMTables, PlansReadAlongTheIndexOfTheOrder)
{
    struct Case
    {
        TFTable *table;
        QString view, order;
        const char *ascending, *descending; // the index the engine reads along
    };
    const QList<Case> cases = {
        {tables->TableCards, "VCARDS", "NAME1;NAME2;NAME3", "CARDS_FIOS", "CARDS_FIOS_DESC"},
        {tables->TableCards, "VCARDS", "", "RDB$PRIMARY84", "CARDS_IDS_DESC"},
        {tables->TableCardKeys, "VCKEYS", "", "RDB$PRIMARY92", "CKEYS_KEYS_DESC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.view + " " + c.order).toStdString());
        c.table->setViewName(c.view);
        c.table->setIndexFieldNames(c.order);
        c.table->open(); // reads the table's indexes
        c.table->close();
        const QStringList fields = c.table->indexDefs().orderFields(c.order, c.table->indexFieldNamesAdd());
        for (const bool descending : {false, true}) {
            QString plan;
            (descending ? c.table->onGetDescPlanText : c.table->onGetAscPlanText)(*c.table, plan);
            const QString order = fields.join(descending ? QStringLiteral(" DESC, ") : QStringLiteral(", "))
                                  + (descending ? QStringLiteral(" DESC") : QString());
            const QString chosen = prepare(StatementText::SetPlan("SELECT * FROM " + c.view + " ORDER BY " + order, plan, 3));
            const QString index = QString::fromLatin1(descending ? c.descending : c.ascending);
            EXPECT_TRUE(chosen.contains(QRegularExpression("ORDER " + QRegularExpression::escape(index) + "\\b")))
                << chosen.toStdString();
            EXPECT_FALSE(chosen.contains(QLatin1String("SORT"))) << chosen.toStdString();
        }
    }
}

TEST_F(DMTables, TablesReadWithoutTheirViewHaveNoPlan)
{
    tables->TableCards->setViewTypes({});
    QString plan = "x";
    tables->TableCards->onGetAscPlanText(*tables->TableCards, plan);
    EXPECT_TRUE(plan.isEmpty());
}

// The running programs, one row each; a registration another program made
// shows once the data module's OUSERS reader runs. The active-users window
// limits the list to active users and clears them with one statement: the
// other registrations stay, and this program comes back at its next reading.
TEST_F(DMTables, ActiveUsersShowTheRunningProgramsAndFollowTheirRegistrations)
{
    db.run({"INSERT INTO USERS (ID, NAME) VALUES (1, 'Оператор')"});
    ChangeProgramState({.userId = 1, .startMoment = QDateTime(QDate(2026, 12, 1), QTime(9, 0))});
    dm.RegisterActiveUser();
    TFTable &active = *tables->TableActiveUsers;
    active.open();
    ASSERT_FALSE(active.isEmpty());
    EXPECT_EQ(active.fieldByName("LUSER")->asString().trimmed(), "Оператор");
    EXPECT_EQ(active.fieldByName("CAPPLICATION")->asString(), GetAppNameW(AppIndex, 0));
    EXPECT_EQ(active.fieldByName("CDATETIME")->asDateTime(), AppStartMoment);

    db.run({"INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (0, 0, -2, -6, 730120, 0)",
            "INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 0, -7000, -4, 730120, 0)"});
    dm.TableObjectUsers->beforeRefresh(*dm.TableObjectUsers);
    const auto applications = [&active] {
        QStringList names;
        for (active.first(); !active.eof(); active.next())
            names << active.fieldByName("CAPPLICATION")->asString();
        return names;
    };
    EXPECT_EQ(applications(), (QStringList{GetAppNameW(2, 0), GetAppNameW(AppIndex, 0)}))
        << "in the order of their start (the other one in 2000)";

    SetRange(&active, {-6}, {-6});
    DeleteRecords(&active, false, true);
    EXPECT_TRUE(active.isEmpty());
    EXPECT_EQ(db.rows("SELECT OBJECTTYPE FROM OUSERS"), QStringList{"-4"}) << "a server's port stays registered";
    dm.TableObjectUsers->beforeRefresh(*dm.TableObjectUsers);
    EXPECT_EQ(applications(), QStringList{GetAppNameW(AppIndex, 0)});
}

// A program that shows the running programs (the configurator) gives the
// active users a positive tag: the start-up opens them, and the bus keeps
// them current when OUSERS changes, while the OUSERS reader stays closed.
TEST_F(DMTables, ActiveUsersShownByAProgramFollowTheBus)
{
    db.run({"INSERT INTO USERS (ID, NAME) VALUES (1, 'Оператор')"});
    ChangeProgramState({.userId = 1, .startMoment = QDateTime(QDate(2026, 12, 1), QTime(9, 0))});
    tables->TableActiveUsers->setTag(60);
    dm.OpenTables({60});
    TFTable &active = *tables->TableActiveUsers;
    EXPECT_TRUE(active.isActive());
    EXPECT_FALSE(dm.TableObjectUsers->isActive());
    EXPECT_TRUE(active.isEmpty()) << "not registered before its start row";

    db.run({"INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (0, 0, -2, -6, 730120, 0)"});
    dm.MarkTable(60); // what change_users does
    dm.TimerRefreshTablesTimer(nullptr);
    QStringList objects;
    for (active.first(); !active.eof(); active.next())
        objects << active.fieldByName("POBJECT")->asString();
    EXPECT_EQ(objects, (QStringList{"-2", QString::number(-AppIndex)})) << "the other program, and this one again";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// LRIGHTS is the rights text of the user's right type (what the login keeps);
// it stays out of the journaled description of a user.
TEST_F(DMTables, AUsersRightsAreTheTextOfHisRightType)
{
    db.run({"INSERT INTO RTYPES (ID, NAME, RIGHTS, DRIGHTS) VALUES (1, 'Операторы', ' 5/0/2 ', '2026-12-01')",
            "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'Оператор', 1)",
            "INSERT INTO USERS (ID, NAME) VALUES (2, 'Гость')"});
    tables->TableRightTypes->open();
    TFTable &users = *tables->TableUsers;
    users.open();
    ASSERT_TRUE(users.locate("ID", 1));
    EXPECT_EQ(users.fieldByName("LRIGHTS")->asString(), " 5/0/2 ");
    EXPECT_EQ(users.fieldByName("LRIGHTS")->displayText(), " 5/0/2 ");
    users.edit();
    users.fieldByName("NAME")->setValue(QStringLiteral("Старший"));
    users.post();
    const QString comment = db.rows("SELECT COMMENT FROM EVENTS WHERE EVENT = 5").join(QLatin1Char('\n'));
    EXPECT_TRUE(comment.contains("Старший")) << comment.toStdString();
    EXPECT_FALSE(comment.contains("5/0/2")) << comment.toStdString();
    ASSERT_TRUE(users.locate("ID", 2));
    EXPECT_TRUE(users.fieldByName("LRIGHTS")->asString().isEmpty()) << "no right type, no rights";
}

// The start-up (its tables opened) fills the dictionaries through the module's own datasets:
// new rows take their ids from the generators, and a second start adds nothing. The first
// administrator has a right type of his own, which grants nothing by itself.
TEST_F(DMTables, StartUpFillsTheDictionariesOnce)
{
    const QList<int> tags{3, 16, 22, 25, 27, 47, 54};
    const auto counts = [this] {
        return db.rows("SELECT (SELECT COUNT(*) FROM USERS WHERE ID > 0), (SELECT COUNT(*) FROM MAKETS WHERE ID > 0),"
                       " (SELECT COUNT(*) FROM PLANS), (SELECT COUNT(*) FROM TZONES), (SELECT COUNT(*) FROM ALEVELS"
                       " WHERE ID > 0), (SELECT COUNT(*) FROM CTYPES), (SELECT COUNT(*) FROM APPS),"
                       " (SELECT COUNT(*) FROM RTYPES WHERE ID > 0) FROM RDB$DATABASE");
    };
    dm.OpenTables(tags);
    EXPECT_EQ(db.rows("SELECT NAME FROM USERS WHERE ID > 0"), QStringList{GetStr(9901)});
    EXPECT_EQ(db.rows("SELECT R.NAME, COALESCE(R.RIGHTS, '') FROM USERS U JOIN RTYPES R ON R.ID = U.PRIGHTTYPE"
                      " WHERE U.ID > 0"),
              QStringList{GetStr(9901) + "|"});
    EXPECT_EQ(db.rows("SELECT N, NAME FROM PLANS"), QStringList{"1|" + GetStr(9902)});
    ASSERT_TRUE(tables->TableTimeZones->locate("ID", 1)) << "shown at once";
    EXPECT_EQ(tables->TableTimeZones->fieldValue("NAME").toString(), GetTimeZoneName(1));
    const QStringList filled = counts();
    for (TFCustomDataSet *dataSet : tables->allDataSets())
        dataSet->close();
    dm.OpenTables(tags);
    EXPECT_EQ(counts(), filled);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Programs started together on a new database: another one stores a program's
// row after this one's table was read. Its row stands and this start goes on,
// with nothing told.
TEST_F(DMTables, AnApplicationRowAnotherProgramStoredMeanwhileIsKept)
{
    const QString first = GetAppNameW(0, 2);
    ASSERT_FALSE(first.isEmpty());
    tables->TableApplications->afterOpen = [&](DataSet &) {
        db.run({QStringLiteral("INSERT INTO APPS (NAME) VALUES ('%1')").arg(first)});
    };
    ASSERT_NO_THROW(dm.OpenTables({54}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM APPS WHERE NAME = '%1'").arg(first)), QStringList{"1"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Two programs filling the applications in step: the other writes each row
// just before this one does. Every row is written once and the start goes on.
TEST_F(DMTables, ApplicationRowsFilledInStepWithAnotherProgramAreAllTaken)
{
    QStringList names;
    for (int i = 0; !GetAppNameW(i, 0).isEmpty(); ++i)
        if (const QString name = GetAppNameW(i, 2); !name.isEmpty())
            names << name;
    ASSERT_GT(names.size(), 3);
    tables->TableApplications->afterInsert = [&](DataSet &) {
        for (const QString &name : std::as_const(names))
            if (db.rows(QStringLiteral("SELECT 1 FROM APPS WHERE NAME = '%1'").arg(name)).isEmpty()) {
                db.run({QStringLiteral("INSERT INTO APPS (NAME) VALUES ('%1')").arg(name)});
                return;
            }
    };
    ASSERT_NO_THROW(dm.OpenTables({54}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT NAME) FROM APPS")),
              QStringList{QStringLiteral("%1|%1").arg(names.size())});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The same race for the tables that get one row when empty. The other
// program gives its row the id the generator hands out next, as this one
// does, and stores it as this one's table is opened, or as this one's row is
// being filled in, or holds it uncommitted at this one's post and commits a
// moment later. Every way the other's row is taken: no twin beside it, no
// question about the twin's name, and no right type of a first
// administrator who was not written.
TEST_F(DMTables, AFirstRowAnotherProgramStoredMeanwhileIsTaken)
{
    enum class Moment { Opened, Filling, Held };
    struct Case
    {
        int tag;
        TFTable *TDMTables::*table;
        const char *tableName;
        const char *othersRow; // %1 the id, %2 the name
    };
    const Case cases[] = {
        {3, &TDMTables::TableUsers, "USERS", "INSERT INTO USERS (ID, NAME) VALUES (%1, '%2')"},
        {16, &TDMTables::TableMakets, "MAKETS", "INSERT INTO MAKETS (ID, NAME) VALUES (%1, '%2')"},
        {22, &TDMTables::TablePlans, "PLANS", "INSERT INTO PLANS (ID, N, NAME) VALUES (%1, 1, '%2')"},
        {52, &TDMTables::TableSystems, "SYSTEMS", "INSERT INTO SYSTEMS (ID, NAME) VALUES (%1, '%2')"},
    };
    const QString rightTypes = QStringLiteral("SELECT COUNT(*) FROM RTYPES");
    for (const Moment moment : {Moment::Opened, Moment::Filling, Moment::Held})
        for (const Case &c : cases) {
            const QString table = QLatin1String(c.tableName);
            SCOPED_TRACE(QStringLiteral("%1, moment %2").arg(table).arg(int(moment)).toStdString());
            const QString name = c.tag == 3 ? GetStr(9901) : c.tag == 52 ? GetStr(9900) : GetStr(9902);
            db.run({QStringLiteral("DELETE FROM %1 WHERE ID > 0").arg(table)});
            const QString id =
                db.scalar(QStringLiteral("SELECT GEN_ID(%1ID_GENERATOR, 0) + 1 FROM RDB$DATABASE").arg(table)).toString();
            const QString othersRow = QString::fromLatin1(c.othersRow).arg(id, name);
            const QStringList rightTypesBefore = db.rows(rightTypes);
            TFTable *dataSet = tables.get()->*c.table;
            dataSet->close();
            FBTransaction held(&db.db());
            std::thread commitLater;
            DataSet::Event &hook = moment == Moment::Opened ? dataSet->afterOpen : dataSet->afterInsert;
            const DataSet::Event own = hook;
            bool written = false; // the other program writes its row once
            hook = [&](DataSet &d) {
                if (own)
                    own(d);
                if (std::exchange(written, true))
                    return;
                if (moment != Moment::Held) {
                    db.run({othersRow});
                    return;
                }
                held.start();
                FBStatement insert(&db.db(), &held);
                insert.setSQL(othersRow);
                insert.execute();
                commitLater = std::thread([&held] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    held.commit();
                });
            };
            EXPECT_NO_THROW(dm.OpenTables({c.tag}));
            hook = own;
            if (commitLater.joinable())
                commitLater.join();
            EXPECT_EQ(db.rows(QStringLiteral("SELECT ID FROM %1 WHERE ID > 0").arg(table)), QStringList{id});
            EXPECT_EQ(db.rows(rightTypes), rightTypesBefore);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        }
}

} // namespace
