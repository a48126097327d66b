#include "TFRT.h"

#include "AppState.h"
#include "CommonTime.h"
#include "FTable.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "Win1251.h"
#include "WorkTimeAccounting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// In milliseconds, the unit of the planned times: 8 * hour is 28800000.
constexpr qint64 hour = 3600 * 1000;

// The card file's side as the report tools see it: report tables by name,
// a period, settings, and planned days by date; it keeps what it was asked.
class TestWorkTime : public TWorkTimeAccounting
{
public:
    // Only notes the request and the first day; WorkGraphDay then answers for that day, so a
    // select must come before it. Card and graph are written down but do not change the plan.
    void SelectWorkTime(int pCard, int pWGraph, const QDate &dFrom, const QDate &dTo, bool onlyWGraph) override
    {
        // The two dates go in through one arg() call, so the first date's text is not searched for
        // place markers.
        selects << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(pCard)
                       .arg(pWGraph)
                       .arg(dFrom.toString(Qt::ISODate), dTo.toString(Qt::ISODate))
                       .arg(onlyWGraph);
        selected = dFrom;
    }
    std::optional<TWGDay> WorkGraphDay() const override
    {
        const auto plan = plans.find(selected);
        // No plan is a different answer from a plan whose start equals its end; the tests cover
        // both.
        return plan == plans.end() ? std::nullopt : std::optional<TWGDay>(plan->second);
    }
    QDate WTRDFrom() const override { return from; }
    QDate WTRDTo() const override { return to; }
    DataSet *ClientDataSet(const QString &name) const override
    {
        // The library asks for TABLEWTRDAYS and TableWTReport in mixed spelling; lowering the name
        // makes both match the keys.
        const auto table = tables.find(name.toLower());
        return table == tables.end() ? nullptr : table->second;
    }
    QString WTReportFilter() const override { return filter; }
    TWorkTimeSettings WorkTimeSettings() const override { return settings; }

    // Both days belong to the period, so it has four.
    QDate from{2024, 3, 1}, to{2024, 3, 4};
    // Borrowed datasets; the fixture owns them.
    std::map<QString, DataSet *> tables; // by lower-case name
    std::map<QDate, TWGDay> plans;
    QString filter;
    TWorkTimeSettings settings;
    QStringList selects;
    QDate selected;
};

// The report library stand-in in a folder of its own; the card file's
// report table of persons stands in as a table of two card owners.
class TFRTWorkTimeTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    TFRTWorkTimeTest()
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                QString::fromUtf8("insert into CARDS (ID, NAME1, DCREATE) values (1, 'Иванов', '2024-03-15 08:30')"),
                QString::fromUtf8("insert into CARDS (ID, NAME1) values (2, 'Петров')")});
        persons.setDatabase(&db.db());
        persons.setTransaction(&read);
        persons.setTableName("CARDS");
        persons.setIndexFieldNames("ID");
        persons.setFilter("ID > 0");
        persons.setFiltered(true);
        persons.open();
        // On the last row, so that a packet built by walking the table must restore the row to
        // pass.
        persons.last();
        // Both names lead to one dataset, so a request by name can be compared with the report
        // table's own letter. Other names have no entry and stand for tables the card file lacks.
        workTime.tables = {{"tablewtreport", &persons}, {"tablewtrdays", &persons}};
        // Day 1: 8 to 17 with an hour's dinner; day 2: no shift; day 3: no
        // plan at all; day 4: a night shift to 8 of the next morning.
        workTime.plans = {{QDate(2024, 3, 1), {8 * hour, 17 * hour, 12 * hour, 13 * hour}},
                          {QDate(2024, 3, 2), {9 * hour, 9 * hour, 0, 0}},
                          {QDate(2024, 3, 4), {20 * hour, 32 * hour, 0, 0}}};
        QFile::link(LODRIN_PROBE, libraries.filePath(QFileInfo(LODRIN_PROBE).fileName()));
        ChangeProgramState({.busyWait = true}); // as the table tools hold it during a report
    }
    ~TFRTWorkTimeTest() override
    {
        // The pointer held by TFRT outlives this fixture, while workTime does not; left set, it
        // would dangle in the next test.
        TFRT::SetWorkTimeAccounting(nullptr);
    }

    // The probe's lines since the last sheet or statement began.
    static QStringList lastWalk()
    {
        QLibrary probe(QStringLiteral(LODRIN_PROBE));
        const auto log = reinterpret_cast<const char *(*)()>(probe.resolve("ProbeLog"));
        const QStringList lines = fromWin1251(QByteArray(log())).split('\n');
        // Searches backwards, since the log keeps earlier walks too. The loop stops with start
        // just after the heading, hence start - 1 below; with no heading it reaches 0 and the
        // whole log is returned.
        qsizetype start = lines.size();
        while (start > 0 && !lines[start - 1].startsWith("sheet ") && !lines[start - 1].startsWith("statement "))
            --start;
        return lines.mid(start > 0 ? start - 1 : 0);
    }

    // Finds the first line of a request and returns what follows it: "w 0 28800000" gives
    // "28800000" for "w 0". The space in the pattern keeps "w 1" from matching "w 10". A request
    // that was not logged gives a null string.
    static QString answer(const QStringList &walk, const QString &request)
    {
        const QStringList found = walk.filter(QRegularExpression("^" + QRegularExpression::escape(request) + " "));
        return found.isEmpty() ? QString() : found.first().mid(request.size() + 1);
    }

    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable persons;
    TestWorkTime workTime;
    QTemporaryDir libraries;
};

