/*
 * Turns one person's declines, work graph and journal passages into planned days,
 * first-entry/last-exit rows and presence intervals. A call builds one Run, whose steps hand
 * results on through its fields: the declines come first, because choosing a graph and planning a
 * day both search them, then the passages and the planned days, and the presence results last. The
 * graph in use is a shared pointer that is set again for the day at hand. Plans start as times of
 * day and become moments on the real day, so that shifts and breaks across midnight compare as
 * plain numbers.
 */
#include "WorkTimeSelection.h"

#include "CommonTime.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int firstValidDay = -2147483647; // no DCREATE: the smallest date
constexpr int lastValidDay = 2147483647;   // no DDIVORCE: the largest

// Bit flags: KindEither is KindAbsence and KindWork together, so inKinds can test each bit on its
// own.
enum Kinds { KindAbsence = 1, KindWork = 2, KindEither = 3 };

// An IsWork other than 0 or 1 matches no kind, not even KindEither.
bool inKinds(int isWork, int kinds)
{
    return (isWork == 0 && (kinds & KindAbsence)) || (isWork == 1 && (kinds & KindWork));
}

// Subtracts, adds or replaces by the decline's own values (0: no change).
void changeTimes(int how, qint64 &value, qint64 own)
{
    switch (how) {
    case 1: value -= own; break;
    case 2: value += own; break;
    case 3: value = own; break;
    default: break;
    }
}

// The midpoint of the off-duty time after a shift from in to out (times of
// day), counted from the work day's midnight.
qint64 offDutyMidpoint(qint64 in, qint64 out)
{
    // Equal times count as a full 24 hours. A shift 09:00-18:00 leaves 15 hours off, so the
    // midpoint is 18:00 + 7:30 = 25:30, less a day: 01:30. A shift 20:00-08:00 gives 08:00 + 6:00
    // = 14:00 with no day taken off, as it ends on the next day. 06:00-14:00 gives -2:00, which is
    // 22:00 of the day before. With 0 and 0 the result is 0, so work days are then calendar days.
    const bool passesMidnight = out <= in;
    if (passesMidnight)
        out += msPerDay;
    return out % msPerDay + (msPerDay - (out - in)) / 2 - (passesMidnight ? 0 : msPerDay);
}

} // namespace

TWGroupDecline MakeGroupDecline(const TWGDecRow &row, QString *why)
{
    TWGroupDecline decline{row, {}, true};
    try {
        decline.filter = FilterExpression(row.Params, GroupDeclineFilterSyntax());
    } catch (const EFilterSyntax &error) {
        // The row is still returned, with an empty filter; fillDeclines tests readable before it
        // asks the filter, so such a row reaches nobody. The reason is written only on failure,
        // and the caller may pass no place for it.
        decline.readable = false;
        if (why)
            *why = error.why();
    }
    return decline;
}

// A binary search, so graph must be in ascending D; planDays appends its rows that way. The
// pointer stays good only while graph is not changed.
const WTGraphRow *WorkTimeSelection::plannedDay(int day) const
{
    const auto found = std::lower_bound(graph.begin(), graph.end(), day, [](const WTGraphRow &row, int d) { return row.D < d; });
    return found != graph.end() && found->D == day ? &*found : nullptr;
}

// The state of one selection: the caller's arguments and the graph in use.
struct TWorkTimeSelector::Run
{
    const TWorkTimeSelector &self;
    const WTPerson &person;
    int dFrom, dTo;
    WorkTimeSelection out;
    const TWGraphicsData *graphic = nullptr; // PWGraphic
    std::vector<TWTimeMark> marks;           // WTimes

    int firstDay() const { return person.DCreate > 0 ? person.DCreate : firstValidDay; }
    int lastDay() const { return person.DDivorce > 0 ? person.DDivorce : lastValidDay; }
    const TWorkTimeParams &params() const { return self.m_params; }
    const TWGraphicsData *find(int id) const { return FindWGraphic(self.m_model.graphs, id); }

