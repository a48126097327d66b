// The export library's one entry point: pulls the host's grid through its
// callback and writes it to a spreadsheet file.
#include "Zentor.h"

#include "CsvWriter.h"
#include "ExportError.h"
#include "ExportFileName.h"
#include "HostGrid.h"
#include "Win1251.h"
#include "XlsxWriter.h"

#include <QDebug>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace {

// How often the host's status line hears how far the export has come.
constexpr int progressStep = 100;

QString progressText(int rows, int expected)
{
    return QStringLiteral("Экспорт: %1 из %2").arg(rows).arg(std::max(rows, expected));
}

std::unique_ptr<SheetWriter> makeWriter(ExportFormat format, QIODevice &out)
{
    if (format == ExportFormat::Csv)
        return std::make_unique<CsvWriter>(out);
    return std::make_unique<XlsxWriter>(out);
}

void writeGrid(HostGrid &host, SheetWriter &writer, const QString &title)
{
    const std::vector<GridColumn> columns = host.columns();
    if (columns.empty())
        throw ExportError(QStringLiteral("Нет столбцов для экспорта"));
    writer.begin(title, host.masterLines(), columns);
    const int expected = host.rowCount();
    int rows = 0;
    for (host.first(); !host.atEnd(); host.next()) {
        host.checkCancelled();
        writer.writeRow(host.row(columns));
        if (++rows % progressStep == 0 && host.showStatus(progressText(rows, expected)))
            throw ExportCancelled();
    }
    writer.finish();
}

// Writes beside the target and replaces it only once everything is written,
// so a failed or cancelled export leaves neither a half file nor a damaged
// older one.
void exportToFile(HostGrid &host, const QString &title, const QString &path)
{
    const std::optional<ExportFormat> format = exportFormatOf(path);
    if (!format)
        throw ExportError(QStringLiteral("Неизвестный формат файла: %1 (нужен .xlsx или .csv)").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("Не удалось создать файл %1: %2").arg(path, file.errorString()));
    writeGrid(host, *makeWriter(*format, file), title);
    if (!file.commit())
        throw ExportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
ExportReport(void *, void *, const char *, const char *Title, const char *FileName, TCallBack CallBack,
             intptr_t CallBackInfo)
{
    if (!CallBack)
        return 0;
    try {
        HostGrid host(CallBack, CallBackInfo);
        const QString title = Title ? fromWin1251(Title) : QString();
        try {
            const QString path = FileName && *FileName ? fromWin1251(FileName) : defaultExportPath(title);
            exportToFile(host, title, path);
            host.showStatus(QStringLiteral("Экспорт сохранён в файл %1").arg(path));
            return -1;
        } catch (const ExportError &error) {
            qWarning().noquote() << "Zentor:" << error.text();
            host.showStatus(error.text());
            return 0;
        }
    } catch (...) {
        // The host's own failures and its requests to stop end the export
        // quietly: the report tools tell the user that it failed.
        return 0;
    }
}
