#pragma once
// The classification of one planned day of a person into booked spans:
// worked time, overtime, early and late arrival and leave at the shift and
// at the break, absences, truancy, evening and night hours.
#include "WorkTimeIntervals.h"
#include "WorkTimeParams.h"
#include "WorkTimeSelection.h"

// A span between two consecutive marks of a day: opened by an entry (Dir
// 0), an exit (1) or a plan mark (3 .. 14); Zone as the zone pass set it.
struct TWTSegment
{
    Moment From = 0, To = 0;
    quint8 Dir = 0, Zone = 0;
    bool entry() const { return Dir == DirIn; }
    bool exit() const { return Dir == DirOut; }
    bool present() const { return Zone == 0; }
    bool plan(quint8 dir) const { return Dir == dir; }
};

class TWorkTimeDayClassifier
{
public:
    TWorkTimeDayClassifier(const TWorkTimeParams &params, TWTIntervals &intervals, bool kandrelOn = false);

    // Books every planned day of a selection, in order of the day.
    void ClassifyDays(const WorkTimeSelection &selection);
    // Books one planned day; prev and next are its neighbouring rows (none
    // at the ends).
    void ClassifyDay(const WTGraphRow &row, const WTGraphRow *prev, const WTGraphRow *next,
                     const WorkTimeSelection &selection);

private:
    struct Day;
    const TWorkTimeParams &m_params;
    TWTIntervals &m_intervals;
    bool m_kandrelOn;
    // The day's marks (WTimes) and segments, emptied for every day.
    std::vector<TWTimeMark> m_marks;
    std::vector<TWTSegment> m_segments;
};