    // Adds the occurrences without clipping them to the period; findDecline checks the day itself,
    // so those outside it do no harm.
    void addDecline(const TWGDecRow &row)
    {
        if (row.Par[4] == 0) {
            addOccurrence(row, row.DFrom, row.DTo);
            return;
        }
        // A yearly decline: its occurrences in the years around the period.
        const QDate from = GetDateOfDay(row.DFrom), to = GetDateOfDay(row.DTo);
        // The years are first limited to the period, so a decline valid for decades costs only a
        // few rounds. One more year on each side catches an occurrence that crosses New Year: for
        // January 2023, one from 28 December to 3 January is found in the round for 2022.
        const int year1 = dFrom > row.DFrom ? GetDateOfDay(dFrom).year() : from.year();
        const int year2 = dTo < row.DTo ? GetDateOfDay(dTo).year() : to.year();
        for (int year = year1 - 1; year <= year2 + 1; ++year) {
            const QDate start = occurrenceDate(year, from);
            QDate end = occurrenceDate(year, to);
            // With 28 December to 3 January, both dates in the same year would have the end before
            // the start, so the end moves to the next year.
            if (start > end)
                end = occurrenceDate(year + 1, to);
            // Only occurrences lying wholly within the stored dates count; one cut by either end
            // is left out.
            if (GetDayNumber(start) >= row.DFrom && GetDayNumber(end) <= row.DTo)
                addOccurrence(row, GetDayNumber(start), GetDayNumber(end));
        }
    }

    // The day and month of a date in another year; 29 February falls on
    // the 28th in a year without it, so the decline still has its day.
    static QDate occurrenceDate(int year, const QDate &date)
    {
        const QDate moved(year, date.month(), date.day());
        return moved.isValid() ? moved : QDate(year, date.month(), 28);
    }

    // DFrom and DTo are those of the occurrence, while the Key fields keep the stored row's dates,
    // so a yearly decline can still be traced to its row.
    void addOccurrence(const TWGDecRow &row, int first, int last)
    {
        TWDeclineData decline;
        decline.PCard = row.PCard;
        decline.DFrom = first;
        decline.DTo = last;
        decline.KeyDFrom = row.DFrom;
        decline.KeyDTo = row.DTo;
        decline.DType = row.DType;
        decline.PWGraph = row.PWGraph;
        decline.Par = row.Par;
        decline.Day = row.Day;
        decline.Params = row.Params;
        // An unknown type leaves DecName empty, and findDecline then passes the decline over.
        if (const TWDecNameData *name = FindWDecName(self.m_model.decNames, row.DType))
            decline.DecName = *name;
        out.declines.push_back(decline);
    }

    // The order of adding is the order of precedence: findDecline takes the first match, so a
    // person's own decline wins over a group one.
    void fillDeclines(const std::vector<TWGDecRow> &own, const std::vector<TWGroupDecline> &groups)
    {
        for (const TWGDecRow &row : own)
            if (row.DTo >= dFrom && row.DFrom <= dTo)
                addDecline(row);
        // The values carry no names, so their order is what ties them to the filter's fields.
        const QVariantList need = {person.PGroup, person.PFirm, person.PDepartment, person.PPost, person.PWGraph};
        for (const TWGroupDecline &group : groups)
            if (group.readable && group.row.DTo >= dFrom && group.row.DFrom <= dTo && group.filter.matches(need))
                addDecline(group.row);
    }

    // What it returns has a DecName, which is why callers use that without a test. The pointer
    // leads into out.declines, so nothing may be added to that list after fillDeclines.
    const TWDeclineData *findDecline(int kinds, int day) const
    {
        for (const TWDeclineData &decline : out.declines)
            if (decline.DFrom <= day && day <= decline.DTo && decline.DecName && inKinds(decline.DecName->IsWork, kinds))
                return &decline;
        return nullptr;
    }

    // Leaves the graph for the day in `graphic` and returns the decline that was found. The
    // decline's own graph comes first, then graphId, then the default if UseDefWG is set.
    const TWDeclineData *selectDayGraphic(int graphId, int kinds, int day)
    {
        const TWDeclineData *decline = findDecline(kinds, day);
        int id = decline ? decline->PWGraph : 0;
        if (id == 0)
            id = graphId;
        if (id == 0 && params().UseDefWG)
            id = params().DefaultWG;
        // Neighbouring days mostly share a graph, so the lookup is repeated only when the ID
        // changes.
        if (!graphic || graphic->ID != id)
            graphic = find(id);
        // Catches an ID that names no known graph; the earlier default covers only the case of no
        // ID.
        if (!graphic && params().UseDefWG)
            graphic = find(params().DefaultWG);
        return decline;
    }