TEST_F(TFRTWorkTimeTest, TimeSheetGetsThePeriodSettingsAndTables)
{
    workTime.filter = "PDEPART = 3";
    // Set away from the defaults, so the answers must come from these settings and not from fixed
    // values.
    workTime.settings.FloatHour = true;
    workTime.settings.SortByFIO = false;
    workTime.settings.Progul = QString::fromUtf8("НН");
    TFRT::SetWorkTimeAccounting(&workTime);
    TFRT tools(nullptr, libraries.path());
    ASSERT_TRUE(tools.PreviewWorkTab("key", QString::fromUtf8("Табель"), 1));
    const QStringList walk = lastWalk();
    EXPECT_EQ(walk.value(0), QString::fromUtf8("sheet Табель mode 1"));
    EXPECT_EQ(answer(walk, "period"), QStringLiteral("%1 %2").arg(GetDayNumber({2024, 3, 1})).arg(GetDayNumber({2024, 3, 4})));
    // d is the ExcludeDinner setting turned round: 0 as long as dinner is excluded, 1 once the
    // setting is false, as the test of planned times shows.
    const QStringList flags{"d 0", "e 1", "h 1", "u 1", "n 0", "t 0"};
    for (const QString &line : flags)
        EXPECT_TRUE(walk.contains(line)) << line.toStdString();
    EXPECT_TRUE(walk.contains(QString::fromUtf8("y Я")));
    EXPECT_TRUE(walk.contains(QString::fromUtf8("v В")));
    EXPECT_TRUE(walk.contains(QString::fromUtf8("x Х")));
    EXPECT_TRUE(walk.contains(QString::fromUtf8("p НН")));
    EXPECT_TRUE(walk.contains("f PDEPART = 3"));
    // A missing table answers with a null record for D and G, but with a bare 0 for T.
    EXPECT_EQ(answer(walk, "D"), "null") << "the card file has no declines table here";
    EXPECT_EQ(answer(walk, "G none"), "null");
    EXPECT_EQ(answer(walk, "G release"), "0");
    EXPECT_EQ(answer(walk, "T report"), "yes");
    EXPECT_EQ(answer(walk, "T none"), "0");
    EXPECT_EQ(answer(walk, "Q"), "0") << "an unknown request while the program runs";
    EXPECT_EQ(persons.fieldValue("ID").toInt(), 2) << "the table stays on its row";
}

