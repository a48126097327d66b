#pragma once
// The five report tables of a work-time report run, kept in memory only.
// Person columns are stored once per person (and per summary row); the day
// table keeps only the categories a row has (rows are sparse), so that a
// month of ten thousand persons stays small.
#include "WorkTimeData.h"

#include <QStringList>
#include <QVariant>

#include <array>
#include <deque>
#include <optional>
#include <vector>

// Firm summary rows carry this department.
constexpr int FirmSummaryDepartment = 2147483647;

// The person columns of every report table.
struct WTRPersonColumns
{
    int PCard = 0, PGroup = 0, PFirm = 0, PDepartment = 0, PPost = 0, PWGraph = 0, LTabN = 0;
    QString LName1, LName2, LName3, LGroup, LFirm, LDepartment, LPost, LWGraph;
};

// Category numbers 0 .. 22; 20 and 21 are never written.
constexpr int WTCategoryCount = 23;
bool IsReportCategory(int category);
bool HasCountColumn(int category);

// One category's value on a row: its time and count; on a day row also the
// earliest start and the latest end (times of day).
struct WTRValue
{
    quint8 Category = 0;
    qint64 T = 0;
    qint64 C = 0;
    qint64 In = -1, Out = -1;
};

struct WTReportRow // TableWTReport: one per person, firm and department
{
    int person = 0; // index into WorkTimeReportTables::persons
    std::array<std::optional<WTRValue>, WTCategoryCount> values;
};

struct WTRDayRow // TableWTRDays
{
    int person = 0;
    int D = 0; // 0 on total and summary rows
    std::vector<WTRValue> values; // only the categories the row has
    WTRValue *find(int category);
    const WTRValue *find(int category) const;
};

struct WTRWorkTimeRow // TableWTRWorkTime
{
    int person = 0;
    std::optional<int> DateIn, DateOut;
    std::optional<qint64> TimeIn, TimeOut;
    qint64 WorkTime = 0;
};

struct WTRDeclineRow // TableWTRDeclines
{
    int person = 0;
    std::optional<int> PWGraph; // the decline's own graph
    std::optional<QString> LWGraph;
    std::optional<int> DFrom, DTo, DType, DigCode, OtrabotanoZa, PoPrichinam;
    std::optional<QString> LDType, ChCode;
    QString Filter;
};

struct WTRFILORow // TableWTRFILO
{
    int person = 0;
    int D = 0;
    std::optional<Moment> TimeIn, TimeOut;
    std::optional<qint64> WorkTime, LInT, EOutT;
};

// A column of a report table as a report or a file sees it.
struct WTRColumn
{
    enum Kind { Integer, Text, Day, TimeOfDay, Milliseconds, Moment, Duration, Count };
    QString name;
    Kind kind = Integer;
    QString label;
};

struct WorkTimeReportTables
{
    // Growing tables of many rows: deques, which never move their rows.
    std::deque<WTRPersonColumns> persons;
    std::deque<WTReportRow> report;
    std::deque<WTRDayRow> days;
    std::deque<WTRWorkTimeRow> workTime;
    std::deque<WTRDeclineRow> declines;
    std::deque<WTRFILORow> filo;
    QString indexName = QStringLiteral("IDs");

    void clear();

    // The tables by name, as the report tools ask for them.
    static const QStringList &tableNames(); // TableWTReport, TableWTRDays, ...
    std::vector<WTRColumn> columns(const QString &table) const;
    size_t rowCount(const QString &table) const;
    // The value of a row (in the order of the index) and column; null when empty.
    QVariant value(const QString &table, size_t row, int column) const;

    // Orders every table by the index named in indexName.
    void applyIndex();

private:
    std::array<std::vector<size_t>, 5> m_order;
    QVariant rawValue(int table, size_t row, const QString &column) const;
    static std::vector<WTRColumn> tableColumns(int table);
    static const std::vector<WTRColumn> &columnsOf(int table);
};
