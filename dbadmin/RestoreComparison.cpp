/*
 * Gathers what is known of an archive and of the database it would replace, and words it as one
 * question in Russian. CompareRestore reads the files and fills a TRestoreComparison;
 * RestoreQuestionText formats it and goes back to the disk only to resolve paths for the warning.
 * A missing, remote or foreign file is no error here: the gap travels as an empty optional or an
 * invalid date and comes out as words.
 */
#include "RestoreComparison.h"

#include "DatabasePath.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// The layout of the archive's first record (the backup program's own
// attributes): a record kind byte, then attributes of a kind byte, a length
// byte and that many bytes, up to an attribute kind 0.
constexpr char backupRecord = 0;
constexpr quint8 attributeEnd = 0;
constexpr quint8 attributeDate = 1;
constexpr quint8 attributeFormat = 2;
constexpr quint8 attributeFile = 7;
// The header lies in the archive's first block; a few KB hold it whole.
constexpr qint64 headerBytes = 4096;

// The backup's start as the C library's ctime writes it ("Tue Dec 23 10:00:00 2026").
QDateTime readCtime(const QString &text)
{
    // ctime pads a one-digit day with a second space, which simplified() reduces to the single
    // space the pattern expects. The C locale keeps the English day and month names readable under
    // any system language.
    return QLocale::c().toDateTime(text.simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
}

QString sizeText(const std::optional<qint64> &size)
{
    if (!size)
        return QStringLiteral("неизвестен");
    return QLocale(QLocale::Russian).formattedDataSize(*size, 1, QLocale::DataSizeTraditionalFormat);
}

QString momentText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("неизвестно");
}

TFileFacts factsOf(const QString &path)
{
    TFileFacts facts{path, std::nullopt, {}};
    const QFileInfo file(path);
    // The host test comes first, so a path of another machine is not looked up on this disk.
    if (DatabaseHost(path).isEmpty() && file.isFile()) {
        facts.size = file.size();
        facts.modified = file.lastModified();
    }
    return facts;
}

// The file part of "host:path" (the whole of a path of this machine).
QString fileOf(const QString &path)
{
    const QString host = DatabaseHost(path);
    return host.isEmpty() ? path : path.mid(host.size() + 1);
}

// The same database whatever the spelling of its path on this machine.
bool sameFile(const QString &a, const QString &b)
{
    // A canonical path is empty for a file that does not exist on this machine, so unless both
    // resolve only the file names are compared, ignoring case and folder.
    const QString canonicalA = QFileInfo(a).canonicalFilePath(), canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<TArchiveHeader> ParseArchiveHeader(const QByteArray &start)
{
    if (start.isEmpty() || start.at(0) != backupRecord)
        return std::nullopt;
    TArchiveHeader header;
    bool formatSeen = false;
    // Each step passes a kind, a length and a value: for the bytes 0, 2, 1, 10, 0 it reads kind 2
    // at 1 with one byte of value, moves to 1 + 2 + 1 = 4 and ends there with a header.
    for (qsizetype at = 1; at < start.size();) {
        const quint8 kind = quint8(start.at(at));
        // The leading 0 alone proves little: a file of zeros has it too, but meets the end at once
        // without a format attribute and is refused.
        if (kind == attributeEnd)
            return formatSeen ? std::optional(header) : std::nullopt;
        if (at + 1 >= start.size())
            break;
        // Taken as unsigned, or a length above 127 could turn negative and move the walk
        // backwards.
        const qsizetype length = quint8(start.at(at + 1));
        if (at + 2 + length > start.size())
            return std::nullopt;
        const QByteArray value = start.mid(at + 2, length);
        if (kind == attributeFormat)
            formatSeen = true;
        else if (kind == attributeFile)
            header.databaseName = QString::fromUtf8(value);
        else if (kind == attributeDate) {
            header.madeText = QString::fromLatin1(value).trimmed();
            header.made = readCtime(header.madeText);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<TArchiveHeader> ReadArchiveHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseArchiveHeader(file.read(headerBytes));
}

TRestoreComparison CompareRestore(const QString &archivePath, const QString &databasePath)
{
    TRestoreComparison comparison;
    comparison.archive = factsOf(archivePath);
    if (DatabaseHost(archivePath).isEmpty())
        comparison.header = ReadArchiveHeader(archivePath);
    comparison.database = factsOf(databasePath);
    return comparison;
}

QString RestoreQuestionText(const TRestoreComparison &c)
{
    QStringList lines;
    lines << QStringLiteral("Восстановление из архива заменит базу данных данными архива.") << QString();
    lines << QStringLiteral("Архив: %1").arg(c.archive.path);
    if (c.header) {
        lines << QStringLiteral("    сделан из базы данных: %1").arg(c.header->databaseName)
              << QStringLiteral("    дата архивирования: %1")
                     .arg(c.header->made.isValid() ? momentText(c.header->made) : c.header->madeText);
    } else {
        lines << QStringLiteral("    сведения об архиве не прочитаны: файла нет на этом компьютере, "
                                "или это не архив базы данных");
    }
    lines << QStringLiteral("    размер: %1").arg(sizeText(c.archive.size)) << QString();
    lines << QStringLiteral("Заменяемая база данных: %1").arg(c.database.path)
          << QStringLiteral("    изменена: %1").arg(momentText(c.database.modified))
          << QStringLiteral("    размер: %1").arg(sizeText(c.database.size)) << QString();
    // Without a header the archive's origin is unknown, so no warning is given; the host is cut
    // off because only the file part can be compared.
    if (c.header && !sameFile(c.header->databaseName, fileOf(c.database.path)))
        lines << QStringLiteral("Внимание: архив сделан из другой базы данных!") << QString();
    lines << QStringLiteral("Заменить базу данных данными архива?");
    return lines.join(QLatin1Char('\n'));
}
