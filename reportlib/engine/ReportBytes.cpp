/*
 * Writes the bytes in one call and raises ReportError when fewer were taken, with an empty name
 * for a device that is no file.
 */
#include "ReportBytes.h"

#include "ReportError.h"

#include <QFileDevice>

void WriteReportBytes(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) == bytes.size())
        return;
    const auto *file = qobject_cast<QFileDevice *>(&out);
    throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(file ? file->fileName() : QString(), out.errorString()));
}
