#pragma once
// Small graphs, people and journals for the work-time tests.
#include "CommonTime.h"
#include "WorkTimeSelection.h"

constexpr qint64 H = 3600 * 1000;
constexpr qint64 M = 60 * 1000;
constexpr int S = 739951; // 1 December 2026, a Tuesday

// A graph whose cycle is the given days, from day `from` on.
inline TWGraphicsData Graph(int id, std::vector<TWGDaysData> cycle, int from = S, std::vector<int> zones = {5},
                            int mode = 0)
{
    TWGraphicsData g;
    g.ID = id;
    g.Name = QStringLiteral("График %1").arg(id);
    g.CalcMode = mode;
    g.WGZones = zones;
    g.WGDates.push_back({id * 10, from, std::move(cycle)});
    return g;
}

// A shift with a break and tolerances, times of day.
inline TWGDaysData Shift(qint64 from, qint64 to, qint64 dinFrom = 0, qint64 dinTo = 0)
{
    TWGDaysData d;
    d.TFrom = from;
    d.TTo = to;
    d.TDinFrom = dinFrom;
    d.TDinTo = dinTo;
    return d;
}

inline WTPerson Person(int id, int graph, int group = 1)
{
    WTPerson p;
    p.ID = id;
    p.N = 100 + id;
    p.Name1 = QStringLiteral("Фамилия%1").arg(id);
    p.PWGraph = graph;
    p.PGroup = group;
    p.PFirm = 1;
    p.PDepartment = 1;
    return p;
}

// A passage through a reader into (in) or out of (out) zone 5.
inline JournalRow Pass(int day, qint64 ms, bool in)
{
    return JournalRow{day, int(ms), in ? 5 : 0, in ? 0 : 5, 100, 0};
}

inline int GetDay(int year, int month, int day)
{
    return GetDayNumber(QDate(year, month, day));
}
