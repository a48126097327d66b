#include "TFLodrin.h"

#include "GridReport.h"
#include "HostConnection.h"
#include "PreparedReportRun.h"
#include "Reg.h"
#include "ReportDesigner.h"
#include "ReportDialog.h"
#include "ReportError.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "ReportScriptFunctions.h"
#include "TemplateInfo.h"
#include "WatchedLayout.h"

#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>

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

void TFLodrin::layOut(QWidget *owner, const std::function<void(WatchedLayout &)> &use)
{
    QList<ReportTable> tables;
    // Template tables fill a window at a time as the layout reaches their rows.
    std::vector<std::unique_ptr<DataSetCursor>> cursors;
    ReportTemplate layout = m_report;
    HostSelection selection;
    if (!m_connection) {
        // Progress goes to the host's status line: no preview window exists yet.
        const auto progress = [this](const QString &text) { m_host.tell('S', text); };
        GridReport grid = CollectGridReport(m_host, m_report.name, m_report.pages.first(), progress);
        if (!m_loaded) {
            if (grid.widerThanPage() && fitsGridToPage(owner))
                grid.fitToPageWidth();
            layout = grid.layout;
        }
        tables << grid.table;
    } else {
        if (!m_loaded)
            throw ReportError(QStringLiteral("Не найден шаблон отчёта %1").arg(m_fileName));
        selection = HostSelection::Ask(m_host);
        // The template's own questions come before any row is read.
        const std::optional<QVariantMap> answers = answerDialogPages(owner);
        if (!answers)
            throw ReportCancelled();
        selection.dialogValues = *answers;
        for (const ReportDataSetDef &dataSet : m_report.dataSets) {
            cursors.push_back(m_connection->open(dataSet, selection, m_limits.maxRows));
            tables << cursors.back()->header();
        }
    }
    const bool scripted = m_connection != nullptr;
    const QVariantMap variables = m_settings.reportVariables();
    std::optional<QVariantMap> variablesAfter;
    // Templates' scripts reach the library's own functions; the grid report
    // has none. Made on the worker, where the scripts run, and kept for the
    // exports the script asked for.
    std::unique_ptr<ReportScriptFunctions> functions;
    // The layout runs on a worker, so that the host's stop and the progress
    // window's cancel reach it even inside a field's script.
    WatchedLayout run(m_host, owner, m_title);
    run.start([&](const ReportStop &stop, const std::function<void(const RenderedPage &)> &pageDone) {
        if (scripted) {
            functions = std::make_unique<ReportScriptFunctions>(m_host, m_rKey);
            functions->setPeriod(selection.dateFrom(), selection.dateTo());
        }
        ReportRenderer renderer(layout, tables);
        renderer.setDialogValues(selection.dialogValues);
        renderer.setScriptExtension(functions.get());
        renderer.setLimits(m_limits);
        renderer.setReportVariables(variables);
        renderer.setStop(&stop);
        renderer.setMoreRows([&](int table) {
            return table < int(cursors.size()) && cursors[size_t(table)]->readWindow(tables[table]);
        });
        renderer.setPageDone(pageDone);
        RenderedReport report = renderer.render();
        variablesAfter = renderer.reportVariables();
        return report;
    });
    m_problemsTold = false;
    use(run);
    // A field naming a column its dataset lacks, or failing in its script,
    // printed empty: the person running the report hears of it once, unless
    // the preview already said so.
    // A host with nobody to ask gets each such field as a status text.
    if (const QString problems = FieldProblemsText(run.result()); !problems.isEmpty() && !m_problemsTold) {
        if (m_host.ask('q') != 0)
            for (const QString &line : problems.split(QLatin1Char('\n')))
                m_host.tell('S', line);
        else
            TellReportProblem(owner, nullptr, m_title, problems);
    }
    // What the template's script exported goes out now that the report is
    // whole, on the window thread: the operator may be asked where.
    if (functions)
        for (const QString &file : functions->exports().run(run.result()))
            m_host.tell('S', QStringLiteral("Отчёт сохранён: %1").arg(file));
    // What a finished run left in its variables is there for the next run.
    if (variablesAfter)
        m_settings.setReportVariables(*variablesAfter);
}

bool TFLodrin::fitsGridToPage(QWidget *owner) const
{
    switch (m_host.ask('L')) {
    case gridWidthFitToPage: return true;
    case gridWidthSplitOverPages: return false;
    default: break;
    }
    const std::optional<bool> fit = AskFitToPageWidth(owner, m_title);
    if (!fit)
        throw ReportCancelled();
    return *fit;
}

