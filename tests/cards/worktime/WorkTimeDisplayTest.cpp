// How the work-time tables present their values, and the filters of the
// report grids and the declines page.
#include "CommonNames.h"
#include "CommonTime.h"
#include "WorkTimeData.h"
#include "WorkTimeDisplay.h"

#include <gtest/gtest.h>

namespace {

// Durations are fractions of a day: 7.5 * hour is 0.3125.
constexpr double hour = 1.0 / 24;

// The column dialog's groups of the report columns: caption and the group
// node's image by the column's work-time category.
TEST(WorkTimeDisplay, ColumnGroupsByCategory)
{
    struct Case
    {
        const char *field;
        const char *caption; // none: not grouped
        int image;
    };
    // A column outside the work-time categories, such as the personnel number LTabN, must give no
    // group at all rather than one with an empty caption.
    const Case cases[] = {
        {"WorkTimeIn", "Отработанное время", -999}, {"UpWorkC", "Переработки", -1006},
        {"LInTDinTo", "Опоздания", -1000},           {"EOutTToOut", "Ранние уходы", -1001},
        {"EInCFrom", "Ранние приходы", -1002},      {"LOutTDinFrom", "Поздние уходы", -1003},
        {"AbsentTFrom", "Отсутствия", -1004},       {"LAbsentTLA", "Прогулы", -1005},
        {"EveningOut", "Вечерние часы", -1007},     {"Night", "Ночные часы", -1008},
        {"LTabN", nullptr, 0},                      {"CFIO", nullptr, 0},
    };
    for (const Case &c : cases) {
        const std::optional<WTColumnGroup> group = WorkTimeColumnGroup(QString::fromLatin1(c.field));
        ASSERT_EQ(group.has_value(), c.caption != nullptr) << c.field;
        // The assertion above makes group and caption present or absent together, so the null
        // caption of an ungrouped column never reaches fromUtf8.
        if (group) {
            EXPECT_EQ(group->caption, QString::fromUtf8(c.caption)) << c.field;
            EXPECT_EQ(group->image, c.image) << c.field;
        }
    }
}

TEST(WorkTimeDisplay, DurationForms)
{
    struct Case
    {
        QVariant days;
        bool floatHour;
        QChar separator;
        QString text;
    };
    // Null gives an empty text, but a real zero is written out as 0 hours 00 minutes. The decimal
    // form keeps at most two digits and drops trailing zeros, so 7.5 hours give "7,5" and 8 hours
    // give "8". The separator passed in is used for the decimal form.
    const Case cases[] = {
        {QVariant(), false, '.', ""},
        {QVariant(), true, '.', ""},
        {7.5 * hour, false, '.', "7ч. 30м."},
        {7.5 * hour, true, ',', "7,5"},
        {7.5 * hour, true, '.', "7.5"},
        {8 * hour, true, ',', "8"},
        {(8 + 5.0 / 60) * hour, true, ',', "8,08"},        // 8.0833 hours
        {0.125 * hour, true, '.', "0.12"},                  // a half hundredth goes to the even one
        {0.135 * hour, true, '.', "0.14"},
        {0.0, false, '.', "0ч. 00м."},
        {25 * hour, false, '.', "25ч. 00м."},               // a duration over a day stays in hours
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkTimeDurationText(c.days, c.floatHour, c.separator), c.text)
            << c.days.toDouble() * 24 << " h, float " << c.floatHour;
}

TEST(WorkTimeDisplay, DayAndNumberTexts)
{
    const int monday = GetDayNumber(QDate(2026, 11, 30));
    EXPECT_EQ(WorkTimeDayText(QVariant()), "");
    // Day 0 marks a total row: it gets the word for a total in place of a date, and no weekday.
    // Null is different and stays empty.
    EXPECT_EQ(WorkTimeDayText(0), "Итого:");
    EXPECT_EQ(WorkTimeDayText(monday), "30.11.2026");
    EXPECT_EQ(WorkTimeWeekDay(monday), GetDayOfWeekName(2)); // Sunday is 1
    EXPECT_EQ(WorkTimeWeekDay(0), "");
    EXPECT_EQ(PersonnelNumberText(0), "");
    EXPECT_EQ(PersonnelNumberText(101), "101");
}

TEST(WorkTimeDisplay, MissingPresenceTimesAreToldInWords)
{
    struct Case
    {
        PresenceColumn column;
        bool missing, arrival;
        QString text;
    };
    // Words replace the column's own text only when the time is missing and the column shows a
    // time; a pure date column keeps its own text. The arrival flag picks between "was already in"
    // and "did not leave", and the combined column puts the date before the words.
    const Case cases[] = {
        {PresenceColumn::Time, true, true, "уже был"},
        {PresenceColumn::DateAndTime, true, true, "01.12.2026 уже был"},
        {PresenceColumn::Date, true, true, "own"},
        {PresenceColumn::Time, true, false, "не уходил"},
        {PresenceColumn::DateAndTime, true, false, "01.12.2026 не уходил"},
        {PresenceColumn::Time, false, true, "own"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PresenceText(c.column, "own", "01.12.2026", c.missing, c.arrival), c.text);

    // A time that is present is shown even with the last flag on; that flag only silences the
    // words for a missing one. The first flag tells whether there is a day, and without it even a
    // present time is dropped.
    const QVariant nine = QDateTime(QDate(2026, 12, 1), QTime(9, 5));
    EXPECT_EQ(FILOTimeText(true, nine, true, true), "09:05:00");
    EXPECT_EQ(FILOTimeText(true, QVariant(), true, false), "уже был");
    EXPECT_EQ(FILOTimeText(true, QVariant(), false, false), "не уходил");
    EXPECT_EQ(FILOTimeText(true, QVariant(), true, true), "") << "the graph's border stands in for the time";
    EXPECT_EQ(FILOTimeText(false, nine, true, false), "") << "no day, no time";
}

TEST(WorkTimeDisplay, RowColours)
{
    struct Case
    {
        int pCard, pDepartment;
        QVariant date;
        bool hasDate;
        std::optional<int> color;
    };
    // Card 0 makes a row a total of a department, or of a firm when the department holds the
    // largest int. This is decided before the date, so card 0 with date 0 is still a department
    // total. A person's total needs a card, a date column and a date of 0. Null has to be told
    // apart first, because a null QVariant converts to 0 as well.
    const Case cases[] = {
        {0, 2147483647, QVariant(), false, ColorFirmTotal},
        {0, 7, QVariant(), false, ColorDepartmentTotal},
        {0, 7, 0, true, ColorDepartmentTotal},
        {5, 7, 0, true, ColorPersonTotal},
        {5, 7, QVariant(), true, std::nullopt}, // a null date is no total
        {5, 7, 739951, true, std::nullopt},
        {5, 7, QVariant(), false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportRowColor(c.pCard, c.pDepartment, c.date, c.hasDate), c.color) << c.pCard << " " << c.pDepartment;
    EXPECT_EQ(OwnRowColor(0, 0), std::nullopt);
    // A colour equal to the second argument counts as no colour of its own, so the row is left
    // unpainted.
    EXPECT_EQ(OwnRowColor(0x123456, 0x123456), std::nullopt);
    EXPECT_EQ(OwnRowColor(0x8080FF, 0), 0x8080FF);
    // Red sits in the lowest byte: 0x8080FF has FF there, which becomes the red part of the
    // QColor.
    EXPECT_EQ(StoredColor(0x8080FF), QColor(0xFF, 0x80, 0x80)) << "stored blue-green-red";
}

TEST(WorkTimeDisplay, EmptyRowsFilterCountsDateTimeDataColumns)
{
    // A column takes part only with its last two flags both on: LInC lacks one of them and CDateIn
    // the other. The first flag matters only while the function's second argument is false, which
    // is why LInTFrom joins the filter in the second call alone.
    const std::vector<WTGridColumn> columns = {
        {"LInT", true, true, true},   {"LInTFrom", false, true, true}, {"CDay", true, false, false},
        {"LInC", true, true, false},  {"CDateIn", true, false, true},
    };
    EXPECT_EQ(GetNotEmptyFilter(columns, false), "(not LInT is Null)");
    EXPECT_EQ(GetNotEmptyFilter(columns, true), "(not LInT is Null)or(not LInTFrom is Null)");
    // With no column to test the filter is empty, without stray brackets.
    EXPECT_EQ(GetNotEmptyFilter({{"LName1", true, true, false}}, true), "");
}

TEST(WorkTimeDisplay, GridFilterJoinsTheTreeAndThePage)
{
    // Parts of one kind are alternatives joined by "or" inside their own brackets, and the kinds
    // are then joined by "and". Two groups and one graph therefore select people of either group
    // who are also on that graph. An empty part adds nothing, so posts leave no trace in the
    // result.
    WTTreeFilterParts parts;
    AddTreeFilterPart(parts.groups, "(PGROUP=1)");
    AddTreeFilterPart(parts.groups, "(PGROUP=1)"); // an equal part is not repeated
    AddTreeFilterPart(parts.groups, "(PGROUP=2)");
    AddTreeFilterPart(parts.graphs, "(PWGRAPH=3)");
    AddTreeFilterPart(parts.posts, "");
    EXPECT_EQ(WorkTimeTreeFilter("", parts), "((PGROUP=1)or(PGROUP=2))and((PWGRAPH=3))");
    EXPECT_EQ(WorkTimeTreeFilter("(PGROUP<>9)", {}), "(PGROUP<>9)");
    EXPECT_EQ(WorkTimeTreeFilter("(PGROUP<>9)", parts), "(PGROUP<>9)and((PGROUP=1)or(PGROUP=2))and((PWGRAPH=3))");
    EXPECT_EQ(WorkTimeGridFilter("", ""), "");
    EXPECT_EQ(WorkTimeGridFilter("(A=1)", ""), "(A=1)");
    EXPECT_EQ(WorkTimeGridFilter("", "(B=2)"), "(B=2)");
    // Each side gets extra brackets only when both are present, so that an "or" inside one of them
    // cannot spill over the "and".
    EXPECT_EQ(WorkTimeGridFilter("(A=1)", "(B=2)"), "((A=1))and((B=2))");
}

TEST(WorkTimeDisplay, DeclinesPageChoice)
{
    // The first number is the choice: 0 for everything, 1 for the card given second, 2 for the
    // decline type given third. The value not chosen is ignored. Rows with card 0 pass both
    // filters, so they stay in the list whichever choice is made.
    EXPECT_EQ(DeclinesPageFilter({0, 5, 0}), "");
    EXPECT_EQ(DeclinesPageFilter({1, 5, 0}), "((PCard=5)or(PCard=0))");
    EXPECT_EQ(DeclinesPageFilter({2, 5, 7}), "((DType=7)or(PCard=0))");
    const QString counts = "(PCard=5 and DType=7)or(PCard=12 and DType=3)"; // a summary's parts
    EXPECT_TRUE(DeclineSummaryShown({0, 99, 0}, counts));
    EXPECT_FALSE(DeclineSummaryShown({1, 5, 0}, counts)) << "the part must be \"(PCard=5)\" as a whole";
    EXPECT_TRUE(DeclineSummaryShown({1, 5, 0}, "(PCard=5)or(PCard=12)"));
    // The closing bracket belongs to the searched text: "(PCard=1)" does not occur in
    // "(PCard=12)", though "(PCard=1" would.
    EXPECT_FALSE(DeclineSummaryShown({1, 1, 0}, "(PCard=12)")) << "card 1 is not card 12";
    EXPECT_TRUE(DeclineSummaryShown({2, 5, 7}, "(DType=7)"));
    EXPECT_FALSE(DeclineSummaryShown({2, 5, 3}, "(DType=7)"));
}

TEST(WorkTimeDisplay, CalendarMarksADayByItsPlanAndDecline)
{
    const int day = GetDayNumber(QDate(2026, 11, 27));
    WTGraphRow work;
    work.D = day;
    work.WGFrom = day;
    work.LWGraph = "Пятидневка";
    // Plan times are moments built from a day and milliseconds since its midnight, so 9 * 3600000
    // is 09:00.
    work.Plan.TFrom = MomentOf(day, 9 * 3600000);
    work.Plan.TTo = MomentOf(day, 17 * 3600000);
    work.Color = ColorWorkDay;
    WTCalendarMark mark = CalendarDayMark(work);
    EXPECT_EQ(mark.color, ColorWorkDay);
    EXPECT_EQ(mark.info, "09:00 17:00");
    EXPECT_EQ(mark.hint, "Пятидневка");

    // The plan's times are copied along with the rest, so this also shows that the decline's code
    // takes the place of "09:00 17:00". The graph's name stays as the first line of the hint, and
    // the decline with its period follows on the second.
    WTGraphRow vacation = work;
    vacation.IsWork = 0;
    vacation.ChCode = "ОТ";
    vacation.LDType = "Отпуск";
    vacation.DFrom = day;
    vacation.DTo = day + 1;
    vacation.Color = ColorAbsence;
    mark = CalendarDayMark(vacation);
    EXPECT_EQ(mark.info, "ОТ");
    EXPECT_EQ(mark.hint, "Пятидневка\nОтпуск с 27.11.2026 по 28.11.2026");

    WTGraphRow off = work;
    // Equal start and end mean that there is no shift. Nothing else differs from the working day
    // above, so the times alone decide.
    off.Plan.TTo = off.Plan.TFrom;
    EXPECT_EQ(CalendarDayMark(off).info, "") << "a day off shows no shift";
}

} // namespace
