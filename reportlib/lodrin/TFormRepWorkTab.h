#pragma once
#include "HostCallback.h"
#include "ReportRenderer.h"
#include "WorkTimeTables.h"

#include <array>

// The monthly time sheet ("Табель", unified form T-13) of the card file's
// computed work time: for each person a block of day codes and hours, the
// days and hours of each half of the month and of the month, night and
// evening time, and the absence reasons with their days and hours.
struct AbsenceReason
{
    QString code;
    int days = 0;
    double hours = 0; // days of time
};

struct PersonSheet
{
    std::array<QString, 32> code{}; // by day of the month, 1..31
    std::array<double, 32> hours{}; // days of time; -1 while a truancy day is built
    QList<AbsenceReason> reasons;      // four to a group of columns, as many as the person needs
    int OHMD = 0, SHMD = 0, MD = 0, NIGHTD = 0, EVENINGD = 0;
    double OHMH = 0, SHMH = 0, MH = 0, NIGHT = 0, EVENING = 0;
    QString sYavka; // codes of declines that count as worked, each in "/"

    // The slot of a reason's code: the one holding it, else a new one.
    int ReasonSlot(const QString &reasonCode);
};

class TFormRepWorkTab
{
public:
    TFormRepWorkTab(const QString &title, const HostCallback &host);

    // Asks the host for the period, tables and settings. Raises ReportError
    // with the reason for the user when the period is not within one month.
    void load();
    // One person's sheet from the person's day and decline rows; asks the
    // host for the planned time of absent days ("c", "g", "w").
    PersonSheet BuildPersonSheet(int card, int graph) const;
    // The sheet's pages.
    RenderedReport layout() const;

    QDate dFrom() const { return m_report.dFrom; }
    QDate dTo() const { return m_report.dTo; }

private:
    struct Codes
    {
        QString presence, dayOff, outside, truancy;
    };

    QString m_title;
    HostCallback m_host;
    WorkTimeReport m_report;
    ReportTable m_declines;
    RowsByPerson m_dayRows, m_declineRows;
    bool m_decimalHours = false, m_fullNames = false;
    Codes m_codes;
};
