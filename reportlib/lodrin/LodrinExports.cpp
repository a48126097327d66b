// The exports of the report library Lodrin (libLodrin.so). Each runs
// through one guard that lets no failure out: a window export answers -1
// when done and 0 after a failure, a text export its text or nil. Texts
// cross the boundary as zero-terminated Windows-1251. The owner window is a
// QWidget * of the host's process (or none) and the icon a const QIcon *
// (or none).
// A host may hand the values of a template's dialog pages through its
// callback, asked only of templates that have such pages: "Q" answers a
// text, lines of NAME=VALUE (a date as dd.mm.yyyy, a check as 1 or 0), nil
// for none; "q" answers non-zero when nobody is there to ask, so that no
// page is shown and a control that gets no value, and has none in its
// template, fails the call. The values reach the datasets as bound
// parameters, never as SQL text.
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "HostCallback.h"
#include "PreparedReportRun.h"
#include "ReportError.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "TFLodrin.h"
#include "TFormRepMaket.h"
#include "TFormRepWorkTab.h"
#include "TFormRepWorkVed.h"
#include "TemplateInfo.h"
#include "Win1251.h"

#include <QApplication>
#include <QDebug>
#include <QFile>

#include <cstring>
#include <exception>
#include <functional>

#define LODRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The text exports' answer: 4096 characters at most and the terminating zero.
constexpr int resultLimit = 4096;
char resultBuffer[resultLimit + 1];

const char *answerText(const QString &text)
{
    const QByteArray bytes = toWin1251(text).left(resultLimit);
    std::memcpy(resultBuffer, bytes.constData(), size_t(bytes.size()));
    resultBuffer[bytes.size()] = '\0';
    return resultBuffer;
}

QString textOf(const char *text)
{
    return text ? fromWin1251(QByteArray(text)) : QString();
}

// Runs an export's work so that no exception leaves the library: a failure
// (the host's callback throwing included) is logged and answers `failed`.
template <class Result, class Work>
Result guarded(Result failed, Work work)
{
    try {
        return work();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Lodrin:" << error.what();
    } catch (...) {
        qWarning().noquote() << "Lodrin: the export failed";
    }
    return failed;
}

enum class WindowExport { Show, Print, Design };

int32_t runReport(WindowExport kind, void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                  TCallBack CallBack, intptr_t CallBackInfo)
{
    return guarded<int32_t>(0, [&]() -> int32_t {
        const QString rKey = textOf(RKey), title = textOf(Title);
        QString fileName = textOf(FileName);
        // Only templates are opened: any other file is refused, never handed
        // to the desktop's opener.
        if (!fileName.isEmpty() && !IsTemplate(fileName)) {
            qWarning().noquote() << "Lodrin: not a report template:" << fileName;
            return 0;
        }
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return 0;
        auto *owner = static_cast<QWidget *>(Wnd);
        const auto *icon = static_cast<const QIcon *>(Icon);
        if (kind == WindowExport::Design && fileName.isEmpty())
            fileName = GetStr(9903);
        TFLodrin report(rKey, title, fileName, HostCallback(CallBack, CallBackInfo));
        switch (kind) {
        case WindowExport::Show: report.preview(owner, icon); break;
        case WindowExport::Print: report.print(owner); break;
        case WindowExport::Design: report.design(owner, icon); break;
        }
        return -1;
    });
}

// A template's stored option without loading it, or from the loaded
// template when its first lines do not carry it.
QString reportOption(const QString &title, const QString &fileName, const QString &attribute,
                     QString (*fromTemplate)(const ReportTemplate &, const QString &))
{
    if (!fileName.isEmpty() && !IsTemplate(fileName))
        return title;
    if (QFile(fileName).size() == 0 && QFile::exists(fileName))
        return title;
    if (const std::optional<QString> stored = ReadReportOption(fileName, attribute))
        return *stored;
    return fromTemplate(LoadReportTemplate(fileName), title);
}

using TextFunction = QString (*)(const QString &rKey, const QString &title, const QString &fileName);

const char *runInfo(TextFunction function, const char *RKey, const char *Title, const char *FileName)
{
    return guarded<const char *>(nullptr, [&] { return answerText(function(textOf(RKey), textOf(Title), textOf(FileName))); });
}

QString reportName(const QString &, const QString &title, const QString &fileName)
{
    return reportOption(title, fileName, QStringLiteral("ReportOptions.Name"),
                        [](const ReportTemplate &report, const QString &fallback) {
                            return report.name.isEmpty() ? fallback : report.name;
                        });
}

QString reportHint(const QString &, const QString &title, const QString &fileName)
{
    return reportOption(title, fileName, QStringLiteral("ReportOptions.Description.Text"),
                        [](const ReportTemplate &report, const QString &) { return report.description; });
}

// The template's picture written to a new temporary file named after the
// title (folder separators left out), with the picture's own extension; the
// path even when there is no picture (nothing is written then).
QString reportPicture(const QString &, const QString &title, const QString &fileName)
{
    if (!fileName.isEmpty() && !IsTemplate(fileName))
        return QString();
    const ReportTemplate report = LoadReportTemplate(fileName);
    const QString baseName = QString(title).replace(QLatin1Char('/'), QLatin1Char('_'));
    if (report.picture.isEmpty())
        return GetTempFileName(QString(), baseName, QStringLiteral("tmp"));
    const QString path = CreatePrivateTempFile(QString(), baseName, report.pictureFormat);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(report.picture) != report.picture.size())
        throw ReportError(QStringLiteral("Не удалось записать рисунок отчёта в %1").arg(path));
    return path;
}

// Modes of the work-time forms.
constexpr int32_t modePreview = 0, modePrint = 1;

