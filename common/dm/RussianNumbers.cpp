/*
 * Converts between doubles and text with a decimal comma by letting Qt work with a point and
 * swapping that one character afterwards, or beforehand when reading.
 */
#include "RussianNumbers.h"

#include <QLocale>

#include <cmath>

namespace {

QString withComma(QString text)
{
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString RussianNumber(double value)
{
    return withComma(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

QString RussianNumber(double value, int decimals)
{
    return withComma(QString::number(value, 'f', decimals));
}

QString RussianPrintedNumber(double value)
{
    return withComma(QString::number(value, 'g', 15));
}

std::optional<double> ReadRussianNumber(const QString &text)
{
    QString typed = text.trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    // A second separator is grouping ("1,000.5"), which the form has none of.
    if (typed.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    bool ok = false;
    const double value = typed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