    // The plan of a day by a graph (and a decline) and the first day of the
    // date block used (0: none).
    static std::pair<TWGDaysData, int> workGraphDay(const TWGraphicsData *graph, const TWDeclineData *decline, int day)
    {
        TWGDaysData plan;
        if (!graph)
            return {plan, 0};
        // With Par[7] set, days are counted from the decline's start: its first day becomes day
        // Par[7], the next Par[7] + 1, whatever the calendar date.
        const int d = decline && decline->Par[7] != 0 ? day - decline->DFrom + decline->Par[7] : day;
        // Searching backwards finds the latest block that has begun by d, which relies on WGDates
        // being in ascending DFrom.
        const auto block = std::find_if(graph->WGDates.rbegin(), graph->WGDates.rend(),
                                        [d](const TWGDatesData &b) { return b.DFrom <= d; });
        if (block == graph->WGDates.rend() || block->WGDays.empty())
            return {plan, 0};
        const qint64 n = qint64(block->WGDays.size());
        // The block's days repeat as a cycle. In a block of 7 days from day 100, day 110 is 10
        // days on, and 10 % 7 = 3 picks the fourth entry.
        plan = block->WGDays[size_t(((qint64(d) - block->DFrom) % n + n) % n)];
        if (decline) {
            // Par[5] rules the shift, break, evening and night values, Par[6] the rest. Both apply
            // while the plan still holds times of day, so this has to come before toMoments.
            const TWGDaysData &own = decline->Day;
            for (auto [value, ownValue] : {std::pair{&plan.TFrom, own.TFrom}, {&plan.TTo, own.TTo},
                                           {&plan.TDinFrom, own.TDinFrom}, {&plan.TDinTo, own.TDinTo},
                                           {&plan.EvenStart, own.EvenStart}, {&plan.EvenStop, own.EvenStop},
                                           {&plan.NightStart, own.NightStart}, {&plan.NightStop, own.NightStop}})
                changeTimes(decline->Par[5], *value, ownValue);
            for (auto [value, ownValue] : {std::pair{&plan.TEIn, own.TEIn}, {&plan.TLIn, own.TLIn},
                                           {&plan.TEOut, own.TEOut}, {&plan.TLOut, own.TLOut},
                                           {&plan.TAbsent, own.TAbsent}, {&plan.TLAbsent, own.TLAbsent}})
                changeTimes(decline->Par[6], *value, ownValue);
        }
        // Uses the real day, not d, since d may be a count from the decline's start.
        toMoments(plan, day);
        return {plan, block->DFrom};
    }

    // Moves the shift and break onto the day; the other fields stay as they are. The steps build
    // on each other: the shift's end must be settled before the break is placed against it.
    static void toMoments(TWGDaysData &plan, int day)
    {
        const Moment midnight = MomentOf(day, 0);
        plan.TFrom += midnight;
        plan.TTo += midnight;
        plan.TDinFrom += midnight;
        plan.TDinTo += midnight;
        // Four equal moments mark a day off. This must return before the next test, which would
        // turn equal start and end into a 24-hour shift.
        if (plan.TFrom == plan.TTo && plan.TFrom == plan.TDinFrom && plan.TFrom == plan.TDinTo)
            return; // a day off
        if (plan.TTo <= plan.TFrom)
            plan.TTo += msPerDay;
        // For a shift 20:00-08:00, a break 00:30-01:00 belongs to the next day and becomes
        // 24:30-25:00, before the end at 32:00.
        if (plan.TDinFrom < plan.TFrom) {
            plan.TDinFrom += msPerDay;
            plan.TDinTo += msPerDay;
        }
        if (plan.TDinTo < plan.TDinFrom)
            plan.TDinTo += msPerDay;
        // A break that does not end before the shift does is dropped. For 09:00-18:00 with a break
        // of 0 and 0, the step above makes it 24:00, past 18:00, so it ends here as 0 and 0.
        if (plan.TDinFrom >= plan.TTo || plan.TDinTo >= plan.TTo)
            plan.TDinFrom = plan.TDinTo = 0;
    }

    // The decline's PCard replaces the person's ID that planDays put in the row.
    static void takeDecline(WTGraphRow &row, const TWDeclineData &decline)
    {
        row.DFrom = decline.DFrom;
        row.DTo = decline.DTo;
        row.KeyDFrom = decline.KeyDFrom;
        row.KeyDTo = decline.KeyDTo;
        row.DType = decline.DType;
        row.PCard = decline.PCard;
    }

    static void takeGraph(WTGraphRow &row, const TWGraphicsData &graph)
    {
        row.PWGraph = graph.ID;
        row.LWGraph = graph.Name;
        row.CalcMode = graph.CalcMode;
    }

