#include "WorkTimeIntervals.h"

#include <algorithm>
#include <array>
#include <cstdint>

void TWTIntervals::AddInterval(quint8 category, int count, Moment start, Moment stop, Moment dedFrom, Moment dedTo)
{
    const bool deduct = dedFrom != 0 || dedTo != 0;
    bool first = true;
    while (start < stop) {
        Moment end = stop;
        Moment next = stop;
        if (!m_byTFrom && DayOf(stop) > DayOf(start)) {
            end = CorrectDate(start);
            next = end + 1;
        }
        TWTInterval interval{start, end, 0, category, first ? count : 0};
        if (deduct && (m_byTFrom || DayOf(dedFrom) == DayOf(start))) {
            if (m_byTFrom || DayOf(dedFrom) == DayOf(dedTo)) {
                interval.Deduct = dedTo - dedFrom;
            } else {
                interval.Deduct = CorrectDate(dedFrom) - dedFrom;
                dedFrom = CorrectDate(dedFrom) + 1;
            }
        }
        m_list.push_back(interval);
        if (end == stop)
            break;
        start = next;
        first = false;
    }
}

bool TWTIntervals::AddIntervalIfNotEmpty(quint8 category, Moment start, Moment stop)
{
    if (start == stop)
        return false;
    AddInterval(category, 1, start, stop);
    return true;
}

// Books the parts of [start, stop] inside the daily windows [from, from +
// length) (times of day), leaving out the daily window [skipFrom, skipFrom
// + skipLength).
void TWTIntervals::bookWindows(quint8 category, Moment start, Moment stop, qint64 from, qint64 length, qint64 skipFrom,
                               qint64 skipLength)
{
    for (int day = DayOf(start) - 1; day <= DayOf(stop); ++day) {
        Moment a = std::max(start, MomentOf(day, from));
        Moment b = std::min(stop, MomentOf(day, from + length) - 1);
        // The skipped window of this day or of the day before.
        for (int skipDay : {day - 1, day}) {
            const Moment s0 = MomentOf(skipDay, skipFrom), s1 = s0 + skipLength - 1;
            if (skipLength <= 0 || s1 < a || s0 > b)
                continue;
            if (s0 <= a)
                a = s1 + 1; // the window starts inside the skipped one
            else
                b = s0 - 1;
        }
        if (a < b)
            AddIntervalIfNotEmpty(category, a, b);
    }
}

void TWTIntervals::AddEveningNight(Moment start, Moment stop, const TWGDaysData &plan)
{
    if (start >= stop)
        return;
    const auto windowLength = [](qint64 from, qint64 to) { return to > from ? to - from : to + msPerDay - from; };
    const bool evening = plan.EvenStart != 0 && plan.EvenStart != plan.EvenStop;
    const qint64 eveningLength = evening ? windowLength(plan.EvenStart, plan.EvenStop) : 0;
    if (evening)
        bookWindows(wtEvening, start, stop, plan.EvenStart, eveningLength, 0, 0);
    if (plan.NightStart != plan.NightStop)
        bookWindows(wtNight, start, stop, plan.NightStart, windowLength(plan.NightStart, plan.NightStop), plan.EvenStart,
                    eveningLength);
}

// Joins J into I when the rules allow it; false when J stays.
bool TWTIntervals::join(TWTInterval &a, const TWTInterval &b) const
{
    if (a.Start <= b.Start && b.Stop <= a.Stop) // the same span or one inside it: counted once
        return true;
    if (a.Start <= b.Start && b.Start <= a.Stop && a.Stop < b.Stop) {
        a.Stop = b.Stop;
        a.Deduct += b.Deduct;
        return true;
    }
    if (b.Start < a.Start && a.Start <= b.Stop && b.Stop <= a.Stop) {
        a.Start = b.Start;
        a.Deduct += b.Deduct;
        return true;
    }
    if (!m_union || DayOf(b.Start) != DayOf(a.Start))
        return false;
    if (b.Start >= a.Stop) {
        a.Deduct += b.Start - a.Stop + b.Deduct;
        a.Stop = b.Stop;
    } else if (b.Stop <= a.Start) {
        a.Deduct += a.Start - b.Stop + b.Deduct;
        a.Start = b.Start;
    } else {
        return false;
    }
    a.Count += b.Count;
    return true;
}

void TWTIntervals::Merge()
{
    // By start, equal starts in booking order. The list comes nearly sorted
    // (days are booked in order), so an insertion sort is the cheap one.
    for (size_t i = 1; i < m_list.size(); ++i)
        for (size_t j = i; j > 0 && m_list[j].Start < m_list[j - 1].Start; --j)
            std::swap(m_list[j], m_list[j - 1]);
    // In start order an interval can join only the latest one kept of its
    // category: every earlier one ends before that one starts, or on an
    // earlier day.
    std::array<size_t, 256> latest;
    latest.fill(SIZE_MAX);
    size_t kept = 0;
    for (size_t i = 0; i < m_list.size(); ++i) {
        const quint8 category = m_list[i].Category;
        if (latest[category] != SIZE_MAX && join(m_list[latest[category]], m_list[i]))
            continue;
        m_list[kept] = m_list[i];
        latest[category] = kept++;
    }
    m_list.resize(kept);
}
