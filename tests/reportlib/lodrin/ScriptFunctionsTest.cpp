// The functions a template's scripts call: edit distances as the goldens
// give them, time stamps, and the work-time tables through the host.
#include "CommonTime.h"
#include "FormsTestHost.h"
#include "Levenshtein.h"
#include "ReportDesigner.h"
#include "ReportError.h"
#include "ReportScript.h"
#include "ReportScriptFunctions.h"

#include <QDateTime>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct DistanceCase
{
    QList<int> source, dest;
    int distance;
    const char *prescription;
};

TEST(Levenshtein, GoldenDistancesAndPrescriptions)
{
    // The letters pin the choice between equally cheap paths: {1, 2} to {2, 1} also costs 2 as two
    // replacements, yet IMD is expected. With one list empty the distance is the other's length
    // and the prescription stays empty.
    const DistanceCase cases[] = {
        {{1, 2, 3}, {1, 3}, 1, "MDM"},
        {{1, 2}, {2, 1}, 2, "IMD"},
        {{1, 2, 3}, {4, 5, 6}, 3, "RRR"},
        {{}, {5, 6}, 2, ""},
        {{5, 6}, {}, 2, ""},
    };
    for (const DistanceCase &c : cases) {
        const EditDistance result = Levenshtein(c.source, c.dest);
        EXPECT_EQ(result.distance, c.distance) << c.prescription;
        EXPECT_EQ(result.prescription, QLatin1String(c.prescription));
    }
}

struct PathCase
{
    QList<int> source, dest;
    bool random;
    int distance;
    const char *prescription;
    // The order of dest once the call returns; it differs from dest only where random lets the
    // call rearrange the list.
    QList<int> destAfter;
};

TEST(Levenshtein2, GoldenPathDistancesMovesAndReordering)
{
    // Lists with nothing in common give -1 instead of a cost. In IMMN the 3 inserted at the front
    // is the one left over at the end, and the pair costs 1; in DMMMI the 1 is dropped first and
    // inserted last, which costs 2. With random set, {3, 1, 2} is rearranged to match source, so
    // the distance is 0.
    const PathCase cases[] = {
        {{1, 2}, {3, 4}, false, -1, "", {3, 4}},
        {{1, 2, 3}, {3, 1, 2}, false, 1, "IMMN", {3, 1, 2}},
        {{1, 2, 3}, {3, 1, 2}, true, 0, "MMM", {1, 2, 3}},
        {{1, 2, 3}, {1, 4, 3}, false, 2, "MRM", {1, 4, 3}},
        {{1, 2, 3, 4}, {2, 3, 4, 1}, false, 2, "DMMMI", {2, 3, 4, 1}},
    };
    for (const PathCase &c : cases) {
        // The call takes the list by reference and may reorder it, so it gets a copy of the const
        // row.
        QList<int> dest = c.dest;
        const EditDistance result = Levenshtein2(c.source, dest, c.random, std::equal_to<int>());
        EXPECT_EQ(result.distance, c.distance) << c.prescription;
        EXPECT_EQ(result.prescription, QLatin1String(c.prescription));
        EXPECT_EQ(dest, c.destAfter) << c.prescription;
    }
}

class ScriptFunctionsTest : public ::testing::Test
{
protected:
    // Each call builds a new ReportScript, so an expression has to declare every variable it uses;
    // the functions object and the host are shared within one test.
    QVariant run(const QString &expression)
    {
        ReportScript script(tables, &functions);
        return script.evaluate(expression);
    }

    // Must stay declared before functions, whose initializer calls host.callBack(); members are
    // built in declaration order.
    FormsTestHost host;
    ReportScriptFunctions functions{host.callBack()};
    QList<ReportTable> tables;
};

