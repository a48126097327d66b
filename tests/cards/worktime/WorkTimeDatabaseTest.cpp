// The work-time report over the demo site's database: its week at the
// office doors, the tables as the report library reads them, planned days
// of one person, and group filters that the strict reader refuses.
#include "CommonTime.h"
#include "DataPacket.h"
#include "DemoSite.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "TemplateDatabase.h"
#include "WorkTimeCsv.h"
#include "WorkTimeReportAccounting.h"
#include "WorkTimeSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr qint64 H = 3600 * 1000, M = 60 * 1000;
const QDate thursday(2026, 11, 26), wednesday(2026, 12, 2), friday(2026, 11, 27); // the demo journal's days

struct WorkTimeDatabaseTest : ::testing::Test
{
    TemplateDatabase db;
    TWorkTimeParams params;

    WorkTimeDatabaseTest() { FillDemoSite(db.db()); }

    // The person row's value of a category (ms), 0 when empty.
    static qint64 total(const WorkTimeReportTables &tables, int pCard, int category)
    {
        for (const WTReportRow &row : tables.report)
            if (tables.persons[size_t(row.person)].PCard == pCard && row.values[size_t(category)])
                return row.values[size_t(category)]->T;
        return 0;
    }
};

TEST_F(WorkTimeDatabaseTest, DemoWeekGoldens)
{
    TWorkTimeReportAccounting accounting(db.db(), params, false);
    ASSERT_TRUE(accounting.RunReport(thursday, wednesday));
    const WorkTimeReportTables &t = accounting.report().tables();
    // Anna Sokolova: five days, the Friday shortened to 17:00 for her group.
    EXPECT_EQ(total(t, 1, wtWorkTime), 38 * H + 35 * M + 5);
    EXPECT_EQ(total(t, 1, wtLIn), 15 * M + 1); // Thursday 09:25
    EXPECT_EQ(total(t, 1, wtLOut), 2 * H + 25 * M + 2);
    // Ilya Gromov: no passage on Wednesday (truancy), on vacation on Friday.
    EXPECT_EQ(total(t, 2, wtLAbsent), 8 * H + 1);
    EXPECT_EQ(total(t, 2, wtWorkTime), 21 * H + 10 * M + 3);
    EXPECT_EQ(accounting.report().declineTypes().size(), 2u);
    EXPECT_EQ(t.indexName, "Departments");
}

// A data packet as the report library reads it: field names and rows.
struct Packet
{
    QStringList fields;
    QJsonArray rows;
    explicit Packet(DataSet *dataSet)
    {
        const QJsonObject packet = QJsonDocument::fromJson(DataPacket(dataSet)).object();
        for (const QJsonValue &field : packet.value("fields").toArray())
            fields << field.toObject().value("name").toString();
        rows = packet.value("rows").toArray();
    }
    QJsonValue at(int row, const QString &field) const { return rows.at(row).toArray().at(fields.indexOf(field)); }
};

