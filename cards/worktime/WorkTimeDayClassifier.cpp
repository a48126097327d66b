/*
 * Turns each planned day of a person into booked intervals of worked time, lateness, early leave,
 * absence, extra work and evening or night work. A day first gets a time window bounded by its
 * neighbours, so the rows must come in day order. The first-in-last-out mode then books straight
 * from the filo rows, while the other modes walk the presence intervals. Only the standard mode
 * with a shift goes further: plan marks and presence marks are sorted into one timeline, cut into
 * segments and scanned by small state machines. All of them book into the one shared interval
 * list.
 */
#include "WorkTimeDayClassifier.h"

#include <algorithm>

namespace {

// A zone is the direction of the last plan mark passed: 4 to 6 run from the shift's start to the
// break, 10 to 12 from the break's end to the shift's end. Without a break the marks 6 to 11 are
// missing and zone 5 lasts until mark 12, so the test still covers the whole shift.
bool insideShift(quint8 zone)
{
    return (zone >= 4 && zone <= 6) || (zone >= 10 && zone <= 12);
}

// Zone 2 has no mark of its own: it is the start value in buildSegments and lasts until mark 3.
bool beforeShift(quint8 zone) { return zone == 2 || zone == 3; }
bool afterShift(quint8 zone) { return zone == 13 || zone == 14; }
bool inBreak(quint8 zone) { return zone >= 7 && zone <= 9; }

} // namespace

// One day's inputs and the scans over its marks.
struct TWorkTimeDayClassifier::Day
{
    const TWorkTimeDayClassifier &self;
    const WTGraphRow &row;
    TWGDaysData plan; // TFrom .. TDinTo as moments, the rest as durations
    Moment day = 0, W0 = 0, W1 = 0;
    int mode = 0;
    bool breakExcluded = false;
    // Both buffers belong to the classifier and are refilled for each day, so no reference into
    // them may outlive the day.
    std::vector<TWTimeMark> &marks;
    std::vector<TWTSegment> &segments;

    const TWorkTimeParams &params() const { return self.m_params; }
    TWTIntervals &intervals() const { return self.m_intervals; }
    bool hasShift() const { return plan.TFrom != plan.TTo; }
    bool hasBreak() const { return plan.TDinFrom != plan.TDinTo; }
    // A tolerance counts only when deviations are taken beyond it.
    qint64 tolerance(qint64 value) const { return params().ExcludeDopusk ? value : 0; }

    void add(quint8 category, Moment a, Moment b) const { intervals().AddInterval(category, 1, a, b); }
    // Each deviation is booked twice over the same span, for instance as wtLInTFrom and as wtLIn;
    // adding the two categories together would count it double.
    void addTwo(quint8 detail, quint8 sum, Moment a, Moment b) const
    {
        add(detail, a, b);
        add(sum, a, b);
    }
    void addWorked(Moment a, Moment b) const
    {
        add(wtWorkTime, a, b);
        intervals().AddEveningNight(a, b, plan);
    }
    // The whole shift in one category pair, the break deducted when excluded.
    void addWholeShift(quint8 detail, quint8 sum) const
    {
        // Equal bounds of 0 stand for no deduction, as in firstInLastOut.
        const Moment d0 = breakExcluded ? plan.TDinFrom : 0, d1 = breakExcluded ? plan.TDinTo : 0;
        intervals().AddInterval(detail, 1, plan.TFrom, plan.TTo, d0, d1);
        intervals().AddInterval(sum, 1, plan.TFrom, plan.TTo, d0, d1);
    }

    // A decline day counted as worked by the plan.
    void plannedAsWorked() const
    {
        if (!breakExcluded) {
            addWorked(plan.TFrom, plan.TTo);
        } else if (params().UnionWTIntervals) {
            // One interval with the break deducted replaces the two halves. Evening and night time
            // is still booked for each half, or the break would count towards it.
            intervals().AddInterval(wtWorkTime, 1, plan.TFrom, plan.TTo, plan.TDinFrom, plan.TDinTo);
            intervals().AddEveningNight(plan.TFrom, plan.TDinFrom, plan);
            intervals().AddEveningNight(plan.TDinTo, plan.TTo, plan);
        } else {
            addWorked(plan.TFrom, plan.TDinFrom);
            addWorked(plan.TDinTo, plan.TTo);
        }
    }