ReportTemplate pageHolder(bool landscape)
{
    ReportTemplate holder;
    holder.pages << ReportPage();
    holder.pages.first().name = QStringLiteral("Page");
    if (landscape) {
        holder.pages.first().landscape = true;
        std::swap(holder.pages.first().width, holder.pages.first().height);
    }
    return holder;
}

// False when the card is not printed: the user has been told why.
bool showMaket(const PreparedReportRun &run, bool isPrint)
{
    ReportSettings settings;
    ReportTemplate holder = pageHolder(false);
    settings.load(run.rKey, holder);
    TFormRepMaket maket(run.title, run.host);
    const ReportTemplate layout = maket.build(holder.pages.first());
    const QList<ReportTable> noTables;
    const RenderedReport report = ReportRenderer(layout, noTables).render();
    if (isPrint) {
        // A card is not printed with a barcode that cannot be read; the
        // preview shows the reason in the barcode's place.
        if (!maket.barcodeProblems().isEmpty()) {
            run.refuse(QStringLiteral("Карта не напечатана.\n") + maket.barcodeProblems().join(QLatin1Char('\n')));
            return false;
        }
        if (!run.print(report, settings, false))
            return false;
    } else {
        run.preview(report, settings);
    }
    // The layout is the host's: no stored file replaces it.
    settings.fileName.clear();
    settings.save(run.rKey, holder);
    return true;
}

// Shows, prints or exports a prepared work-time report as the mode says.
void runMode(const PreparedReportRun &run, int32_t mode, const std::function<RenderedReport(bool paged)> &layout,
             const QString &baseName)
{
    ReportSettings settings;
    ReportTemplate holder = pageHolder(true);
    settings.load(run.rKey, holder);
    if (mode == modePreview)
        run.preview(layout(true), settings);
    else if (mode == modePrint)
        run.print(layout(true), settings, true);
    else
        run.exportSpreadsheet(layout(false), baseName);
    settings.fileName.clear();
    settings.save(run.rKey, holder);
}

enum class ModeExport { Maket, WorkTab, WorkVed };

int32_t runModeExport(ModeExport kind, void *Wnd, void *Icon, const char *RKey, const char *Title, int32_t Mode,
                      TCallBack CallBack, intptr_t CallBackInfo)
{
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Without a host there is nothing to show: the layout and the
        // sheets take every datum from it.
        if (!CallBack || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return 0;
        const PreparedReportRun run{textOf(RKey), textOf(Title), HostCallback(CallBack, CallBackInfo),
                                    static_cast<QWidget *>(Wnd), static_cast<const QIcon *>(Icon)};
        switch (kind) {
        case ModeExport::Maket:
            if (!showMaket(run, Mode != 0))
                return 0;
            break;
        case ModeExport::WorkTab: {
            TFormRepWorkTab sheet(run.title, run.host);
            try {
                sheet.load();
            } catch (const ReportError &error) {
                run.refuse(error.text());
                return 0;
            }
            runMode(run, Mode, [&sheet](bool) { return sheet.layout(); }, QStringLiteral("Табель"));
            break;
        }
        case ModeExport::WorkVed: {
            TFormRepWorkVed statement(run.host);
            try {
                statement.load();
            } catch (const ReportError &error) {
                run.refuse(error.text());
                return 0;
            }
            runMode(run, Mode, [&statement](bool paged) { return statement.layout(paged); }, QStringLiteral("Ведомость"));
            break;
        }
        }
        return -1;
    });
}

} // namespace

LODRIN_EXPORT int32_t ShowReport(void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                                 TCallBack CallBack, intptr_t CallBackInfo)
{
    return runReport(WindowExport::Show, Wnd, Icon, RKey, Title, FileName, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t PrintReport(void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                                  TCallBack CallBack, intptr_t CallBackInfo)
{
    return runReport(WindowExport::Print, Wnd, Icon, RKey, Title, FileName, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t DesignReport(void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                                   TCallBack CallBack, intptr_t CallBackInfo)
{
    return runReport(WindowExport::Design, Wnd, Icon, RKey, Title, FileName, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t ShowMaket(void *Wnd, void *Icon, const char *RKey, const char *Title, int32_t isPrint,
                                TCallBack CallBack, intptr_t CallBackInfo)
{
    return runModeExport(ModeExport::Maket, Wnd, Icon, RKey, Title, isPrint, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t ShowWorkTab(void *Wnd, void *Icon, const char *RKey, const char *Title, int32_t Mode,
                                  TCallBack CallBack, intptr_t CallBackInfo)
{
    return runModeExport(ModeExport::WorkTab, Wnd, Icon, RKey, Title, Mode, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t ShowWorkVed(void *Wnd, void *Icon, const char *RKey, const char *Title, int32_t Mode,
                                  TCallBack CallBack, intptr_t CallBackInfo)
{
    return runModeExport(ModeExport::WorkVed, Wnd, Icon, RKey, Title, Mode, CallBack, CallBackInfo);
}

LODRIN_EXPORT int32_t CloseReport()
{
    return guarded<int32_t>(0, [] {
        TFLodrin::closeActiveWindow();
        return -1;
    });
}

LODRIN_EXPORT const char *GetReportName(const char *RKey, const char *Title, const char *FileName)
{
    return runInfo(reportName, RKey, Title, FileName);
}

LODRIN_EXPORT const char *GetReportHint(const char *RKey, const char *Title, const char *FileName)
{
    return runInfo(reportHint, RKey, Title, FileName);
}

LODRIN_EXPORT const char *GetReportPicture(const char *RKey, const char *Title, const char *FileName)
{
    return runInfo(reportPicture, RKey, Title, FileName);
}