    // Plans the days within both the period and the person's employment. A work decline shapes the
    // plan first, then an absence is laid over it. A day without any graph gets no row, so
    // plannedDay finds none for it.
    void planDays()
    {
        // The max keeps a reversed period from becoming a huge size when converted to unsigned.
        out.graph.reserve(size_t(std::max(0, dTo - dFrom + 1)));
        for (int day = std::max(dFrom, firstDay()); day <= dTo && day <= lastDay(); ++day) {
            const TWDeclineData *dec1 = selectDayGraphic(person.PWGraph, KindWork, day);
            if (!graphic)
                continue;
            WTGraphRow row;
            row.D = day;
            row.PCard = person.ID;
            takeGraph(row, *graphic);
            if (dec1) {
                takeDecline(row, *dec1);
                row.LDType = dec1->DecName->SName;
                row.IsWork = dec1->DecName->IsWork;
                if (dec1->DecName->Color)
                    row.Color = dec1->DecName->Color;
            }
            const auto [plan, wgFrom] = workGraphDay(graphic, dec1, day);
            if (wgFrom > 0) {
                row.WGFrom = wgFrom;
                if (!row.Color)
                    row.Color = plan.isDayOff() ? ColorDayOff : ColorWorkDay;
                // A day off takes over only the four shift and break times; the rest of the plan
                // keeps its defaults.
                if (plan.isDayOff()) {
                    row.Plan.TFrom = plan.TFrom;
                    row.Plan.TTo = plan.TTo;
                    row.Plan.TDinFrom = plan.TDinFrom;
                    row.Plan.TDinTo = plan.TDinTo;
                } else {
                    row.Plan = plan;
                }
            }
            if (const TWDeclineData *dec0 = findDecline(KindAbsence, day))
                applyAbsence(row, *dec0, day);
            out.graph.push_back(row);
        }
    }

    // Overwrites what a work decline put in the row. The absence's own graph is used if it exists,
    // but `graphic` itself is left alone.
    void applyAbsence(WTGraphRow &row, const TWDeclineData &dec0, int day)
    {
        takeDecline(row, dec0);
        const TWGraphicsData *g = graphic;
        if (dec0.PWGraph != 0 && dec0.PWGraph != g->ID)
            if (const TWGraphicsData *own = find(dec0.PWGraph))
                g = own;
        takeGraph(row, *g);
        const TWDecNameData &type = *dec0.DecName;
        row.LDType = type.SName;
        row.DigCode = type.DigCode;
        row.ChCode = type.ChCode;
        row.OtrabotanoZa = type.OtrabotanoZa;
        row.PoPrichinam = type.PoPrichinam;
        row.Fact = type.Fact;
        row.IsWork = type.IsWork;
        row.Color = type.Color ? type.Color : ColorAbsence;
        // Only for such types is the plan computed again with the absence's values, and a day off
        // does not replace it. For other types the row keeps the plan made by planDays.
        if (type.OtrabotanoZa > 0) {
            const auto [plan, wgFrom] = workGraphDay(g, &dec0, day);
            if (wgFrom > 0) {
                row.WGFrom = wgFrom;
                if (!plan.isDayOff())
                    row.Plan = plan;
            }
        }
    }

    // The person's passages of the period as moments with a direction.
    void readMarks(const std::vector<JournalRow> &journal)
    {
        // Room for the two marks that intervals may add at the ends.
        marks.reserve(journal.size() + 2);
        const Moment first = MomentOf(firstDay() == firstValidDay ? -1000000000 : firstDay(), 0);
        const Moment last = lastDay() == lastValidDay ? std::numeric_limits<Moment>::max() : CorrectDate(MomentOf(lastDay(), 0));
        for (const JournalRow &row : journal) {
            const Moment moment = MomentOf(row.D, row.T);
            if (moment < first)
                continue;
            // Stopping here instead of skipping relies on the journal being in time order.
            if (moment > last)
                break;
            if (row.Event != 91 && row.Event != 100 && row.Event != 116)
                continue;
            if (row.Event == 100 && row.PAZoneIn == 0 && row.PAZoneOut == 0 && (row.CommentType == 78 || row.CommentType == 80))
                continue;
            // Called for the graph it leaves in `graphic`; the decline it returns is not needed.
            // Work and absence declines both count here, unlike in planDays.
            selectDayGraphic(person.PWGraph, KindEither, row.D);
            TWTimeMark mark{moment, DirNone, 0};
            // A direction is given only when the zones differ and the graph has one of them;
            // otherwise the mark stays DirNone, which firstInLastOut may still use and intervals
            // drops.
            if (!self.m_kandrelOn && graphic && row.PAZoneIn != row.PAZoneOut) {
                if (graphic->hasZone(row.PAZoneIn))
                    mark.Dir = DirIn;
                if (graphic->hasZone(row.PAZoneOut))
                    mark.Dir = DirOut;
            }
            marks.push_back(mark);
        }
    }

