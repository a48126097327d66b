#pragma once
// How the work-time tables present their rows: the texts of durations,
// days and presence times, the colours of rows, and the filter texts of
// the report grids. Plain functions of values, shared by the tables and
// the pages.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// A duration held in days (a date-time difference): empty for null; with
// floatHour the hours rounded to hundredths (halves to even) without
// trailing zeros and with `separator`, else "7ч. 30м.".
QString WorkTimeDurationText(const QVariant &days, bool floatHour, QChar separator);
QString WorkTimeDurationText(const QVariant &days, bool floatHour);
// A day number: empty for null, "Итого:" for 0 (a total row), else its date.
QString WorkTimeDayText(const QVariant &day);
// The week day's name of a day number (none below 1).
QString WorkTimeWeekDay(const QVariant &day);
// A personnel number: empty for 0.
QString PersonnelNumberText(const QVariant &number);

// The text of an arrival (departure) column of a presence interval: its
// own text while the time is known; with the time missing the time column
// says "уже был" ("не уходил") and the date-and-time column shows the date
// followed by it.
enum class PresenceColumn { Date, Time, DateAndTime };
QString PresenceText(PresenceColumn column, const QString &ownText, const QString &dateText, bool timeMissing,
                     bool arrival);
// The first-entry (last-exit) time of a work day: empty without a day; the
// time when known; else "уже был" ("не уходил"), or empty when the graph's
// border stands in for it (nullByGraph).
QString FILOTimeText(bool hasDay, const QVariant &time, bool arrival, bool nullByGraph);

// Colours are stored blue-green-red.
QColor StoredColor(int color);
// The background of a report row: firm and department totals (PCard 0),
// a person's total row (its date column 0; a null date is no total); none
// keeps the grid's own.
std::optional<int> ReportRowColor(int pCard, int pDepartment, const QVariant &date, bool hasDateColumn);
constexpr int ColorFirmTotal = 0xCCFFFF, ColorDepartmentTotal = 0xFFFFCC, ColorPersonTotal = 0xCCFFCC;
// A row's own colour as background: none for 0 or the font's colour.
std::optional<int> OwnRowColor(int color, int fontColor);

// A grid column as the empty-rows filter sees it.
struct WTGridColumn
{
    QString field;
    bool visible = true;
    bool data = true;     // a stored column, not calculated or looked up
    bool dateTime = true; // a moment, time or duration
};
// "(not F is Null)" for each date-time data column (the visible ones unless
// allColumns), joined by "or"; empty when there is none.
QString GetNotEmptyFilter(const std::vector<WTGridColumn> &columns, bool allColumns);

// The checked parts of the work-time tree by kind, each list joined by
// "or" and put in parentheses, in the order groups, firms, departments,
// posts, graphs, after the operator's own restriction.
struct WTTreeFilterParts
{
    QStringList groups, firms, departments, posts, graphs;
};
// Adds a node's part to a kind's list unless an equal part is there.
void AddTreeFilterPart(QStringList &kind, const QString &part);
QString WorkTimeTreeFilter(const QString &base, const WTTreeFilterParts &parts);
// The report grid's filter: the tree's and the page's own, joined.
QString WorkTimeGridFilter(const QString &treeFilter, const QString &extra);

// The declines report page's choice: all, the current person's, or one decline type.
struct WTDeclineChoice
{
    int item = 0;   // 0 "Все", 1 "По человеку", above: a type
    int card = 0;   // the current person
    int typeId = 0; // the type of an item above 1
};
QString DeclinesPageFilter(const WTDeclineChoice &choice);
// Whether a firm or department total of the declines report (PCard 0,
// whose `filter` lists the parts it counts) shows under the choice.
bool DeclineSummaryShown(const WTDeclineChoice &choice, const QString &filter);

// The group a report column is listed under in the column dialog: its
// caption and the group node's image; none for a column of no category.
struct WTColumnGroup
{
    QString caption;
    int image = 0;
};
std::optional<WTColumnGroup> WorkTimeColumnGroup(const QString &fieldName);

struct WTGraphRow;
// How the calendar marks a planned day: its colour, its short text (the
// decline's letter code on a day off work, else the shift's start and end)
// and its hint (the graph, and the decline with its days).
struct WTCalendarMark
{
    int color = 0;
    QString info, hint;
};
WTCalendarMark CalendarDayMark(const WTGraphRow &row);
