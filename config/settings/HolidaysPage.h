#pragma once
#include "HolidayMarks.h"

#include <QTabWidget>

#include <functional>

class QFrame;
class QLineEdit;
class QScrollArea;
class TDBGridEh;
struct TCellParams;
class TDMTables;
class TFormCalendar;

// The holidays page: the list of holidays and a year calendar with the
// holidays marked; a day's pop-up menu adds, edits or deletes its holiday.
class THolidaysPage : public QWidget
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    THolidaysPage(TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);

    // Marks the calendar for the year of the year edit (only while it is
    // shown; else when it is next shown).
    void RebuildHolidayCalendar();
    // The holiday of a day: edits it, or inserts one for the date, in the
    // holiday dialog.
    void ActionHolidayExecute(const QDate &day);
    void ActionDelHolidayExecute(const QDate &day);
    int ShownYear() const;

    QTabWidget *PageControlHolidays;
    TDBGridEh *DBGridHolidays;
    QLineEdit *MaskEditYearHolidays;
    QScrollArea *ScrollBoxHolidays;
    TFormCalendar *Calendar;
    QList<QFrame *> MonthPanels;
    bool isNeedRefreshHolidays = true;

private:
    QList<THolidayRow> rows() const;
    void layoutMonths(int year);
    void DBGridHolidaysGetCellParams(TCellParams &params) const;

    TDMTables &m_tables;
    IsRight m_isRight;
    int m_panelsYear = 0;
};
