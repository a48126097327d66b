#pragma once
// The selection of work time for one person and one period: the person's
// declines, the planned day of every day, and from the journal the moments
// of presence turned into first-entry/last-exit days and presence intervals.
#include "FilterExpression.h"
#include "WorkTimeData.h"
#include "WorkTimeParams.h"

#include <vector>

// The graphs and decline types the computations read (the caches).
struct WorkTimeModel
{
    std::vector<TWGraphicsData> graphs; // by ID
    std::vector<TWDecNameData> decNames; // ID > 0, by ID
};

// A group decline with its filter read once by the strict reader; a row
// whose stored filter could not be read applies to nobody.
struct TWGroupDecline
{
    TWGDecRow row;
    FilterExpression filter;
    bool readable = true;
};

// Reads a group decline's stored filter; an unreadable one gives a decline
// that accepts nobody, and its reason in `why`.
TWGroupDecline MakeGroupDecline(const TWGDecRow &row, QString *why = nullptr);

// One journal row of a person, as the selection reads it.
struct JournalRow
{
    int D = 0, T = 0;
    int PAZoneIn = 0, PAZoneOut = 0, Event = 0, CommentType = 0;
};

// Everything one selection computes.
struct WorkTimeSelection
{
    std::vector<TWDeclineData> declines; // own ones first, then group ones
    std::vector<WTGraphRow> graph;        // one row per planned day, by D
    std::vector<WorkTimeRow> workTime;    // presence intervals
    std::vector<FILORow> filo;            // first entry and last exit per work day

    // The planned row of a day, none when the day has no plan.
    const WTGraphRow *plannedDay(int day) const;
};

// What selects a person's work time. It keeps nothing of one person for
// the next: every call takes the person's own declines.
class TWorkTimeSelector
{
public:
    TWorkTimeSelector(const WorkTimeModel &model, const TWorkTimeParams &params, bool kandrelOn = false);

    // The person's declines and planned days from dFrom to dTo (day
    // numbers), and unless onlyWGraph the presence from the journal rows
    // (the person's rows of the period, in time order). ownDeclines are the
    // person's WGDECS rows and groupDeclines the group rows, each in the
    // order of the table's index (PCARD, DTO, DFROM, DTYPE, PWGRAPH).
    WorkTimeSelection SelectWorkTime(const WTPerson &person, int dFrom, int dTo,
                                     const std::vector<TWGDecRow> &ownDeclines,
                                     const std::vector<TWGroupDecline> &groupDeclines,
                                     const std::vector<JournalRow> &journal, bool onlyWGraph = false) const;

private:
    struct Run;
    const WorkTimeModel &m_model;
    TWorkTimeParams m_params;
    bool m_kandrelOn;
};
