/*
 * Returns what precedes the first colon, unless that is a drive letter.
 */
#include "DatabasePath.h"

QString DatabaseHost(const QString &path)
{
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon <= 1 || path.startsWith(QLatin1Char('/')))
        return QString();
    return path.left(colon);
}
