#pragma once
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

// How the holiday calendar marks a year: each holiday row on its day of the
// shown year (a yearly one on its day and month, a one-off one only in its
// own year) with its type's colour, a hint and, for yearly days, a short mark.

struct THolidayRow
{
    int id = 0;
    QString name;
    int d = 0;
    int hType = 0;
};

struct THolidayMark
{
    QDate day;
    QColor color;
    QString hint;
    QString info;
};

// typeLabel: the display label of HTYPE ("Тип").
QList<THolidayMark> HolidayMarks(const QList<THolidayRow> &holidays, int year, const QString &typeLabel);

// The holiday of a day: first one stored for that very date, then a yearly
// one on its day and month; none (-1) otherwise. Returns the row's index.
int FindHolidayOfDay(const QList<THolidayRow> &holidays, const QDate &day);

// The calendar's year from the year edit's text: blanks and leading zeros
// dropped; an empty or zero year counts as year 1.
int HolidayCalendarYear(const QString &text);
