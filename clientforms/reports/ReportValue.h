#pragma once
#include "Zentor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Field;

// One value of a grid cell as the report libraries take it.
struct TReportValue
{
    enum class Kind { Null, Integer, Double, Boolean, Date, Duration, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double number = 0; // Double, or the days of a Date or Duration
    bool flag = false;
    QString text;
};

// Days since 30.12.1899 with the time of day as the fraction (negative days
// keep a positive fraction's meaning, as OLE dates do).
double ToOleDate(const QDateTime &moment);

// The typed value of a field in its current record. A field without a text
// handler gives its value. One with a handler gives its text, made typed
// where the text allows: a date-time field's number, duration ("5ч. 03м.")
// or date; a date or time edit mask's date or time; an integer field's
// number when it reads back to the same text.
TReportValue ReportValueOf(const Field &field);
// The display text as a value.
TReportValue ReportTextOf(const Field &field);

// Fills the variant record the libraries read; texts go into the buffer,
// which must live as long as the record is read.
void ToVarData(const TReportValue &value, TVarData &data, QByteArray &textBuffer);