    // Puts the plan on the timeline as marks 3 to 14. The extra millisecond makes a tolerance
    // inclusive: with a start at 08:00 and TLIn of 5 minutes, mark 5 stands at 08:05:00.001, so an
    // entry at exactly 08:05 is still in zone 4. The zone value 15 is only a placeholder that
    // buildSegments overwrites.
    void addPlanMarks()
    {
        const auto mark = [this](Moment time, quint8 dir) { marks.push_back({time, dir, 15}); };
        mark(plan.TFrom - plan.TEIn - 1, 3);
        mark(plan.TFrom, 4);
        mark(plan.TFrom + plan.TLIn + 1, 5);
        if (hasBreak()) {
            mark(plan.TDinFrom - plan.TEOut - 1, 6);
            mark(plan.TDinFrom, 7);
            mark(plan.TDinFrom + plan.TLOut + 1, 8);
            mark(plan.TDinTo - plan.TEIn - 1, 9);
            mark(plan.TDinTo, 10);
            mark(plan.TDinTo + plan.TLIn + 1, 11);
        }
        mark(plan.TTo - plan.TEOut - 1, 12);
        mark(plan.TTo, 13);
        mark(plan.TTo + plan.TLOut + 1, 14);
    }

    // Sets the span whose presence belongs to this day. By work time that is the calendar day;
    // otherwise it reaches from the previous shift's end to the next shift's start, with the day's
    // own borders where a neighbour is missing or has no shift.
    void setWindow(const WTGraphRow *prev, const WTGraphRow *next)
    {
        if (mode == int(CalcMode::ByWorkTime)) {
            W0 = day;
            W1 = CorrectDate(day);
            return;
        }
        W0 = prev && prev->hasShift() ? prev->Plan.TTo : day;
        // A shift may end on the following day: from 22:00 to 06:00 before a day off, the window
        // runs on to the end of that day off, so a late leave in the morning is still seen.
        if (next && next->hasShift())
            W1 = next->Plan.TFrom;
        else if (next && DayOf(next->Plan.TFrom) == DayOf(row.Plan.TTo))
            W1 = CorrectDate(next->Plan.TFrom);
        else
            W1 = CorrectDate(day);
    }

    void firstInLastOut(const std::vector<FILORow> &filo) const
    {
        // Rows that ended by the plan's start belong to earlier days; a row without an exit counts
        // as 0 and is passed over too. The first row reaching out of the window then ends the
        // loop.
        auto it = std::find_if(filo.begin(), filo.end(), [this](const FILORow &r) { return r.TimeOut.value_or(0) > plan.TFrom; });
        for (; it != filo.end(); ++it) {
            const Moment in = it->TimeIn.value_or(0), out = it->TimeOut.value_or(0);
            if (in < W0 || out > W1)
                break;
            if (!breakExcluded) {
                add(wtWorkTime, in, out);
            } else if (params().ExcludeDinnerFIFO && it->WorkTime) {
                // The deduction is the presence that the stored WorkTime leaves out, laid at the
                // interval's start. From 08:00 to 17:00 with 8 hours stored it is 3600001 ms long.
                intervals().AddInterval(wtWorkTime, 1, in, out, in, in + (out - in + 1 - *it->WorkTime));
            } else {
                // Only the part of the break inside the presence is deducted: with a break from
                // 12:00 to 13:00 and an entry at 12:30, half an hour. An entry at 14:00 gives b0
                // after b1, hence no deduction.
                const Moment b0 = std::max(plan.TDinFrom, in), b1 = std::min(plan.TDinTo, out);
                intervals().AddInterval(wtWorkTime, 1, in, out, b0 <= b1 ? b0 : 0, b0 <= b1 ? b1 : 0);
            }
            intervals().AddEveningNight(in, out, plan);
            // LInT is measured back from the entry: 20 minutes at 08:20 lead to 08:00, or to 08:05
            // when a 5-minute tolerance is excluded.
            if (it->LInT)
                addTwo(wtLInTFrom, wtLIn, in - *it->LInT + tolerance(plan.TLIn), in);
            if (it->EOutT)
                addTwo(wtEOutTTo, wtEOut, out, out + *it->EOutT - tolerance(plan.TEOut));
        }
    }

