#include "FormCalendar.h"

#include "CommonTime.h"
#include "ObjectsFixture.h"

#include <QLabel>

namespace {

class FormCalendarTest : public ::testing::Test
{
protected:
    FormCalendarTest() : panel(calendar.CreateCalendar(&owner)) {}

    int shownRows() const
    {
        int rows = 0;
        for (int row = 0; row < TFormCalendar::WeekRows; ++row)
            rows += TFormCalendar::WeekRow(panel, row)->isVisibleTo(panel) ? 1 : 0;
        return rows;
    }

    QWidget owner;
    TFormCalendar calendar;
    QFrame *panel;
};

TEST_F(FormCalendarTest, MonthsShowTheWeekRowsTheyReach)
{
    const int full = TFormCalendar::TitleHeight + TFormCalendar::WeekdayHeight +
                     TFormCalendar::WeekRows * TFormCalendar::CellHeight;
    struct Case { QDate month; int rows; int firstColumn; };
    const Case cases[] = {
        {QDate(2021, 2, 1), 4, 0}, // February of 28 days from a Monday: four rows
        {QDate(2024, 2, 1), 5, 3}, // February of a year that starts on a Monday begins on a Thursday
        {QDate(2020, 3, 1), 6, 6}, // 31 days from a Sunday
        {QDate(2024, 9, 1), 6, 6}, // 30 days from a Sunday
        {QDate(2023, 4, 1), 5, 5}, // 30 days from a Saturday
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month.toString().toStdString());
        calendar.InitCalendar(panel, c.month, false);
        EXPECT_EQ(shownRows(), c.rows);
        EXPECT_EQ(panel->height(), full - (6 - c.rows) * TFormCalendar::CellHeight);
        QFrame *first = TFormCalendar::DayCell(panel, 0, c.firstColumn);
        EXPECT_EQ(TFormCalendar::DayNumber(first)->text(), "1");
        EXPECT_EQ(first->property("Tag").toInt(), GetDayNumber(c.month));
        EXPECT_EQ(TFormCalendar::CellOfDay(panel, c.month), first);
        if (c.firstColumn > 0) {
            EXPECT_EQ(TFormCalendar::DayCell(panel, 0, c.firstColumn - 1)->property("Tag").toInt(), 0);
        }
        const QDate last = c.month.addMonths(1).addDays(-1);
        EXPECT_EQ(TFormCalendar::DayNumber(TFormCalendar::CellOfDay(panel, last))->text(),
                  QString::number(last.day()));
    }
    calendar.InitCalendar(panel, QDate(2021, 2, 1), true);
    EXPECT_EQ(shownRows(), 6) << "the last weeks shown when asked";
    EXPECT_EQ(panel->height(), full);
}

// Short weekday names, Monday first, fit their columns; the title names the
// month in its own form ("Май", not the "мая" of a date) on a filled band.
TEST_F(FormCalendarTest, WeekdaysStartOnMondayUnderTheMonthsName)
{
    calendar.InitCalendar(panel, QDate(2024, 5, 1), false);
    QStringList names;
    for (int column = 0; column < 7; ++column) {
        QLabel *name = TFormCalendar::WeekdayName(panel, column);
        names << name->text();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << column;
    }
    EXPECT_EQ(names.join(' '), "Пн Вт Ср Чт Пт Сб Вс");
    QLabel *title = TFormCalendar::Title(panel);
    EXPECT_EQ(title->text(), "Май 2024");
    EXPECT_TRUE(title->autoFillBackground()) << "white text needs its dark band";
}

TEST_F(FormCalendarTest, DaysOfTheMonthAloneAreMarked)
{
    calendar.InitCalendar(panel, QDate(2021, 2, 1), true);
    calendar.InitDay(panel, QDate(2021, 2, 23), Qt::yellow, "8", "Holiday");
    QFrame *cell = TFormCalendar::CellOfDay(panel, QDate(2021, 2, 23));
    EXPECT_EQ(cell->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(TFormCalendar::DayInfo(cell)->text(), "8");
    EXPECT_EQ(cell->toolTip(), "Holiday");

    // Dates before the month, and after it (within 31 days of its first
    // day), leave every cell as it was.
    calendar.InitDay(panel, QDate(2021, 1, 31), Qt::red, "x", "x");
    calendar.InitDay(panel, QDate(2021, 3, 2), Qt::red, "x", "x");
    for (int row = 0; row < TFormCalendar::WeekRows; ++row)
        for (int column = 0; column < 7; ++column)
            EXPECT_NE(TFormCalendar::DayInfo(TFormCalendar::DayCell(panel, row, column))->text(), "x");

    const QColor font = TFormCalendar::DayNumber(cell)->palette().color(QPalette::WindowText);
    calendar.InitDay(panel, QDate(2021, 2, 23), font, "7", "");
    EXPECT_EQ(cell->palette().color(QPalette::Window), QColor(Qt::yellow)) << "the font's colour is not applied";
    EXPECT_EQ(TFormCalendar::DayInfo(cell)->text(), "7");

    calendar.InitCalendar(panel, QDate(2021, 2, 1), true);
    EXPECT_TRUE(TFormCalendar::DayInfo(cell)->text().isEmpty()) << "a new month starts clean";
}

} // namespace