TEST_F(ScriptFunctionsTest, TimeStampsAsTables)
{
    // Results come back through the value property of the objects passed in. 8:30 is 8 * 3600000 +
    // 30 * 60000 = 30600000 ms of the day, and the fraction in 1000.4 is dropped. The Levenshtein2
    // row with a and b matches objects by identity and reorders the script's own array, hence c[0]
    // === b.
    const struct
    {
        const char *expression;
        QVariant expected;
    } cases[] = {
        // 1 January of year 1 is day 1; 2000-01-01 is day 730120.
        {"var d = {}, t = {}; DateTimeToTimeStamp(new Date(2000, 0, 1, 8, 30), d, t); d.value + '/' + t.value",
         QStringLiteral("730120/30600000")},
        {"TimeStampToDateTime(730120, 30600000).getHours()", 8},
        {"TimeStampToDateTime(730120, 30600000).getFullYear()", 2000},
        {"var d = {}, t = {}; MSecsToTimeStamp(86400000 * 3 + 1000.4, d, t); d.value + '/' + t.value", QStringLiteral("3/1000")},
        {"TimeStampToMSecs(3, 1000)", 259201000},
        {"TimeStampToMSecs(730120, 0) / 86400000", 730120},
        {"var p = {}; Levenshtein([1, 2, 3], [1, 3], p) + p.value", QStringLiteral("1MDM")},
        {"Levenshtein([1, 2], [2, 1])", 2},
        {"var a = {}, b = {}, c = [a, b], p = {}; Levenshtein2([b, a], c, true, p) + p.value + (c[0] === b)",
         QStringLiteral("0MMtrue")},
        {"Levenshtein2([1, 2], [3], false)", -1},
    };
    // Compared as text, so an expected int matches whatever numeric type the script returns.
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.expression)).toString(), c.expected.toString()) << c.expression;
}

TEST_F(ScriptFunctionsTest, AnArrayOfTextsOrANumberForAListFailsTheReport)
{
    EXPECT_THROW(run(QStringLiteral("Levenshtein(['a'], [1])")), ReportError);
    EXPECT_THROW(run(QStringLiteral("Levenshtein2(5, [1], false)")), ReportError);
}

// Two long lists would need a table of gigabytes: refused before it is made.
TEST_F(ScriptFunctionsTest, ListsTooLongForTheDistanceTableFailTheReport)
{
    // A table for 200000 by 200000 elements would have 4 * 10^10 cells. The lists are identical,
    // so it is their length alone that gets them refused.
    for (const char *call : {"Levenshtein(a, a)", "Levenshtein2(a, a, false)"}) {
        try {
            run(QStringLiteral("var a = new Array(200000).fill(1); %1").arg(QLatin1String(call)));
            // Reached only when the call returned instead of throwing.
            ADD_FAILURE() << call;
        } catch (const ReportError &error) {
            EXPECT_TRUE(error.text().contains(QStringLiteral("слишком длинны"))) << error.text().toStdString();
        }
    }
    // 3000 against 2999 elements, about 9 million cells, is still accepted; the single missing
    // element gives distance 1.
    EXPECT_EQ(run(QStringLiteral("var a = new Array(3000).fill(1); Levenshtein(a, a.slice(1))")).toInt(), 1);
}

TEST_F(ScriptFunctionsTest, WorkTimeTablesComeFromTheHostWithThePeriod)
{
    // These two answers are the bounds of the period, which the script receives as dates in
    // f.value and t.value.
    host.answers['['] = GetDayNumber(QDate(2024, 5, 1));
    host.answers[']'] = GetDayNumber(QDate(2024, 5, 31));
    // The packet is keyed by the upper-case name, although the script calls TableWTRDays. Next()
    // moves to the second row, so the field reads 739002, and 'd' finds the column named D.
    host.packets[QStringLiteral("TABLEWTRDAYS")] = R"({"fields":[{"name":"D","type":"Integer"}],"rows":[[739001],[739002]]})";
    const QVariant count = run(QStringLiteral(
        "var f = {}, t = {}; ClientDataSet.Data = TableWTRDays(f, t); ClientDataSet.Next();"
        "ClientDataSet.RecordCount() + '/' + ClientDataSet.FieldByName('d') + '/' + f.value.getDate() + '/' + t.value.getMonth()"));
    // May is month 4 of a script's dates.
    EXPECT_EQ(count.toString(), QStringLiteral("2/739002/1/4"));
    EXPECT_TRUE(host.requests.contains(QStringLiteral("G:TABLEWTRDAYS")));
    EXPECT_EQ(host.requests.last(), QStringLiteral("G:0")); // the host may let the packet go
}

