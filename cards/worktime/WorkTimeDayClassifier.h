#pragma once
// The classification of one planned day of a person into booked spans:
// worked time, overtime, early and late arrival and leave at the shift and
// at the break, absences, truancy, evening and night hours.
#include "WorkTimeIntervals.h"
#include "WorkTimeParams.h"
#include "WorkTimeSelection.h"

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
};