// The host may hand values for the pages ("Q": lines NAME=VALUE), and may
// have nobody to ask ("q" non-zero): the pages then take what it gave and
// their templates' own values. Templates without pages ask neither.
std::optional<QVariantMap> TFLodrin::answerDialogPages(QWidget *owner) const
{
    if (m_report.dialogs.isEmpty())
        return QVariantMap();
    const QStringList lines = m_host.askText('Q').split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    const QVariantMap given = DialogValuesFromAssignments(m_report, lines);
    if (m_host.ask('q') != 0)
        return AnswerDialogPagesUnattended(m_report, given);
    return AskDialogPages(m_report, given, owner, RunModalWindow);
}

void TFLodrin::adopt(QWidget *window, const QIcon *icon)
{
    if (icon)
        window->setWindowIcon(*icon);
    if (!window->parentWidget())
        window->setWindowTitle(m_title);
}

// The preview opens on the first page while the layout goes on; the rest
// follow, and the whole report replaces them at the end. Closing the preview
// stops the layout; a failure of the layout closes it.
void TFLodrin::preview(QWidget *owner, const QIcon *icon)
{
    try {
        layOut(owner, [&](WatchedLayout &run) {
            run.waitForFirstPage();
            if (run.stopRequested())
                throw ReportCancelled(); // even when the layout ended as the stop came
            const RenderedReport first = run.hasEnded() ? run.result() : RenderedReport{m_report.name, run.pagesSoFar(), {}, {}};
            ReportPreview window(first, PrinterChoice{m_settings.printer, m_settings.copies}, owner);
            window.setComplete(run.hasEnded());
            // The whole report names the fields that printed empty, in the window.
            const auto tellFieldProblems = [this, &window](const RenderedReport &report) {
                if (const QString problems = FieldProblemsText(report); !problems.isEmpty()) {
                    window.showMessage(problems);
                    m_problemsTold = true;
                }
            };
            if (!run.hasEnded())
                window.showMessage(QStringLiteral("Отчёт строится, показаны первые страницы"));
            else
                tellFieldProblems(first);
            adopt(&window, icon);
            window.setStopCheck([this] { return m_host.stopRequested(); });
            run.follow([&window](const RenderedPage &page) { window.addPage(page); },
                       [&window, &run, &tellFieldProblems] {
                           try {
                               window.setReport(run.result());
                               tellFieldProblems(run.result());
                           } catch (...) {
                               window.reject(); // the failure is told once the preview is closed
                           }
                       });
            RunModalWindow(window);
            run.follow(nullptr, nullptr);
            m_settings.printer = window.printerChoice().printer;
            m_settings.copies = window.printerChoice().copies;
            run.stop(); // nothing when it has ended
            run.result();
        });
    } catch (const ReportCancelled &) {
        // the host or the operator stopped the report, or closed its preview
    }
}

void TFLodrin::print(QWidget *owner)
{
    RenderedReport report;
    try {
        layOut(owner, [&report](WatchedLayout &run) { report = run.result(); });
    } catch (const ReportCancelled &) {
        return;
    }
    PrinterChoice choice{m_settings.printer, m_settings.copies};
    // With nobody to ask (a scheduled print) neither the print dialog nor a
    // file in place of a missing printer is asked for, and a failure goes
    // to the host and ends the call as failed.
    const bool unattended = m_host.ask('q') != 0;
    const PrintQuestions asking = unattended          ? PrintQuestions::None
                                  : m_report.printDialog ? PrintQuestions::DialogAndFile
                                                         : PrintQuestions::FileOnly;
    try {
        if (!PrintPreparedReport(report, choice, asking, owner))
            return;
    } catch (const ReportError &error) {
        if (unattended) {
            m_host.tell('S', error.text());
            throw;
        }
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
    // The designer's preview lays out the template as edited, over the
    // data a run reads; the template kept is the designer's once it closes.
    window.setPreviewer([this, icon](const ReportTemplate &edited, QWidget *designer) {
        const ReportTemplate kept = m_report;
        const bool wasLoaded = m_loaded;
        const auto putBack = [&] {
            m_report = kept;
            m_loaded = wasLoaded;
        };
        m_report = edited;
        m_loaded = true;
        try {
            preview(designer, icon);
        } catch (...) {
            putBack();
            throw;
        }
        putBack();
    });
    adopt(&window, icon);
    RunModalWindow(window);
    m_report = window.report();
    m_fileName = window.fileName();
}

void TFLodrin::closeActiveWindow()
{
    WatchedLayout::StopActive();
    CloseActiveWindow();
}