    // Modes 0 and 2: the presence intervals of the day's window. True when
    // the day goes on with its marks.
    bool presence(const std::vector<WorkTimeRow> &workTime)
    {
        auto it = std::find_if(workTime.begin(), workTime.end(), [this](const WorkTimeRow &r) { return r.end() > plan.TFrom; });
        for (; it != workTime.end(); ++it) {
            Moment in = it->start(), out = it->end();
            // Presence begun before the window is cut to the shift's start rather than to W0, so
            // the time between the two is not taken as an early arrival.
            if (in < W0)
                in = hasShift() ? plan.TFrom : W0;
            // Presence running past the window is cut at W1, but when it began only after the
            // shift's end it is not counted for this day at all, and the loop ends.
            if (out > W1) {
                if (in > W1 || (hasShift() && in > plan.TTo && in < W1))
                    break;
                out = W1;
            }
            if (mode == int(CalcMode::ByWorkTime)) {
                addWorked(in, out);
                continue;
            }
            marks.push_back({in, DirIn, 15});
            marks.push_back({out, DirOut, 15});
            // Without a shift, presence counts as extra work only strictly inside the window; an
            // interval cut to a border above fails this test.
            if (!hasShift() && params().IncludeUpWork && in > W0 && out < W1) {
                add(wtUpWork, in, out);
                addWorked(in, out);
            }
        }
        return mode == int(CalcMode::Standard) && hasShift();
    }

    // Gives every mark its zone and joins neighbouring marks to segments. A presence mark gets the
    // zone it falls in; a plan mark gets 0 when the person is present at it and 1 when not.
    void buildSegments()
    {
        // The sort must be stable: the plan marks were added first and stay ahead of presence
        // marks of the same time, so an entry at exactly the shift's start falls in zone 4, not 3.
        std::stable_sort(marks.begin(), marks.end(), [](const TWTimeMark &a, const TWTimeMark &b) { return a.Time < b.Time; });
        bool present = false;
        quint8 zone = 2;
        for (TWTimeMark &mark : marks) {
            if (mark.Dir == DirIn || mark.Dir == DirOut) {
                // Presence is simply toggled, which relies on entries and exits coming in turn
                // after the sort.
                present = !present;
                mark.Zone = zone;
            } else {
                mark.Zone = present ? 0 : 1;
                zone = mark.Dir;
            }
        }
        // The last mark starts no segment. The scans use this: a segment for mark 14 exists only
        // if some presence mark follows it.
        for (size_t i = 0; i + 1 < marks.size(); ++i)
            segments.push_back({marks[i].Time, marks[i + 1].Time, marks[i].Dir, marks[i].Zone});
    }

    // True when the whole shift is truancy (and booked so).
    bool truancy() const
    {
        // State 0 means no entry seen yet, 1 absent after presence, 2 present. A0 is the start of
        // the current gap and A1 its end; leaving a loop early keeps the pair that exceeded
        // TLAbsent for the test below.
        int s = 0;
        Moment A0 = 0, A1 = 0;
        for (const TWTSegment &g : segments) {
            if (g.exit() && insideShift(g.Zone)) {
                if (s != 0) {
                    s = 1;
                    A0 = g.From;
                }
            } else if (g.entry()) {
                if (afterShift(g.Zone) && s == 0)
                    break;
                s = 2;
                if (insideShift(g.Zone)) {
                    A1 = g.From;
                    if (A1 - A0 > plan.TLAbsent)
                        break;
                }
            } else if ((g.plan(4) || g.plan(10)) && !g.present()) {
                // Before the first entry A0 stays at the shift's start even past the break, so the
                // break counts into the gap: from 08:00 to an entry at 14:00 it is 6 hours, which
                // exceeds a TLAbsent of 4.
                if (s == 0) {
                    if (A0 == 0)
                        A0 = g.From;
                } else {
                    s = 1;
                    A0 = g.From;
                }
            } else if ((g.plan(7) || g.plan(13)) && !g.present() && s == 1) {
                A1 = g.From;
                if (A1 - A0 > plan.TLAbsent)
                    break;
            }
        }
        // Still 0 means that no entry came, or that the first one came after the shift's end.
        if (s == 0) {
            addWholeShift(wtLAbsentTFrom, wtLAbsent);
            return true;
        }
        if (A1 - A0 > plan.TLAbsent) {
            addWholeShift(wtLAbsentLA, wtLAbsent);
            return true;
        }
        return false;
    }

