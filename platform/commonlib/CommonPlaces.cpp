#include "CommonPlaces.h"

#include "DatabasePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString &aliasName()
{
    static const QString name = QStringLiteral("Gardix");
    return name;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString aliasSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/gardix/alias.ini");
}

// Comma text as the programs read it: items with a comma, blank or quote
// are quoted, inner quotes doubled.
QString commaItem(const QString &item)
{
    if (!item.contains(QLatin1Char(',')) && !item.contains(QLatin1Char(' '))
        && !item.contains(QLatin1Char('"')))
        return item;
    QString escaped = item;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString GetRKey_MAIN(int)
{
    return QStringLiteral("\\Software\\Gardix\\");
}

QString GetRKey_RUN(int)
{
    return QStringLiteral("\\Software\\Gardix\\Run");
}

QString GetALIAS_NAME(int)
{
    return aliasName();
}

QString GetALIAS_PAR(int, const QString &name)
{
    QSettings settings(aliasSettingsFile(), QSettings::IniFormat);
    const QString key = aliasName() + QLatin1Char('/') + name.toUpper();
    if (settings.contains(key))
        return settings.value(key).toString();
    if (name.compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0)
        return GetAppFolder(aliasName()) + aliasName() + QStringLiteral(".gdb");
    return {};
}

void SetALIAS_PAR(int, const QString &name, const QString &value)
{
    QSettings settings(aliasSettingsFile(), QSettings::IniFormat);
    settings.setValue(aliasName() + QLatin1Char('/') + name.toUpper(), value);
    settings.sync();
}

QString GetAppFolder(const QString &alias, const QString &subFolder)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + (alias.isEmpty() ? aliasName() : alias);
    if (!subFolder.isEmpty())
        folder += QLatin1Char('/') + subFolder;
    QDir().mkpath(folder);
    return withSlash(folder);
}

QString GetBasmarLogPath()
{
    constexpr int commonLibApp = 4;
    return GetAppFolder(GetALIAS_NAME(commonLibApp)) + QStringLiteral("basmar.log");
}

QString GetAppVersion()
{
    return QStringLiteral("0.1.0");
}

namespace {

// The n-th candidate name of a temporary file: the base name itself, then
// "_2", "_3"...
QString tempCandidate(const QString &folder, const QString &baseName, const QString &extension, int n)
{
    const QString dir = withSlash(folder.isEmpty() ? QDir::tempPath() : folder);
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    return dir + baseName + (n > 1 ? QLatin1Char('_') + QString::number(n) : QString()) + suffix;
}

} // namespace

QString GetTempFileName(const QString &folder, const QString &baseName, const QString &extension)
{
    QString path = tempCandidate(folder, baseName, extension, 1);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = tempCandidate(folder, baseName, extension, n);
    return path;
}

QString CreatePrivateTempFile(const QString &folder, const QString &baseName, const QString &extension)
{
    // Bounded so that a folder we may not write into ends the search.
    constexpr int attempts = 10000;
    for (int n = 1; n <= attempts; ++n) {
        const QString path = tempCandidate(folder, baseName, extension, n);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool DeleteDirectory(const QString &folder)
{
    QDir dir(folder);
    return !dir.exists() || dir.removeRecursively();
}

QString GetAppReports(const QString &folder)
{
    const QDir root(folder);
    QStringList entries;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsFR(path))
            entries.append(root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('\\')));
    }
    entries.sort(Qt::CaseInsensitive);
    QStringList items;
    for (const QString &entry : entries)
        items.append(commaItem(entry));
    return items.join(QLatin1Char(','));
}

bool IsFR(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive);
}

bool IsVBS(const QString &script)
{
    const QString lower = script.toLower();
    return lower.contains(QLatin1String("wscript.")) || lower.contains(QLatin1String("createobject("));
}

QString GetStyleName(int, const QString &styleFile)
{
    const QFileInfo info(styleFile);
    return info.isFile() ? info.completeBaseName() : QString();
}

QString GetAppFont(int, const QString &family, int &, bool)
{
    return family.isEmpty() ? QStringLiteral("Sans Serif") : family;
}

int GetNetProtocol(const QString &databaseName, const QString &)
{
    return DatabaseHost(databaseName).isEmpty() ? 3 : 0;
}

QString GetServiceName(int index)
{
    return index == 0 ? QStringLiteral("gardix-server") : QString();
}

QString InstallationSetting(const QString &key, const QString &fallback)
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("gardix/installation.ini"));
    if (file.isEmpty())
        return fallback;
    return QSettings(file, QSettings::IniFormat).value(key, fallback).toString();
}
