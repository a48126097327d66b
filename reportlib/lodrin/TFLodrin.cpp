#include "TFLodrin.h"

#include "GridReport.h"
#include "HostConnection.h"
#include "PreparedReportRun.h"
#include "Reg.h"
#include "ReportDesigner.h"
#include "ReportError.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "ReportScriptFunctions.h"
#include "TemplateInfo.h"

#include <QDebug>
#include <QFileInfo>
#include <QIcon>

namespace {

// Data rows laid out between two questions to the host whether to stop.
constexpr int stopCheckRows = 100;

} // namespace

TFLodrin::TFLodrin(const QString &rKey, const QString &title, const QString &fileName, const HostCallback &host)
    : m_rKey(rKey), m_title(title), m_fileName(fileName), m_host(host)
{
    if (IsTemplate(fileName) && QFileInfo::exists(fileName)) {
        m_report = LoadReportTemplate(fileName);
        m_loaded = true;
    }
    if (m_report.name.isEmpty())
        m_report.name = title;
    // The built-in grid report's paper: A4 unless the settings say otherwise.
    if (m_report.pages.isEmpty())
        m_report.pages.append(ReportPage());
    m_settings.load(rKey, m_report);
    if (fileName.isEmpty())
        useStoredTemplate();
    else
        m_connection = std::make_unique<HostConnection>(m_host);
}

TFLodrin::~TFLodrin()
{
    try {
        m_settings.fileName = m_fileName;
        m_settings.save(m_rKey, m_report);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Lodrin: report settings not saved:" << error.what();
    }
}

// A stored file name replaces the built-in grid report only when it names a
// template that loads; anything else is forgotten, so that no stored path
// can put an arbitrary file in the built-in report's place.
void TFLodrin::useStoredTemplate()
{
    const QString stored = m_settings.fileName;
    m_settings.fileName.clear();
    if (stored.isEmpty())
        return;
    if (!IsTemplate(stored) || !QFileInfo(stored).isFile()) {
        qWarning().noquote() << "Lodrin: the stored report file is no template and is forgotten:" << stored;
        return;
    }
    try {
        m_report = LoadReportTemplate(stored);
        m_fileName = stored;
        m_loaded = true;
    } catch (const ReportError &error) {
        qWarning().noquote() << "Lodrin:" << error.text();
    }
}

RenderedReport TFLodrin::prepare()
{
    QList<ReportTable> tables;
    ReportTemplate layout = m_report;
    // Templates' scripts reach the library's own functions; the grid report has none.
    std::unique_ptr<ReportScriptFunctions> functions;
    if (!m_connection) {
        // Progress goes to the host's status line: no preview window exists yet.
        const auto progress = [this](const QString &text) { m_host.tell('S', text); };
        GridReport grid = CollectGridReport(m_host, m_report.name, m_report.pages.first(), progress);
        if (!m_loaded)
            layout = grid.layout;
        tables << grid.table;
    } else {
        if (!m_loaded)
            throw ReportError(QStringLiteral("Не найден шаблон отчёта %1").arg(m_fileName));
        for (const ReportDataSetDef &dataSet : m_report.dataSets)
            tables << m_connection->read(dataSet, m_limits.maxRows);
        functions = std::make_unique<ReportScriptFunctions>(m_host);
    }
    ReportRenderer renderer(layout, tables);
    renderer.setScriptExtension(functions.get());
    renderer.setLimits(m_limits);
    renderer.setReportVariables(m_settings.reportVariables());
    // A long report can be stopped from the host while it is laid out.
    renderer.setCancelCheck([this, rows = 0]() mutable { return ++rows % stopCheckRows == 0 && m_host.stopRequested(); });
    RenderedReport rendered = renderer.render();
    // What the run left in its variables is there for the next run.
    m_settings.setReportVariables(renderer.reportVariables());
    return rendered;
}

void TFLodrin::adopt(QWidget *window, const QIcon *icon)
{
    if (icon)
        window->setWindowIcon(*icon);
    if (!window->parentWidget())
        window->setWindowTitle(m_title);
}

void TFLodrin::preview(QWidget *owner, const QIcon *icon)
{
    RenderedReport report;
    try {
        report = prepare();
    } catch (const ReportCancelled &) {
        return; // the host stopped the report: nothing to show
    }
    ReportPreview window(report, PrinterChoice{m_settings.printer, m_settings.copies}, owner);
    adopt(&window, icon);
    window.setStopCheck([this] { return m_host.stopRequested(); });
    RunModalWindow(window);
    m_settings.printer = window.printerChoice().printer;
    m_settings.copies = window.printerChoice().copies;
}

void TFLodrin::print(QWidget *owner)
{
    RenderedReport report;
    try {
        report = prepare();
    } catch (const ReportCancelled &) {
        return;
    }
    PrinterChoice choice{m_settings.printer, m_settings.copies};
    try {
        if (!PrintPreparedReport(report, choice, m_report.printDialog, owner))
            return;
    } catch (const ReportError &error) {
        TellReportProblem(owner, nullptr, m_title, error.text());
        return;
    }
    m_settings.printer = choice.printer;
    m_settings.copies = choice.copies;
}

void TFLodrin::design(QWidget *owner, const QIcon *icon)
{
    ReportDesigner window(m_report, m_fileName, owner);
    if (m_connection) // templates' scripts reach the library's functions; the grid report has none
        window.setFunctions(ReportScriptFunctions::Catalogue());
    adopt(&window, icon);
    RunModalWindow(window);
    m_report = window.report();
    m_fileName = window.fileName();
}

void TFLodrin::closeActiveWindow()
{
    CloseActiveWindow();
}