    // Books the gaps between an exit and the next entry within the shift. With TAbsent of 15
    // minutes, 10:00 to 10:10 is added to worked time and 10:00 to 10:30 is an absence. The time
    // before the first entry is left to lateArrival, which is why state 0 opens no gap.
    void absences() const
    {
        int s = 0;
        Moment A0 = 0;
        const auto book = [this](Moment a0, Moment a1) {
            if (a1 - a0 > plan.TAbsent)
                addTwo(wtAbsentTFrom, wtAbsent, a0, a1);
            else
                addWorked(a0, a1);
        };
        for (const TWTSegment &g : segments) {
            if (g.exit() && insideShift(g.Zone)) {
                if (s != 0) {
                    s = 1;
                    A0 = g.From;
                }
            } else if (g.entry()) {
                if (insideShift(g.Zone) && s == 1)
                    book(A0, g.From);
                s = 2;
            } else if ((g.plan(4) || g.plan(10)) && !g.present()) {
                if (s != 0) {
                    s = 1;
                    A0 = g.From;
                }
            } else if ((g.plan(7) || g.plan(13)) && !g.present() && s == 1) {
                // A gap still open at the break or the shift's end is closed there, and mark 10
                // reopens it after the break, so the break itself is never part of an absence.
                book(A0, g.From);
            }
        }
    }

    // Books the segments with presence. Every plan mark splits the timeline, so a segment lies in
    // a single zone: the one of the entry that starts it, or the one its plan mark opens. Segments
    // started by an exit, or by a plan mark passed while absent, are skipped.
    void presenceSegments() const
    {
        for (const TWTSegment &g : segments) {
            quint8 cls = 0;
            if (g.entry())
                cls = g.Zone;
            else if (g.Dir >= 3 && g.present())
                cls = g.Dir;
            else
                continue;
            if (beforeShift(cls)) {
                if (params().upWorkIn()) {
                    add(wtUpWork, g.From, g.To);
                    addWorked(g.From, g.To);
                }
            } else if (insideShift(cls)) {
                addWorked(g.From, g.To);
            } else if (inBreak(cls)) {
                // With the break excluded, presence during it is booked nowhere here.
                if (!params().ExcludeDinner) {
                    if (params().upWorkDinner())
                        add(wtUpWork, g.From, g.To);
                    addWorked(g.From, g.To);
                }
            } else if (afterShift(cls) && params().upWorkOut()) {
                add(wtUpWork, g.From, g.To);
                addWorked(g.From, g.To);
            }
        }
    }

    // Remembers the latest entry before the shift and books at most one early arrival. An entry at
    // 07:40 for 08:00 and still present then gives 07:40 to 08:00, or to 07:55 when a 5-minute
    // TEIn is excluded.
    void earlyArrival() const
    {
        int s = 0;
        Moment A0 = 0;
        for (const TWTSegment &g : segments) {
            if (g.entry() && beforeShift(g.Zone)) {
                s = 1;
                A0 = g.From;
            } else if (s == 1 && ((g.exit() && beforeShift(g.Zone)) || (g.plan(4) && g.present()))) {
                addTwo(wtEInTFrom, wtEIn, A0, plan.TFrom - tolerance(plan.TEIn));
                return;
            }
        }
    }

    // The first entry decides. In zone 4 it is within the tolerance, and the time since the
    // shift's start is added to worked time. After mark 5 it is late: 08:20 for 08:00 gives 08:00
    // to 08:20, or from 08:05 when a 5-minute TLIn is excluded.
    void lateArrival() const
    {
        int s = 0;
        for (const TWTSegment &g : segments) {
            if (g.plan(5) && s == 0) {
                s = 2;
            } else if (g.entry()) {
                if (beforeShift(g.Zone) || g.Zone == 4) {
                    add(wtWorkTime, plan.TFrom, g.From);
                    return;
                }
                if (s == 2) {
                    addTwo(wtLInTFrom, wtLIn, plan.TFrom + tolerance(plan.TLIn), g.From);
                    return;
                }
            }
        }
    }