    // Also sets `graphic` to the graph of the planned row. When true, firstInLastOut ignores marks
    // without a direction.
    bool zonesKnown(const WTGraphRow &row)
    {
        graphic = find(row.PWGraph);
        return graphic && !graphic->WGZones.empty() && !self.m_kandrelOn;
    }

    // Groups the marks into work days split at the middle of the off-duty time, so a night shift
    // stays on one row. On days without a shift, the latest shift met still sets the split. Needs
    // the planned days.
    void firstInLastOut()
    {
        std::stable_sort(marks.begin(), marks.end(), [](const TWTimeMark &a, const TWTimeMark &b) { return a.Time < b.Time; });
        Moment shiftIn = 0, shiftOut = 0; // of the latest working day met
        FILORow *current = nullptr;
        for (const TWTimeMark &mark : marks) {
            bool known = false;
            if (const WTGraphRow *row = out.plannedDay(DayOf(mark.Time))) {
                known = zonesKnown(*row);
                if (row->hasShift()) {
                    shiftIn = row->Plan.TFrom;
                    shiftOut = row->Plan.TTo;
                }
            }
            if (known && mark.Dir == DirNone)
                continue;
            const qint64 midpoint = offDutyMidpoint(TimeOfDay(shiftIn), TimeOfDay(shiftOut));
            // Moving the mark back by the midpoint makes its calendar day the work day. With a
            // shift 20:00-08:00 (midpoint 14:00), an exit on day 6 at 08:00 becomes day 5 at 18:00
            // and joins the entry of day 5.
            const Moment shifted = mark.Time - midpoint;
            const int workDay = DayOf(shifted);
            if (!current || current->D != workDay) {
                // A new shift can move the midpoint so that a later mark would fall on an earlier
                // work day than the current row; with known zones it stays on that row.
                const bool stays = known && current && MomentOf(current->D, 0) + midpoint >= shifted;
                if (!stays) {
                    // The row is completed before the next is added, because push_back may move
                    // the rows and leave `current` dangling.
                    if (current)
                        postFILO(*current);
                    out.filo.push_back(FILORow{workDay, {}, {}, {}, {}, {}});
                    current = &out.filo.back();
                }
            }
            // A mark without a direction passes both tests, so a lone one is first entry and last
            // exit at once.
            if (mark.Dir != DirOut && (!current->TimeIn || *current->TimeIn > mark.Time))
                current->TimeIn = mark.Time;
            if (mark.Dir != DirIn && (!current->TimeOut || *current->TimeOut < mark.Time))
                current->TimeOut = mark.Time;
        }
        if (current)
            postFILO(*current);
    }

    // Completes a row from the day's plan: fills a missing side, then takes the lateness, early
    // leaving and work time. Filling comes first, so a side taken from the plan shows no lateness
    // or early leaving.
    void postFILO(FILORow &row) const
    {
        Moment breakFrom = 0, breakTo = 0;
        const WTGraphRow *plan = out.plannedDay(row.D);
        if (plan && plan->hasShift()) {
            const Moment wf = plan->Plan.TFrom, wt = plan->Plan.TTo;
            if (!row.TimeIn && !row.TimeOut) {
                if (params().NullInByWGFromFIFO)
                    row.TimeIn = wf;
                if (params().NullOutByWGToFIFO)
                    row.TimeOut = wt;
            } else if (!row.TimeOut) {
                // The planned end is used only if it is not before the entry, otherwise the work
                // time would be negative; the opposite case below mirrors this.
                if (params().NullOutByWGToFIFO && wt >= *row.TimeIn)
                    row.TimeOut = wt;
            } else if (!row.TimeIn) {
                if (params().NullInByWGFromFIFO && wf <= *row.TimeOut)
                    row.TimeIn = wf;
            }
            if (row.TimeIn && *row.TimeIn > wf)
                row.LInT = *row.TimeIn - wf;
            if (row.TimeOut && *row.TimeOut < wt)
                row.EOutT = wt - *row.TimeOut;
            if (params().ExcludeDinnerFIFO && plan->Plan.TDinFrom != plan->Plan.TDinTo) {
                // Only the part of the break within the presence is deducted. For a break
                // 13:00-14:00 and an entry at 13:30, that is 30 minutes; for an entry at 14:30,
                // the start passes the end and nothing is deducted.
                breakFrom = std::max(plan->Plan.TDinFrom, row.TimeIn.value_or(0));
                breakTo = std::min(plan->Plan.TDinTo, row.TimeOut.value_or(0));
                if (breakFrom > breakTo)
                    breakFrom = breakTo = 0;
            }
        }
        // The first and last milliseconds both count, hence the + 1; entry and exit at the same
        // moment give 1.
        if (row.TimeIn && row.TimeOut)
            row.WorkTime = (*row.TimeOut - *row.TimeIn) - (breakTo - breakFrom) + 1;
    }

