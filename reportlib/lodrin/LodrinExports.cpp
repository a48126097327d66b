// The exports of the report library Lodrin (libLodrin.so). Each catches
// every failure: a window export answers -1 when done and 0 after a
// failure, a text export its text or nil. Texts cross the boundary as
// zero-terminated Windows-1251. The owner window is a QWidget * of the
// host's process (or none) and the icon a const QIcon * (or none).
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "HostCallback.h"
#include "ReportError.h"
#include "ReportTemplate.h"
#include "TFLodrin.h"
#include "TemplateInfo.h"
#include "Win1251.h"

#include <QApplication>
#include <QDebug>
#include <QFile>

#include <cstring>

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

enum class WindowExport { Show, Print, Design };

int32_t runReport(WindowExport kind, void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                  TCallBack CallBack, intptr_t CallBackInfo)
{
    try {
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
    } catch (const ReportError &error) {
        qWarning().noquote() << "Lodrin:" << error.text();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Lodrin:" << error.what();
    } catch (...) {
        qWarning().noquote() << "Lodrin: the report failed";
    }
    return 0;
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
    try {
        return answerText(function(textOf(RKey), textOf(Title), textOf(FileName)));
    } catch (const ReportError &error) {
        qWarning().noquote() << "Lodrin:" << error.text();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Lodrin:" << error.what();
    } catch (...) {
        qWarning().noquote() << "Lodrin: reading the template failed";
    }
    return nullptr;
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
    const QString path = GetTempFileName(QString(), baseName, report.pictureFormat);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report.picture) != report.picture.size())
        throw ReportError(QStringLiteral("Не удалось записать рисунок отчёта в %1").arg(path));
    return path;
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

LODRIN_EXPORT int32_t CloseReport()
{
    try {
        TFLodrin::closeActiveWindow();
        return -1;
    } catch (...) {
        return 0;
    }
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