TEST_F(WorkTimeDatabaseTest, TablesReachTheReportLibraryAsDataPackets)
{
    TWorkTimeReportAccounting accounting(db.db(), params, false);
    ASSERT_TRUE(accounting.RunReport(thursday, wednesday));
    EXPECT_EQ(accounting.ClientDataSet("tablewtreport"), accounting.ClientDataSet("TableWTReport"));
    EXPECT_EQ(accounting.ClientDataSet("TableOther"), nullptr);
    // The fields the time sheet and the statement refuse to go without.
    const Packet persons(accounting.ClientDataSet("TableWTReport"));
    for (const char *field : {"PCard", "PFirm", "PDepartment", "PWGraph", "LTabN", "LName1", "LName2", "LName3", "LFirm",
                              "LDepartment", "LPost"})
        EXPECT_TRUE(persons.fields.contains(field)) << field;
    const Packet days(accounting.ClientDataSet("TableWTRDays"));
    for (const char *field : {"PCard", "D", "WorkTime", "WorkTimeIn", "WorkTimeOut", "UpWorkT", "LInT", "EOutT", "LAbsentT",
                              "LAbsentC", "Evening", "Night"})
        EXPECT_TRUE(days.fields.contains(field)) << field;
    const Packet declines(accounting.ClientDataSet("TableWTRDeclines"));
    for (const char *field : {"PCard", "DFrom", "DTo", "ChCode", "OtrabotanoZa", "PoPrichinam"})
        EXPECT_TRUE(declines.fields.contains(field)) << field;
    EXPECT_EQ(size_t(persons.rows.size()), accounting.report().tables().report.size());
    ASSERT_EQ(size_t(days.rows.size()), accounting.report().tables().days.size());
    // Anna's Tuesday: day numbers as integers, durations as fractions of a
    // day, times of day as times.
    bool found = false;
    for (int row = 0; row < days.rows.size(); ++row)
        if (days.at(row, "PCard").toInt() == 1 && days.at(row, "D").toInt() == GetDayNumber(QDate(2026, 12, 1))) {
            EXPECT_NEAR(days.at(row, "WorkTime").toDouble() * 86400000.0, double(8 * H + 1), 0.5);
            EXPECT_EQ(days.at(row, "WorkTimeIn").toString(), "09:00:00.000");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(WorkTimeDatabaseTest, HostedReaderJournalCountsFromFirstArrivalToLastDeparture)
{
    // The portable reader's readings of Ilya on Thursday 3 December: no zones.
    const QDate day(2026, 12, 3);
    for (const qint64 moment : {9 * H, 12 * H, 18 * H})
        db.run({QStringLiteral("INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT) VALUES (%1, %2, 2, 3, 91)")
                    .arg(GetDayNumber(day))
                    .arg(moment)});
    struct Case
    {
        bool hosted;
        qint64 workTime;
        qint64 truancy;
    };
    for (const Case &c : {Case{false, 0, 8 * H}, Case{true, 8 * H, 0}}) {
        TWorkTimeReportAccounting accounting(db.db(), params, c.hosted);
        ASSERT_TRUE(accounting.RunReport(day, day));
        const WorkTimeReportTables &t = accounting.report().tables();
        EXPECT_EQ(total(t, 2, wtWorkTime) / M, c.workTime / M) << "hosted " << c.hosted;
        EXPECT_EQ(total(t, 2, wtLAbsent) / M, c.truancy / M) << "hosted " << c.hosted;
        accounting.SelectWorkTime(2, 1, day, day, false);
        const WorkTimeSelection &selection = accounting.selection();
        EXPECT_EQ(selection.workTime.empty() && selection.filo.empty(), !c.hosted) << "the page's selection as well";
    }
}

TEST_F(WorkTimeDatabaseTest, PlannedDayOfThePersonAskedFor)
{
    TWorkTimeReportAccounting accounting(db.db(), params, false);
    ASSERT_TRUE(accounting.RunReport(thursday, wednesday)); // Ilya, on vacation on Friday, is the last person
    accounting.SelectWorkTime(1, 1, friday, friday, true);
    ASSERT_EQ(accounting.selection().graph.size(), 1u);
    EXPECT_EQ(accounting.selection().graph[0].IsWork, 1); // Ilya's vacation is not Anna's
    const std::optional<TWGDay> day = accounting.WorkGraphDay();
    ASSERT_TRUE(day);
    EXPECT_EQ(day->TFrom, 9 * H);
    EXPECT_EQ(day->TTo, 17 * H); // the group's shortened day
    accounting.SelectWorkTime(1, 1, QDate(2026, 11, 28), QDate(2026, 11, 28), true);
    ASSERT_TRUE(accounting.WorkGraphDay());
    EXPECT_EQ(accounting.WorkGraphDay()->TFrom, accounting.WorkGraphDay()->TTo); // Saturday
}

// A request for one person reads that person's rows: the journal through
// the index of its card and days (no sort of everyone's rows), the declines
// as the person's own and the group ones.
TEST_F(WorkTimeDatabaseTest, OnePersonsRequestReadsOnlyThatPersonsRows)
{
    FBTransaction tr(&db.db(), FBTransaction::readParams());
    tr.start();
    FBStatement journal(&db.db(), &tr);
    journal.setSQL(PersonJournalSql());
    journal.prepare();
    const QString plan = journal.plan();
    EXPECT_TRUE(plan.contains("EVENTS_PCARDS")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("SORT")) << plan.toStdString();
    EXPECT_EQ(int(LoadJournal(db.db(), tr, 2, GetDayNumber(thursday), GetDayNumber(wednesday)).size()),
              db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE PCARD = 2 AND D BETWEEN %1 AND %2")
                            .arg(GetDayNumber(thursday)).arg(GetDayNumber(wednesday))).toInt());

    const WorkTimeDeclines all = LoadDeclines(db.db(), tr, GetDayNumber(thursday), GetDayNumber(wednesday));
    EXPECT_EQ(all.own.count(2), 1u) << "Ilya's vacation";
    const WorkTimeDeclines anna = LoadDeclines(db.db(), tr, GetDayNumber(thursday), GetDayNumber(wednesday), 1);
    EXPECT_EQ(anna.own.count(2), 0u);
    EXPECT_EQ(anna.groups.size(), 1u) << "the group's shortened day";
    tr.commit();
}

TEST_F(WorkTimeDatabaseTest, UnreadableGroupFilterAppliesToNobodyAndIsReported)
{
    db.run({"INSERT INTO WGDECS (PCARD, DFROM, DTO, DTYPE, PWGRAPH, PARAMS) "
            "VALUES (0, 739951, 739951, 1, 0, '(PGroup=1) or 1=1; DELETE FROM CARDS')"});
    TWorkTimeReportAccounting accounting(db.db(), params, false);
    QStringList warnings;
    ASSERT_TRUE(accounting.RunReport(thursday, wednesday, {}, {}, &warnings));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("1=1")) << warnings[0].toStdString();
    for (const WTRDeclineRow &row : accounting.report().tables().declines)
        EXPECT_NE(row.DFrom.value_or(0), 739951);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CARDS").toInt(), 3);
}

TEST_F(WorkTimeDatabaseTest, StoppedRunLeavesNoRowsAndChosenPersonsMoveOn)
{
    TWorkTimeReportAccounting accounting(db.db(), params, false);
    int asked = 0;
    EXPECT_FALSE(accounting.RunReport(thursday, wednesday, {}, {.stopBefore = [&asked](const WTPerson &) { return ++asked == 2; }, .summing = {}}));
    EXPECT_TRUE(accounting.report().tables().report.empty());
    EXPECT_FALSE(accounting.WTRDFrom().isValid());
    ASSERT_TRUE(accounting.RunReport(thursday, wednesday, {2, 1}));
    EXPECT_EQ(accounting.report().tables().persons.front().PCard, 1);
    EXPECT_FALSE(ReportTableCsv(accounting.report().tables(), "TableWTRFILO").isEmpty());
}

} // namespace
