#pragma once
#include <QString>

#include <optional>

enum class ExportFormat { Xlsx, Csv };

// The format a file name asks for by its extension (either case); none for
// an extension the export does not write.
std::optional<ExportFormat> exportFormatOf(const QString &fileName);

// A file name made from a title: characters that file systems or shells
// treat specially become '_', and the name is kept short; "Экспорт" for a
// title that leaves nothing.
QString safeFileName(const QString &title);

// Where an export without a file name goes: a workbook named after the title
// in the user's documents folder (created when missing), numbered " (2)",
// " (3)", ... rather than replacing a file that is already there.
QString defaultExportPath(const QString &title);
