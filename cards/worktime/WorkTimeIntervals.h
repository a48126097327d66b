#pragma once
// The spans a report run books per category: split at midnight (unless
// booked by the shift's start day), cut into evening and night hours, and
// merged per person before they are written.
#include "WorkTimeData.h"

#include <vector>

struct TWTInterval
{
    Moment Start = 0;
    Moment Stop = 0;   // inclusive
    qint64 Deduct = 0; // taken off the length (a break, joined gaps)
    quint8 Category = 0;
    int Count = 0;     // 1 for a booking, 0 for its later portions
    qint64 length() const { return Stop - Start + 1 - Deduct; }
};

class TWTIntervals
{
public:
    TWTIntervals(bool byTFrom, bool unionWTIntervals) : m_byTFrom(byTFrom), m_union(unionWTIntervals) {}

    // Books [start, stop] (nothing unless start < stop) with the deduction
    // [dedFrom, dedTo] (both 0 for none), cut at midnight unless byTFrom.
    void AddInterval(quint8 category, int count, Moment start, Moment stop, Moment dedFrom = 0, Moment dedTo = 0);
    // Books [start, stop] with count 1 when the two differ; true when it did.
    bool AddIntervalIfNotEmpty(quint8 category, Moment start, Moment stop);
    // Books the evening hours (category 19, from evenStart to evenStop) and
    // the night hours (22, from nightStart to nightStop) of [start, stop];
    // times of day, windows may pass midnight. An evening starting at 00:00
    // or ending where it starts is none; the night is booked whether or not
    // there is an evening, and never inside the evening.
    void AddEveningNight(Moment start, Moment stop, const TWGDaysData &plan);

    // Sorts by start and joins the intervals of each category that overlap
    // or lie inside one another; with unionWTIntervals also those that start
    // on the same day, the gaps deducted.
    void Merge();

    std::vector<TWTInterval> &list() { return m_list; }
    const std::vector<TWTInterval> &list() const { return m_list; }
    void clear() { m_list.clear(); }

private:
    bool join(TWTInterval &into, const TWTInterval &next) const;
    void bookWindows(quint8 category, Moment start, Moment stop, qint64 from, qint64 length, qint64 skipFrom,
                     qint64 skipLength);

    bool m_byTFrom;
    bool m_union;
    std::vector<TWTInterval> m_list;
};