// The packet holds every field and every row; the library reads it back as JSON.
TEST_F(TFRTWorkTimeTest, ReportTablesComeAsDataPackets)
{
    TFRT::SetWorkTimeAccounting(&workTime);
    TFRT tools(nullptr, libraries.path());
    ASSERT_TRUE(tools.PreviewWorkVed("key", "Statement", 0));
    const QStringList walk = lastWalk();
    // The log is split at line breaks, so the packet can be read from one line only because it
    // holds none itself.
    const QString packet = answer(walk, "R");
    ASSERT_TRUE(packet.startsWith("text ")) << packet.toStdString();
    EXPECT_EQ(answer(walk, "G days"), packet) << "the same table by name";
    // Drops the five characters of "text " that the log puts before a string value.
    const QByteArray json = packet.mid(5).toLatin1();
    EXPECT_EQ(QString::fromLatin1(json).toLatin1(), json) << "plain ASCII";
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QStringList names;
    for (const QJsonValue field : object["fields"].toArray())
        names << field.toObject()["name"].toString();
    // Rows are arrays in the order of the field list, so a value is found by its field's position
    // there.
    const int id = int(names.indexOf("ID")), name = int(names.indexOf("NAME1")), created = int(names.indexOf("DCREATE"));
    // indexOf gives -1 for a missing field; stopping here keeps that from being used as a position
    // below.
    ASSERT_GE(id, 0);
    ASSERT_GE(name, 0);
    ASSERT_GE(created, 0);
    EXPECT_EQ(object["fields"].toArray()[created].toObject()["type"].toString(), "DateTime");
    const QJsonArray rows = object["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toArray()[id].toInt(), 1);
    EXPECT_EQ(rows[0].toArray()[name].toString(), QString::fromUtf8("Иванов"));
    EXPECT_EQ(rows[0].toArray()[created].toString(), "2024-03-15T08:30:00.000");
    const int photo = int(names.indexOf("PHOTO"));
    ASSERT_GE(photo, 0);
    // The insert gave no photo, and an empty field must arrive as JSON null, not as an empty text.
    EXPECT_TRUE(rows[1].toArray()[photo].isNull());
    EXPECT_EQ(persons.fieldValue("ID").toInt(), 2);
}

// "w" asks the card file for the one day of the card and work graph that
// "c" and "g" named, and answers the shift less its dinner break.
TEST_F(TFRTWorkTimeTest, PlannedTimeOfEachDay)
{
    TFRT::SetWorkTimeAccounting(&workTime);
    TFRT tools(nullptr, libraries.path());
    ASSERT_TRUE(tools.PreviewWorkTab("key", "Sheet", 0));
    QStringList walk = lastWalk();
    // 17 - 8 = 9 hours, less 13 - 12 = 1 for the dinner, gives 28800000.
    EXPECT_EQ(answer(walk, "w 0"), QString::number(8 * hour)) << "9 hours less the dinner";
    EXPECT_EQ(answer(walk, "w 1"), "0") << "start equals end: no shift";
    EXPECT_EQ(answer(walk, "w 2"), "0") << "no plan for the day";
    // 32 - 20 = 12 hours, or 43200000, though the shift crosses midnight.
    EXPECT_EQ(answer(walk, "w 3"), QString::number(12 * hour)) << "a night shift, no dinner break";
    // One select for each day, the day without a plan included.
    ASSERT_EQ(workTime.selects.size(), 4);
    // 5 and 7 are what the library named with c and g. The period is that single day, and the
    // closing 1 is onlyWGraph.
    EXPECT_EQ(workTime.selects[0], "5 7 2024-03-01 2024-03-01 1");

    // The tools hold no copy of the settings: the change takes effect in the next preview without
    // registering the accounting again.
    workTime.settings.ExcludeDinner = false; // the dinner counts as work time
    ASSERT_TRUE(tools.PreviewWorkTab("key", "Sheet", 0));
    walk = lastWalk();
    EXPECT_EQ(answer(walk, "d"), "1");
    EXPECT_EQ(answer(walk, "w 0"), QString::number(9 * hour));
}

// The sheets need the card file; template reports and grid reports hand
// the requests they do not answer on to it (a template's script functions
// ask for the work-time tables).
TEST_F(TFRTWorkTimeTest, WithoutTheCardFileNoSheetAndOtherReportsPassRequestsOn)
{
    // Nothing is registered at this point, as each fixture clears the accounting when it ends.
    TFRT tools(nullptr, libraries.path());
    EXPECT_FALSE(tools.PreviewWorkTab("key", "Sheet", 0)) << "no work-time accounting in this program";
    EXPECT_FALSE(tools.PreviewWorkVed("key", "Statement", 0));
    ASSERT_TRUE(tools.ShowLodrin("key", "Template", "/x/t.fr3", nullptr));
    QLibrary probe(QStringLiteral(LODRIN_PROBE));
    const auto log = reinterpret_cast<const char *(*)()>(probe.resolve("ProbeLog"));
    // The period's first day is the last thing a template report asks, so its answer closes the
    // log.
    EXPECT_TRUE(QString(log()).endsWith("\n[ 0\n")) << "nobody answers the period";

    TFRT::SetWorkTimeAccounting(&workTime);
    const QString firstDay = QString::number(GetDayNumber({2024, 3, 1}));
    // The same tools object now gets an answer, so the accounting is looked up when a request
    // comes and not when the tools are built.
    ASSERT_TRUE(tools.ShowLodrin("key", "Template", "/x/t.fr3", nullptr));
    EXPECT_TRUE(QString(log()).endsWith("\n[ " + firstDay + "\n"));
    TDBGridEh grid;
    grid.setDataSource(&persons);
    grid.addColumn("NAME1");
    ASSERT_TRUE(tools.ShowReport("key", &grid, "Owners", nullptr));
    // A grid report's walk ends with the period's last day, 4 March.
    EXPECT_TRUE(QString(log()).endsWith("\n] " + QString::number(GetDayNumber({2024, 3, 4})) + "\n"));
}

TEST_F(TFRTWorkTimeTest, MissingLibraryLeavesTheSheetsOut)
{
    TFRT::SetWorkTimeAccounting(&workTime);
    // A separate folder, because the fixture has already linked the library into its own.
    QTemporaryDir empty;
    TFRT tools(nullptr, empty.path());
    EXPECT_FALSE(tools.PreviewWorkTab("key", "Sheet", 0));
    EXPECT_FALSE(tools.PreviewWorkVed("key", "Statement", 2));
    // The previews must fail before the card file is asked to select a day.
    EXPECT_TRUE(workTime.selects.isEmpty());
}

} // namespace
