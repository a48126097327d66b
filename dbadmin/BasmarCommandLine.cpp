/*
 * Turns switches into a set of options and puts a formatted moment into an archive's name. The two
 * jobs meet in the stamp format, which is kept here as plain text and read letter by letter only
 * when a name is built. Switches are taken from left to right, so a repeated one overwrites its
 * earlier value.
 */
#include "BasmarCommandLine.h"

#include "CommandLine.h"

#include <QFileInfo>

TBasmarOptions ReadBasmarCommandLine(const QStringList &arguments)
{
    TBasmarOptions options;
    for (const QString &argument : arguments) {
        if (!IsSwitchArgument(argument))
            continue;
        // The value follows the letter without a space: "-Dbase.fdb" gives "base.fdb", and a bare
        // "-D" gives an empty value that still counts as set.
        const QString value = argument.mid(2);
        switch (argument[1].toUpper().unicode()) {
        case 'A':
            options.backup = true;
            options.archive = value;
            break;
        case 'D':
            options.databasePath = value;
            break;
        case 'E':
            options.restore = true;
            // A and E fill the same field, so with both given the later path stays.
            options.archive = value;
            break;
        case 'F':
            options.stampFormat = value;
            break;
        case 'M':
            options.migration = true;
            break;
        case 'N':
            options.userName = value;
            break;
        case 'O':
            options.optimization = true;
            break;
        case 'R':
            options.unattended = true;
            break;
        case 'S':
            options.silent = true;
            break;
        case 'U':
            options.userId = value.toInt();
            break;
        case 'V':
            options.validation = true;
            break;
        default:
            break;
        }
    }
    return options;
}

namespace {

// The run of one letter at i (case-insensitive), at most max long.
int runLength(const QString &format, int i, int max)
{
    // The character at i counts itself, so the result is at least 1 and the caller's index always
    // moves on.
    int n = 1;
    while (i + n < format.size() && n < max && format[i + n].toLower() == format[i].toLower())
        ++n;
    return n;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatStampMoment(const QString &format, const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    bool afterHour = false; // m right after an hour is minutes
    for (int i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        if (c == '\'' || c == '"') {
            const int end = format.indexOf(format[i], i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            // A quote without its partner takes the rest of the format as literal text.
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Longer runs are split: "ddd" on the 7th is read as "dd" and "d" and gives "077". A run
        // of three y still gives the full year.
        const int n = runLength(format, i, c == 'y' ? 4 : c == 'z' ? 3 : 2);
        const auto number = [n](int value) { return n >= 2 ? twoDigits(value) : QString::number(value); };
        if (c == 'y')
            out += n >= 4 || n == 3 ? QString::number(date.year()) : twoDigits(date.year() % 100);
        else if (c == 'm')
            out += number(afterHour ? time.minute() : date.month());
        else if (c == 'd')
            out += number(date.day());
        else if (c == 'h')
            out += number(time.hour());
        else if (c == 'n')
            out += number(time.minute());
        else if (c == 's')
            out += number(time.second());
        else if (c == 'z')
            out += n == 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
        else if (c == '/')
            out += '.'; // the date separator of the Russian locale
        else
            out += format.mid(i, n);
        // Only letters change the flag, so the colon in "hh:mm" keeps m as minutes, while in
        // "hh:nn dd.mm" the n and d have cleared it and m is the month.
        if (c.isLetter())
            afterHour = c == 'h';
        i += n;
    }
    return out;
}

QString StampArchiveName(const QString &archive, const QString &format, const QDateTime &moment)
{
    // Windows file names cannot hold a colon; only the stamp is changed, so a drive letter in the
    // archive path stays.
    const QString stamp = FormatStampMoment(format, moment).replace(':', '_');
    const QFileInfo file(archive);
    const QString suffix = file.suffix();
    // Without an extension, or with a name that is nothing but one, such as ".fbk", the stamp goes
    // to the end.
    if (suffix.isEmpty() || file.fileName() == '.' + suffix)
        return archive + stamp;
    // The extra 1 drops the dot: "journal.fbk" with the stamp "_07" keeps 11 - 3 - 1 = 7
    // characters and becomes "journal_07.fbk".
    return archive.left(archive.size() - suffix.size() - 1) + stamp + '.' + suffix;
}
