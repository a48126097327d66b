#include "BasmarCommandLine.h"

#include "CommandLine.h"

#include <QFileInfo>

TBasmarOptions ReadBasmarCommandLine(const QStringList &arguments)
{
    TBasmarOptions options;
    for (const QString &argument : arguments) {
        if (!IsSwitchArgument(argument))
            continue;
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

QString StampArchiveName(const QString &archive, const QString &format, const QDateTime &moment)
{
    const QString stamp = moment.toString(format).replace(':', '_');
    const QFileInfo file(archive);
    const QString suffix = file.suffix();
    if (suffix.isEmpty() || file.fileName() == '.' + suffix)
        return archive + stamp;
    return archive.left(archive.size() - suffix.size() - 1) + stamp + '.' + suffix;
}
