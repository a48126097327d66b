#include "ScriptExports.h"

#include "ReportError.h"
#include "ScriptPrelude.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The filters as the report's components name them, with their classes,
// the format each writes (none: no writer here) and the options they start
// with.
struct FilterInfo
{
    const char *component;
    const char *className;
    bool image;
    std::optional<ReportFileFormat> format;
    const char *options; // JSON
};

const FilterInfo filters[] = {
    {"frxPDFExport", "TfrxPDFExport", false, ReportFileFormat::Pdf,
     R"({"OpenAfterExport":true,"Quality":95,"Outline":false,"Background":false})"},
    // The XML spreadsheet goes out as the workbook every spreadsheet program reads.
    {"frxXMLExport", "TfrxXMLExport", false, ReportFileFormat::Xlsx,
     R"({"OpenExcelAfterExport":true,"Background":true,"EmptyLines":true})"},
    {"frxRTFExport", "TfrxRTFExport", false, ReportFileFormat::Rtf,
     R"({"OpenAfterExport":true,"PictureType":"gpPNG","Wysiwyg":true})"},
    {"frxHTMLExport", "TfrxHTMLExport", false, ReportFileFormat::Html,
     R"({"OpenAfterExport":true,"FixedWidth":true,"PictureType":"gpPNG","Background":false,"Centered":false})"},
    {"frxCSVExport", "TfrxCSVExport", false, ReportFileFormat::Csv,
     R"({"OpenAfterExport":true,"Separator":";","OEMCodepage":false,"NoSysSymbols":true,"ForcedQuotes":false})"},
    {"frxBMPExport", "TfrxBMPExport", true, ReportFileFormat::Bmp, "{}"},
    {"frxJPEGExport", "TfrxJPEGExport", true, ReportFileFormat::Jpeg, R"({"JPEGQuality":90})"},
    {"frxTIFFExport", "TfrxTIFFExport", true, ReportFileFormat::Tiff, "{}"},
    {"frxGIFExport", "TfrxGIFExport", true, ReportFileFormat::Gif, "{}"},
    {"frxPNGExport", "TfrxPNGExport", true, ReportFileFormat::Png, "{}"},
    {"frxEMFExport", "TfrxEMFExport", true, std::nullopt, "{}"},
};

// The classes derive as the pack's do; every filter starts with the
// options all filters of the report share: no overwrite prompt, progress
// shown, file cache on, and the file dialog.
const char *const prelude = R"JS(
(function (f, g, table) {
  function TfrxCustomExportFilter() {
    this.FileName = ""; this.ShowDialog = true; this.OverwritePrompt = false;
    this.ShowProgress = true; this.UseFileCache = true; this.OpenAfterExport = false;
  }
  function derive(base, name, options) {
    var C = function () {
      base.call(this);
      for (var key in options) this[key] = options[key];
    };
    C.prototype = Object.create(base.prototype);
    C.prototype.constructor = C;
    Object.defineProperty(C.prototype, "ClassName", { value: name });
    g[name] = C;
    return C;
  }
  Object.defineProperty(TfrxCustomExportFilter.prototype, "ClassName", { value: "TfrxCustomExportFilter" });
  g.TfrxCustomExportFilter = TfrxCustomExportFilter;
  var image = derive(TfrxCustomExportFilter, "TfrxCustomImageExport", { Resolution: 96, SeparateFiles: true, Monochrome: false });
  table.forEach(function (filter) {
    var C = derive(filter.image ? image : TfrxCustomExportFilter, filter.className, filter.options);
    var component = new C();
    component.Name = filter.component;
    g[filter.component] = component;
  });
  if (typeof g.Report !== "object" || g.Report === null) g.Report = {};
  g.Report.Export = function (filter) {
    if (!(filter instanceof TfrxCustomExportFilter))
      throw new TypeError("Report.Export: аргумент не является фильтром экспорта");
    return f.exportReport(filter.ClassName, filter);
  };
})
)JS";

const FilterInfo *filterOf(const QString &className)
{
    for (const FilterInfo &filter : filters)
        if (className == QLatin1String(filter.className))
            return &filter;
    return nullptr;
}

QJsonArray filterTable()
{
    QJsonArray table;
    for (const FilterInfo &filter : filters)
        table.append(QJsonObject{{QStringLiteral("component"), QLatin1String(filter.component)},
                                 {QStringLiteral("className"), QLatin1String(filter.className)},
                                 {QStringLiteral("image"), filter.image},
                                 {QStringLiteral("options"), QJsonDocument::fromJson(filter.options).object()}});
    return table;
}

// The name a template offers: its last part only, with the format's extension.
QString offeredName(const QString &scriptName, ReportFileFormat format)
{
    // Short enough for any file system, with room for the extension.
    constexpr int longestName = 120;
    QString name = QFileInfo(QString(scriptName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().left(longestName);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Отчёт");
    const QString extension = ReportFileExtension(format);
    if (ReportFileFormatOf(name) != format)
        name += QLatin1Char('.') + extension;
    return name;
}

QString askOperator(const QString &suggested, ReportFileFormat format)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Сохранить отчёт"),
                                        QDir::home().filePath(suggested), ReportFileFilter(format));
}

} // namespace

ScriptExports::ScriptExports()
    : m_chooser(askOperator), m_opener([](const QString &file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); })
{
}

void ScriptExports::install(QJSEngine &engine)
{
    m_requests.clear();
    InstallScriptPrelude(engine, this, prelude, "export filters", {engine.toScriptValue(filterTable().toVariantList())});
}

bool ScriptExports::exportReport(const QString &filter, const QJSValue &options)
{
    const FilterInfo *info = filterOf(filter);
    if (!info || !info->format)
        return false;
    Request request{filter, *info->format, offeredName(options.property(QStringLiteral("FileName")).toString(), *info->format),
                    options.property(QStringLiteral("ShowDialog")).toBool(),
                    options.property(QStringLiteral("OpenAfterExport")).toBool() ||
                        options.property(QStringLiteral("OpenExcelAfterExport")).toBool()};
    // A field runs once per row: one file per filter, with its last options.
    m_requests.removeIf([&filter](const Request &earlier) { return earlier.filter == filter; });
    m_requests.append(request);
    return true;
}

QString ScriptExports::destination(const Request &request) const
{
    if (request.showDialog) {
        const QString chosen = m_chooser(request.fileName, request.format);
        if (chosen.isEmpty() || ReportFileFormatOf(chosen) == request.format)
            return chosen;
        return chosen + QLatin1Char('.') + ReportFileExtension(request.format);
    }
    // A folder of the user's own: no other user can see the file or plant
    // a link where it, or a further page's picture, is written.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("gardix-report-XXXXXX")));
    if (!folder.isValid())
        throw ReportError(QStringLiteral("Не удалось создать папку для отчёта во временной папке: %1").arg(folder.errorString()));
    folder.setAutoRemove(false);
    return folder.filePath(request.fileName);
}

QStringList ScriptExports::run(const RenderedReport &report)
{
    QStringList written;
    for (const Request &request : std::exchange(m_requests, {})) {
        const QString file = destination(request);
        if (file.isEmpty())
            continue; // the operator did not save it
        ExportRenderedReport(report, file);
        written << file;
        if (request.openAfterExport)
            m_opener(file);
    }
    return written;
}
