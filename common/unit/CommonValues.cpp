/*
 * Turns loosely typed values into integers and builds the list, duration, comment and path texts
 * callers use. The routines keep no state and can be called in any order. Durations are parsed and
 * formatted through CommonTime, and comment names come from CommonBridge.
 */
#include "CommonValues.h"

#include "CommonBridge.h"
#include "CommonTime.h"

namespace {

// The form GetDurationS gives, so that value and bounds read alike.
QString durationMask()
{
    return QStringLiteral("9:99:99");
}

} // namespace

int VarToInt(const QVariant &value)
{
    return VarToIntDef(value, 0);
}

int VarToIntDef(const QVariant &value, int defaultValue)
{
    // A null variant can still have an integer type, and toInt would then give 0 instead of the
    // caller's default.
    if (value.isNull() || !value.isValid())
        return defaultValue;
    switch (value.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::UChar:
        return value.toInt();
    // Other types go through their text, so a double 5.0 reads as 5, while 2.5 is no whole number
    // and gives the default.
    default: {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : defaultValue;
    }
    }
}

QString AddListItem(const QString &list, const QString &item, const QString &separator, bool unique)
{
    const QString trimmed = item.trimmed();
    if (trimmed.isEmpty() || (unique && list.contains(trimmed)))
        return list;
    return list.isEmpty() ? trimmed : list + separator + trimmed;
}

QString FormatDurations(const QString &value, const QString &lower, const QString &upper,
                        const QString &both, const QString &upperOnly, const QString &lowerOnly)
{
    const QString valueText = GetDurationS(value);
    if (valueText.isEmpty())
        return valueText;
    const int seconds = SetDurationI(value);
    const int less = SetDurationI(lower);
    const int more = SetDurationI(upper);
    // The tolerances are distances from the value: 600 seconds with 60 below and 120 above gives
    // bounds of 540 and 720.
    const QString lowerText = GetDurationI(seconds - less, durationMask());
    const QString upperText = GetDurationI(seconds + more, durationMask());
    if (less >= 1 && more >= 1)
        return valueText + both + lowerText + QLatin1Char('-') + upperText;
    if (more >= 1)
        return valueText + upperOnly + upperText;
    if (less >= 1)
        return valueText + lowerOnly + lowerText;
    return valueText;
}

QString GetCommentText(int event, int &commentType, const QVariant &comment)
{
    // The caller's variable is cut as well, before the early return: 0x1005 comes back as 5 for
    // events 139 and 140 too.
    commentType &= 0xFFF;
    if (event == 139 || event == 140)
        return {};
    // Comment type 0 is no comment type at all, and shows nothing (its name
    // "Нет" is for the lists that offer it).
    QString text = commentType != 0 ? GetCommentNameW(commentType) : QString();
    const QString own = comment.isValid() && !comment.isNull() ? comment.toString() : QString();
    if (!own.isEmpty())
        text = text.isEmpty() ? own : text + QLatin1Char(' ') + own;
    return text;
}

bool HasStateCode(const QString &rights, int a, int b, int c)
{
    // The blanks keep 1/2/3 from matching inside 11/2/3 or 1/2/34, so the first and last entries
    // of the rights text need them too.
    return rights.contains(QStringLiteral(" %1/%2/%3 ").arg(a).arg(b).arg(c));
}

QString MakePath(const QString &base, const QString &subFolder, const QString &file, bool perUser,
                 int userId)
{
    // Registry keys join with '\\', file paths with '/': follow the base.
    const QChar delimiter = base.contains(QLatin1Char('\\')) && !base.contains(QLatin1Char('/'))
        ? QLatin1Char('\\') : QLatin1Char('/');
    QString path = base;
    const auto append = [&](const QString &part) {
        // A base that already ends in the delimiter gets no second one. For example, A\B with
        // sub-folder C, user 7 and file f gives A\B\C\7\f.
        if (!path.endsWith(delimiter))
            path += delimiter;
        path += part;
    };
    if (!subFolder.isEmpty())
        append(subFolder);
    if (perUser)
        append(QString::number(userId));
    if (!file.isEmpty())
        append(file);
    return path;
}