    // Scans backwards from the day's last segment. For a shift ending at 17:00 and an exit at
    // 17:40, the segment of mark 14 supplies 17:40 as A1, and presence at mark 13 confirms the
    // stay and books it. Presence at mark 13 without mark 14 before it is an exit within the
    // tolerance, and nothing is booked.
    void lateLeave() const
    {
        int s = 0;
        Moment A1 = 0;
        const Moment A0 = plan.TTo + tolerance(plan.TLOut);
        for (auto g = segments.rbegin(); g != segments.rend(); ++g) {
            if (g->plan(14) && g->present() && s == 0) {
                s = 1;
                A1 = g->To;
            } else if (g->entry() && g->Zone == 14) {
                addTwo(wtLOutTTo, wtLOut, A0, g->To);
                return;
            } else if (s == 1 && ((g->entry() && g->Zone == 13) || (g->plan(13) && g->present()))) {
                addTwo(wtLOutTTo, wtLOut, A0, A1);
                return;
            } else if (g->plan(13) && g->present()) {
                return;
            }
        }
    }

    // Also scans backwards. Being absent at mark 13 sets state 1, and the nearest earlier exit
    // then starts the early leave: 16:20 for 17:00 gives 16:20 to 17:00. An exit in zone 12 or 13,
    // presence at the shift's end, or a later entry means there is none.
    void earlyLeave() const
    {
        int s = 0;
        for (auto g = segments.rbegin(); g != segments.rend(); ++g) {
            if (g->entry()) {
                if (afterShift(g->Zone))
                    return;
                s = 2;
            } else if (g->exit()) {
                if (g->Zone == 12 || g->Zone == 13)
                    return;
                if (s == 1) {
                    addTwo(wtEOutTTo, wtEOut, g->From, plan.TTo - tolerance(plan.TEOut));
                    return;
                }
            } else if (g->plan(13)) {
                if (g->present())
                    return;
                s = 1;
            } else if (g->plan(14)) {
                return;
            }
        }
    }

    // Judges both sides of the break by the presence at its start (mark 7) and its end (mark 10).
    // Without a break these marks are missing and nothing is booked.
    void breakArrivalAndLeave() const
    {
        const auto at7 = std::find_if(segments.begin(), segments.end(), [](const TWTSegment &g) { return g.plan(7); });
        if (at7 == segments.end())
            return;
        const auto at10 = std::find_if(at7, segments.end(), [](const TWTSegment &g) { return g.plan(10); });
        if (at10 == segments.end())
            return;
        // Cleared when no exit is found close enough to the break's start: still present at mark
        // 9, or already away since before mark 5. The return is then not judged.
        bool taken = true;
        if (at7->present()) {
            for (auto g = at7; g != segments.end(); ++g) {
                if (g->plan(9)) {
                    taken = false;
                    break;
                }
                if (g->exit()) {
                    if (g->From - plan.TDinFrom > plan.TLOut)
                        addTwo(wtLOutDin, wtLOut, plan.TDinFrom + tolerance(plan.TLOut), g->From);
                    break;
                }
            }
        } else {
            // A reverse iterator points at the element before its base, so at7 + 1 makes the scan
            // begin with at7 itself; the same holds for at10 below.
            for (auto g = std::make_reverse_iterator(at7 + 1); g != segments.rend(); ++g) {
                if (g->plan(5)) {
                    taken = false;
                    break;
                }
                if (g->exit()) {
                    if (plan.TDinFrom - g->From > plan.TEOut)
                        addTwo(wtEOutDin, wtEOut, g->From, plan.TDinFrom - tolerance(plan.TEOut));
                    break;
                }
            }
        }
        if (!taken)
            return;
        if (!at10->present()) {
            // Absent at the break's end: the next entry before mark 12 is the return. For 13:00,
            // an entry at 13:20 is late by 20 minutes if TLIn is smaller.
            for (auto g = at10; g != segments.end() && !g->plan(12); ++g)
                if (g->entry()) {
                    if (g->From - plan.TDinTo > plan.TLIn)
                        addTwo(wtLInDin, wtLIn, plan.TDinTo + tolerance(plan.TLIn), g->From);
                    break;
                }
        } else {
            // Already back at the break's end: the scan for the entry stops at mark 8, so a return
            // soon after the break began is not booked as early.
            for (auto g = std::make_reverse_iterator(at10 + 1); g != segments.rend() && !g->plan(8); ++g)
                if (g->entry()) {
                    if (plan.TDinTo - g->From > plan.TEIn)
                        addTwo(wtEInDin, wtEIn, g->From, plan.TDinTo - tolerance(plan.TEIn));
                    break;
                }
        }
    }