    // Pairs entries with exits. It removes and adds marks, so it has to run after firstInLastOut,
    // which needs them as they were read.
    void intervals()
    {
        std::erase_if(marks, [](const TWTimeMark &m) { return m.Dir == DirNone; });
        if (marks.empty())
            return;
        // Without a closing exit, a last entry would have no partner and its interval would be
        // lost.
        if (marks.back().Dir == DirIn)
            marks.push_back({CorrectDate(MomentOf(dTo, 0)) + 1, DirOut, 0});
        // Placed 1 ms before the period, so that the clipping below recognises it and leaves the
        // entry time empty.
        if (marks.front().Dir == DirOut)
            marks.insert(marks.begin(), {MomentOf(dFrom, 0) - 1, DirIn, 0});
        // Reduces each run of equal directions to one mark. After an erase the index stays, so
        // three entries in a row are also brought down to one. The list then alternates from an
        // entry to an exit, and the loop below can step by two.
        for (size_t i = 0; i + 1 < marks.size();) {
            if (marks[i].Dir != marks[i + 1].Dir) {
                ++i;
                continue;
            }
            const bool keepFirst = marks[i].Dir == DirIn ? params().In1In2AsIn1 : params().Out1Out2AsOut1;
            marks.erase(marks.begin() + std::ptrdiff_t(keepFirst ? i + 1 : i));
        }
        out.workTime.reserve(marks.size() / 2);
        for (size_t i = 0; i + 1 < marks.size(); i += 2) {
            Moment start = marks[i].Time, end = marks[i + 1].Time;
            WorkTimeRow row{DayOf(start), TimeOfDay(start), DayOf(end), TimeOfDay(end), 0};
            // An interval from before the period is counted from its first midnight; the empty
            // TimeIn shows that no entry was made at that moment.
            if (DayOf(start) < dFrom) {
                start = MomentOf(dFrom, 0);
                row.DateIn = dFrom;
                row.TimeIn.reset();
            }
            if (DayOf(end) > dTo) {
                end = CorrectDate(MomentOf(dTo, 0));
                row.DateOut = dTo;
                row.TimeOut.reset();
            }
            row.WorkTime = end - start + 1;
            out.workTime.push_back(row);
        }
    }
};

// The model is kept by reference and must outlive the selector; the parameters are copied.
TWorkTimeSelector::TWorkTimeSelector(const WorkTimeModel &model, const TWorkTimeParams &params, bool kandrelOn)
    : m_model(model), m_params(params), m_kandrelOn(kandrelOn)
{
}

WorkTimeSelection TWorkTimeSelector::SelectWorkTime(const WTPerson &person, int dFrom, int dTo,
                                                    const std::vector<TWGDecRow> &ownDeclines,
                                                    const std::vector<TWGroupDecline> &groupDeclines,
                                                    const std::vector<JournalRow> &journal, bool onlyWGraph) const
{
    Run run{*this, person, dFrom, dTo, {}, nullptr, {}};
    run.fillDeclines(ownDeclines, groupDeclines);
    // With onlyWGraph no marks are read, so the presence steps below are skipped and their tables
    // stay empty.
    if (!onlyWGraph)
        run.readMarks(journal);
    run.planDays();
    if (!run.marks.empty()) {
        run.firstInLastOut();
        run.intervals();
    }
    // A member of a local object is not moved on return by itself; without std::move the tables
    // would be copied.
    return std::move(run.out);
}