TEST_F(ScriptFunctionsTest, ATableTheHostDoesNotHaveIsNullAndThePeriodIsZero)
{
    // f.value starts as a date so that the check for 0 proves the call overwrote it.
    EXPECT_TRUE(run(QStringLiteral("var f = {value: new Date()}; var r = TableWTRFILO(f, {}); r === null && f.value === 0")).toBool());
    // Without an answer for 'T' the result is 0; once the host answers 1, the same call gives 1.
    EXPECT_EQ(run(QStringLiteral("TableWT('TableWTRDays')")).toInt(), 0);
    host.answers['T'] = 1;
    EXPECT_EQ(run(QStringLiteral("TableWT('TableWTRDays')")).toInt(), 1);
    // Here the name reaches the host as the script wrote it, not in upper case as in the G:
    // request.
    EXPECT_TRUE(host.requests.contains(QStringLiteral("T:TableWTRDays")));
}

// The designer lists the functions by category; a double click writes the
// call into the selected text.
TEST(ScriptFunctionsCatalogue, TheDesignerListsTheFunctionsByCategory)
{
    ReportDesigner designer(ReportTemplate{}, QString());
    designer.addBand(BandType::MasterData);
    designer.addObject(ObjectKind::Text);
    // The double click below writes into the selected object, so the text has to exist and be
    // selected first.
    designer.select(0, 0);
    designer.setFunctions(ReportScriptFunctions::Catalogue());
    auto *tree = designer.findChild<QTreeWidget *>(QStringLiteral("Functions"));
    ASSERT_NE(tree, nullptr);
    const struct
    {
        const char *category;
        int count;
        const char *last;
    } categories[] = {{"ctDate", 4, "Converts a TTimeStamp value into an absolute number of milliseconds"},
                      {"ctOther", 3, "Levenshtein distance for path"},
                      {"УРВ", 6, "Первый приход - последний уход"}};
    // The counts are asserted, not just expected, because item lookups past the end return null
    // and the loop would dereference it.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem *category = tree->topLevelItem(i);
        EXPECT_EQ(category->text(0), QString::fromUtf8(categories[i].category));
        ASSERT_EQ(category->childCount(), categories[i].count) << categories[i].category;
        EXPECT_EQ(category->child(categories[i].count - 1)->text(1), QString::fromUtf8(categories[i].last));
    }
    // Found by position, third in the last category, so the signature is checked before the item
    // is used.
    QTreeWidgetItem *days = tree->topLevelItem(2)->child(2);
    EXPECT_EQ(days->text(0), QStringLiteral("function TableWTRDays(var DFrom, DTo: TDate): Variant"));
    // Emitting the signal directly exercises the handler without showing the window or simulating
    // a mouse.
    emit tree->itemDoubleClicked(days, 0);
    const QString text = designer.report().pages.first().bands.first().objects.first().text;
    // The inserted call has empty parentheses although the signature lists two var parameters.
    EXPECT_TRUE(text.startsWith(QStringLiteral("TableWTRDays()"))) << text.toStdString();
    // Skipped when the variable is unset or empty; otherwise the window is shown with the function
    // tree in front and saved as a picture to look at.
    if (!qEnvironmentVariableIsEmpty("LODRIN_FORMS_KEEP")) {
        designer.resize(1100, 700);
        designer.show();
        designer.findChild<QTabWidget *>()->setCurrentWidget(tree);
        designer.grab().save(QStringLiteral("/tmp/lodrin-designer-functions.png"));
    }
}

} // namespace
