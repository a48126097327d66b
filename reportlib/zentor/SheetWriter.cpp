/*
 * Turns a device write that falls short or fails into an ExportError.
 */
#include "SheetWriter.h"

#include "ExportError.h"

void writeAll(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size())
        throw ExportError(QStringLiteral("Ошибка записи файла: %1").arg(out.errorString()));
}
