#pragma once
// The data the work-time accounting rests on, as plain values: work graphs
// with their date blocks and cycle days, decline types, declines, moments
// of presence and the rows of one person's selection.
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// A moment: milliseconds since the start of day number 0 (the journal's D
// times a day plus its T). Times of day and durations are milliseconds too.
using Moment = qint64;
constexpr qint64 msPerDay = 86400000;

inline Moment MomentOf(int day, qint64 ms) { return qint64(day) * msPerDay + ms; }
inline int DayOf(Moment moment) { return int(moment >= 0 ? moment / msPerDay : (moment - msPerDay + 1) / msPerDay); }
inline qint64 TimeOfDay(Moment moment) { return moment - qint64(DayOf(moment)) * msPerDay; }
inline Moment Midnight(Moment moment) { return qint64(DayOf(moment)) * msPerDay; }
// The last millisecond (23:59:59.999) of the moment's day.
inline Moment CorrectDate(Moment moment) { return Midnight(moment) + msPerDay - 1; }

// Calculation modes of a work graph (WGRAPHS.PAR1).
enum class CalcMode { Standard = 0, FirstInLastOut = 1, ByWorkTime = 2 };

// One day of a graph's cycle (WGDAYS, or a decline's own times). In a graph
// all fields are times of day; in a computed plan the first four are moments.
struct TWGDaysData
{
    qint64 TFrom = 0, TTo = 0, TDinFrom = 0, TDinTo = 0;
    qint64 TEIn = 0, TLIn = 0, TEOut = 0, TLOut = 0;
    qint64 TAbsent = 0, TLAbsent = 0;
    qint64 EvenStart = 0, EvenStop = 0, NightStart = 0, NightStop = 0;
    bool isDayOff() const { return TFrom == TTo; }
};

struct TWGDatesData
{
    int ID = 0;
    int DFrom = 0; // day number of the block's first day
    std::vector<TWGDaysData> WGDays; // the cycle, in ID order
};

struct TWGraphicsData
{
    int ID = 0;
    QString Name;
    int CalcMode = 0;
    std::vector<int> WGZones; // ascending
    std::vector<TWGDatesData> WGDates; // by DFROM, then ID
    bool hasZone(int zone) const;
};

// A decline type (WDECNAME).
struct TWDecNameData
{
    int ID = 0;
    QString SName, LName;
    int DigCode = 0;
    QString ChCode;
    int OtrabotanoZa = 0, PoPrichinam = 0, Fact = 0, IsWork = 0;
    int Color = 0;
};

// A stored decline row (WGDECS), as read: a person's own (PCard set) or a
// group decline (PCard 0) with its filter text.
struct TWGDecRow
{
    int PCard = 0, DFrom = 0, DTo = 0, DType = 0, PWGraph = 0;
    QString Params;
    std::array<int, 10> Par{}; // PAR1 .. PAR10
    TWGDaysData Day;
};

// One occurrence of a decline for the person being selected. The decline
// type is held as a copy: a refresh of the types' cache cannot leave it
// pointing at freed memory.
struct TWDeclineData
{
    int PCard = 0, DFrom = 0, DTo = 0, KeyDFrom = 0, KeyDTo = 0, DType = 0, PWGraph = 0;
    std::array<int, 10> Par{}; // Par[0] is PAR1
    TWGDaysData Day;
    std::optional<TWDecNameData> DecName;
    QString Params; // the group filter of a group decline
};

// A moment of presence (`Dir`: 0 entry, 1 exit, 15 no direction; the day
// classification writes `Zone` and uses plan directions 3 .. 14).
struct TWTimeMark
{
    Moment Time = 0;
    quint8 Dir = 15;
    quint8 Zone = 0;
};
enum : quint8 { DirIn = 0, DirOut = 1, DirNone = 15 };

// Colours of planned days (blue-green-red as stored).
constexpr int ColorWorkDay = 0x80FF80;
constexpr int ColorDayOff = 0x8080FF;
constexpr int ColorAbsence = 0x80FFFF;

// One planned day of a person (TableWTGraph).
struct WTGraphRow
{
    int D = 0;
    int PWGraph = 0;
    QString LWGraph;
    int WGFrom = 0; // 0: the graph has no block for the day (no times)
    TWGDaysData Plan; // TFrom .. TDinTo as moments
    int PCard = 0, DFrom = 0, DTo = 0, KeyDFrom = 0, KeyDTo = 0, DType = 0;
    QString LDType;
    int DigCode = 0;
    QString ChCode;
    int OtrabotanoZa = 0, PoPrichinam = 0, Fact = 0, IsWork = 1;
    int Color = 0;
    int CalcMode = 0;
    bool hasShift() const { return Plan.TFrom != Plan.TTo; }
};

// One presence interval (TableWorkTime); an empty time marks an interval
// open at the period's border.
struct WorkTimeRow
{
    int DateIn = 0;
    std::optional<qint64> TimeIn;
    int DateOut = 0;
    std::optional<qint64> TimeOut;
    qint64 WorkTime = 0;
    Moment start() const { return MomentOf(DateIn, TimeIn.value_or(0)); }
    Moment end() const { return MomentOf(DateOut, TimeOut.value_or(msPerDay - 1)); }
};

// One work day's first entry and last exit (TableFILO).
struct FILORow
{
    int D = 0;
    std::optional<Moment> TimeIn, TimeOut;
    std::optional<qint64> WorkTime, LInT, EOutT;
};

// The fields of a card (CARDS) the accounting reads.
struct WTPerson
{
    int ID = 0, N = 0;
    QString Name1, Name2, Name3;
    int PGroup = 0, PFirm = 0, PDepartment = 0, PPost = 0, PWGraph = 0;
    QString LGroup, LFirm, LDepartment, LPost, LWGraph;
    int DCreate = 0, DDivorce = 0; // day numbers, 0 when not set
};

// Categories of work time (the TWorkTime enumeration of the reports).
enum WTCategory : quint8 {
    wtWorkTime = 0, wtUpWork, wtLIn, wtLInTFrom, wtLInDin, wtEOut, wtEOutTTo, wtEOutDin, wtEIn, wtEInTFrom,
    wtEInDin, wtLOut, wtLOutTTo, wtLOutDin, wtAbsent, wtAbsentTFrom, wtLAbsent, wtLAbsentTFrom, wtLAbsentLA,
    wtEvening, wtNight = 22, wt_nil = 25
};

// The category a report column belongs to (25 for none): the first of a
// fixed list of texts that the name holds, without regard to case.
int GetWorkTimeCategory(const QString &fieldName);

// The graph with that id; none for 0 or an unknown id.
const TWGraphicsData *FindWGraphic(const std::vector<TWGraphicsData> &graphs, int id);
const TWDecNameData *FindWDecName(const std::vector<TWDecNameData> &names, int id);
