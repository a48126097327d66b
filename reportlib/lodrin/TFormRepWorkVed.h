#pragma once
#include "HostCallback.h"
#include "ReportRenderer.h"
#include "WorkTimeTables.h"

#include <QColor>

// The work-time statement by days ("Ведомость"): for each person three
// lines (entry, exit, worked time) with a column per day of the period and
// a total column; a day's worked time is coloured by what happened that day.
enum class TWorkTime { wtWorkTime, wtUpWork, wtLIn, wtEOut, wtLAbsent };

struct PersonDays
{
    QList<double> curIn, curOut, curWT; // days of time, one per day of the period
    QList<TWorkTime> curWType;
};

class TFormRepWorkVed
{
public:
    explicit TFormRepWorkVed(const HostCallback &host);

    // Asks the host for the period, the tables and the settings.
    void load();
    PersonDays GatherPersonDays(int card) const;
    // The statement's pages. Paged: as many day columns as fit the width of
    // A4 landscape go on a page, the rest follow on further pages, each
    // with the person columns again; the total column ends the last ones.
    // Unpaged (a workbook): every day in one row.
    RenderedReport layout(bool paged) const;

    // The colour of a day's worked time (none: the text's own).
    static QColor CategoryColor(TWorkTime category);

private:
    HostCallback m_host;
    WorkTimeReport m_report;
    RowsByPerson m_dayRows;
    bool m_decimalHours = false;
};
