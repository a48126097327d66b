#pragma once
#include <QString>

#include <optional>

// Numbers as operators read and type them: the Russian form, with a decimal
// comma and no grouping, whatever locale the machine runs under ("3600" is
// never shown as "3,600", which a Russian reader takes for 3.6).

// The shortest text that reads back as the same value ("0,001", "13106,8").
QString RussianNumber(double value);
// The value with a fixed count of decimals ("2,5" for 2.5 and 1 decimal).
QString RussianNumber(double value, int decimals);
// The value as a report prints it: 15 significant digits, all that a double
// holds of a decimal source, so a sum's binary noise is not printed
// ("4842857,1", not "4842857,100000001").
QString RussianPrintedNumber(double value);
// A typed number: a decimal comma or point ("0,5" and "0.5"), an optional
// sign, no grouping; nothing for any other text.
std::optional<double> ReadRussianNumber(const QString &text);
