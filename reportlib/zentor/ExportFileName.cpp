/*
 * Picks an export's format from the file name's extension and, for an export without a file name,
 * builds a path from the title by reducing it to a usable name and numbering it until no file has
 * it.
 */
#include "ExportFileName.h"

#include "ExportError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr qsizetype nameLimit = 100;
const QString unsafeCharacters = QStringLiteral("/\\:*?\"<>|");

} // namespace

std::optional<ExportFormat> exportFormatOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx")
        return ExportFormat::Xlsx;
    if (suffix == u"csv")
        return ExportFormat::Csv;
    return std::nullopt;
}

QString safeFileName(const QString &title)
{
    // A title "../a" first becomes ".._a" and then "_a"; one made of dots alone leaves nothing and
    // takes the default name.
    QString name;
    for (QChar c : title)
        name += (unsafeCharacters.contains(c) || !c.isPrint()) ? u'_' : c;
    // No hidden files and no names of the folder itself or its parent.
    while (!name.isEmpty() && (name.front() == u'.' || name.front().isSpace()))
        name.remove(0, 1);
    // Trimmed after the cut, because cutting at 100 can leave a space at the end.
    name = name.left(nameLimit).trimmed();
    return name.isEmpty() ? QStringLiteral("Экспорт") : name;
}

QString defaultExportPath(const QString &title)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw ExportError(QStringLiteral("Нет папки документов для файла экспорта"));
    const QString base = QDir(folder).filePath(safeFileName(title));
    QString path = base + QStringLiteral(".xlsx");
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = QStringLiteral("%1 (%2).xlsx").arg(base).arg(number);
    return path;
}