    // Joins the worked spans that meet the break from both sides, the break
    // deducted.
    void mergeBreak() const
    {
        // The newest matching spans are taken, and those that ended before this day are left
        // alone. With 08:00 to 12:00 and 13:00 to 17:00, the first becomes 08:00 to 13:00 with one
        // more hour deducted, so its worked time stays 4 hours and it now touches the second. The
        // pointers hold only because nothing is added to the list meanwhile.
        TWTInterval *before = nullptr, *after = nullptr;
        auto &list = intervals().list();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->Category != wtWorkTime || it->Stop < day)
                continue;
            if (!before && it->Stop == plan.TDinFrom)
                before = &*it;
            else if (!after && it->Start == plan.TDinTo)
                after = &*it;
        }
        if (before && after) {
            before->Deduct += after->Start - before->Stop;
            before->Stop = after->Start;
        }
    }
};

TWorkTimeDayClassifier::TWorkTimeDayClassifier(const TWorkTimeParams &params, TWTIntervals &intervals, bool kandrelOn)
    : m_params(params), m_intervals(intervals), m_kandrelOn(kandrelOn)
{
}

void TWorkTimeDayClassifier::ClassifyDays(const WorkTimeSelection &selection)
{
    const auto &rows = selection.graph;
    for (size_t i = 0; i < rows.size(); ++i)
        ClassifyDay(rows[i], i ? &rows[i - 1] : nullptr, i + 1 < rows.size() ? &rows[i + 1] : nullptr, selection);
}

void TWorkTimeDayClassifier::ClassifyDay(const WTGraphRow &row, const WTGraphRow *prev, const WTGraphRow *next,
                                         const WorkTimeSelection &selection)
{
    const int mode = m_kandrelOn ? int(CalcMode::FirstInLastOut) : row.CalcMode;
    const bool breakExcluded = m_params.ExcludeDinner && row.Plan.TDinFrom != row.Plan.TDinTo;
    m_marks.clear();
    m_segments.clear();
    // Filled by position, so the order must follow the fields of Day. The plan is a copy: the
    // changes below leave the selection's row untouched for the neighbouring days.
    Day day{*this, row, row.Plan, MomentOf(row.D, 0), 0, 0, mode, breakExcluded, m_marks, m_segments};
    if (row.IsWork == 0) {
        // A decline can book its planned shift as worked and, unless Fact is 0, have the actual
        // presence classified as well.
        if (row.OtrabotanoZa > 0 && day.hasShift())
            day.plannedAsWorked();
        if (row.Fact == 0)
            return;
    }
    if (day.mode != int(CalcMode::Standard)) {
        // The row searches start from TFrom, and with 0 they would begin at the selection's oldest
        // rows, so missing times become the day's borders.
        if (day.plan.TFrom == 0)
            day.plan.TFrom = day.day;
        if (day.plan.TTo == 0)
            day.plan.TTo = CorrectDate(day.day);
    } else {
        day.addPlanMarks();
    }
    day.setWindow(prev, next);
    if (day.mode == int(CalcMode::FirstInLastOut)) {
        day.firstInLastOut(selection.filo);
        return;
    }
    if (!day.presence(selection.workTime))
        return;
    day.buildSegments();
    // A truant day is already booked as a whole; the scans below would book parts of it again.
    if (day.truancy())
        return;
    day.absences();
    day.presenceSegments();
    day.earlyArrival();
    day.lateArrival();
    day.lateLeave();
    day.earlyLeave();
    day.breakArrivalAndLeave();
    // Must come last, since it joins worked spans that absences and presenceSegments have booked.
    if (day.breakExcluded)
        day.mergeBreak();
}
