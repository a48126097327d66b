#pragma once
#include "Zentor.h"

#include <QString>

// One value of the grid as the files hold it. Values that a spreadsheet
// cannot hold as typed (integers beyond 15 digits, dates before 01.03.1900,
// negative durations) arrive here already turned into their text
// (ValueText), so that no digit or day is lost.
struct ExportCell
{
    // Text is the host's own text; ValueText a typed value written out.
    enum class Kind { Empty, Text, ValueText, Number, Boolean, DateTime, Duration };

    Kind kind = Kind::Empty;
    QString text;
    double number = 0; // Number, or for DateTime and Duration the days since 30.12.1899
    bool flag = false; // Boolean

    static ExportCell fromVariant(const TVarData &value);
    // The same rules for values that come as they are: a number, an integer,
    // and a date-time as days since 30.12.1899.
    static ExportCell fromNumber(double value);
    static ExportCell fromInteger(qint64 value);
    static ExportCell fromDays(double days);
};

enum class DatePart { Date, Time, DateAndTime };

// Which parts of a date-time value carry information: a value below one day
// is a time of day, a whole number a date.
DatePart datePartOf(double oleDate);

// The programs' date and time texts: "dd.MM.yyyy", "hh:mm:ss" or both.
QString dateTimeText(double oleDate);

// A length of time as hours (unbounded), minutes and seconds: "26:05:00".
QString durationText(double days);
