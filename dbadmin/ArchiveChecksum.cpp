/*
 * Hashes an archive with SHA-256, keeps the sum in a file beside it and compares the two before a
 * restore. Writing and verifying share one path rule and one hash function, so both sides agree on
 * the file's place and on lower-case hex. Failures leave as std::runtime_error through fail, while
 * normal outcomes go to the status list.
 */
#include "ArchiveChecksum.h"

#include "StatusList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// The checksum a checksum file holds: the first word of its first line.
QString recordedChecksum(const QString &checksumPath)
{
    QFile file(checksumPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось прочитать файл контрольной суммы %1: %2").arg(checksumPath, file.errorString()));
    // Exactly 64 hex digits must open the line and end at a word boundary: a sum cut to 60 digits,
    // or one run on to 65, does not match.
    static const QRegularExpression sum(QStringLiteral("^([0-9a-fA-F]{64})\\b"));
    // The sum stands first, so 256 bytes are enough even if a long file name after it is cut off.
    const QRegularExpressionMatch match = sum.match(QString::fromLatin1(file.readLine(256)));
    if (!match.hasMatch())
        fail(QStringLiteral("Файл контрольной суммы %1 поврежден: в нем нет контрольной суммы архива. "
                            "Восстановление отменено, база данных не изменена.")
                 .arg(checksumPath));
    // Lower case matches what toHex gives, so a sum written in capitals still compares equal.
    return match.captured(1).toLower();
}

} // namespace

QString ArchiveChecksumPath(const QString &archive)
{
    return archive + QStringLiteral(".sha256");
}

QString ArchiveChecksum(const QString &archive)
{
    QFile file(archive);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the open file piece by piece, so a large archive is not held in memory; a
    // read error makes addData return false.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        fail(QStringLiteral("Не удалось прочитать архив %1: %2").arg(archive, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

void WriteArchiveChecksum(const QString &archive, TStatusList &status)
{
    const QString path = ArchiveChecksumPath(archive);
    // Only the bare file name is recorded, so archive and checksum file can move to another folder
    // together.
    const QByteArray line = ArchiveChecksum(archive).toLatin1() + "  " + QFile::encodeName(QFileInfo(archive).fileName()) + '\n';
    // QSaveFile replaces the target only at commit, so a failed write leaves no half-written sum.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(line) < 0 || !file.commit())
        fail(QStringLiteral("Не удалось записать файл контрольной суммы %1: %2").arg(path, file.errorString()));
    status.ShowStatus(QStringLiteral("Контрольная сумма архива записана в файл %1").arg(path));
}

void ForgetArchiveChecksum(const QString &archive)
{
    QFile::remove(ArchiveChecksumPath(archive));
}

void VerifyArchiveChecksum(const QString &archive, TStatusList &status)
{
    const QString path = ArchiveChecksumPath(archive);
    // A missing checksum file is reported but is no error; only an existing one can stop the
    // restore.
    if (!QFileInfo::exists(path)) {
        status.ShowStatus(QStringLiteral("У архива нет файла контрольной суммы (%1): целостность архива не проверена.")
                              .arg(path));
        return;
    }
    if (ArchiveChecksum(archive) != recordedChecksum(path))
        fail(QStringLiteral("Архив %1 поврежден: его контрольная сумма не совпадает с записанной при архивировании "
                            "(%2). Восстановление отменено, база данных не изменена. Укажите другой архив.")
                 .arg(archive, path));
    status.ShowStatus(QStringLiteral("Контрольная сумма архива совпадает с записанной при архивировании."));
}
