/*
 * Shows, prints or exports a report that is already rendered, and puts the library's questions and
 * problem messages to the user. The preview and the message boxes run through RunModalWindow,
 * which records the dialog in one shared variable while its event loop runs, so that
 * CloseActiveWindow can reach it. Printer and copies go out as a PrinterChoice built from the
 * settings and come back into them afterwards. A ReportError from printing becomes a message here,
 * while a failure to create the workbook's file is thrown to the caller.
 */
#include "PreparedReportRun.h"

#include "CommonPlaces.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"

#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

QPointer<QDialog> &activeWindow()
{
    // A QPointer turns null by itself when its dialog is destroyed, so a dialog that leaves by an
    // exception is not left here as a dangling address.
    static QPointer<QDialog> window;
    return window;
}

// The host's icon, and the title on a window of the library's own.
void adopt(QWidget &window, const PreparedReportRun &run)
{
    if (run.icon)
        window.setWindowIcon(*run.icon);
    if (!window.parentWidget())
        window.setWindowTitle(run.title);
}

} // namespace

int RunModalWindow(QDialog &window)
{
    // Set before exec(), which returns only when the dialog closes: a call to CloseActiveWindow
    // can arrive only from inside that event loop.
    activeWindow() = &window;
    const int result = window.exec();
    activeWindow() = nullptr;
    return result;
}

void CloseActiveWindow()
{
    // Does nothing when no window is recorded. reject() ends exec() as a cancel, so callers need
    // no separate case for it.
    if (QDialog *window = activeWindow())
        window->reject();
}

void PreparedReportRun::preview(const RenderedReport &report, ReportSettings &settings) const
{
    ReportPreview window(report, PrinterChoice{settings.printer, settings.copies}, owner);
    adopt(window, *this);
    // The lambda holds its own copy of the callback and so does not depend on this object.
    const HostCallback callBack = host;
    window.setStopCheck([callBack] { return callBack.stopRequested(); });
    RunModalWindow(window);
    // Copied back however the window was closed, as its result is not looked at.
    settings.printer = window.printerChoice().printer;
    settings.copies = window.printerChoice().copies;
}

bool PreparedReportRun::print(const RenderedReport &report, ReportSettings &settings, bool withDialog) const
{
    // A working copy: when printing is cancelled or fails, the settings keep their old printer and
    // copies.
    PrinterChoice choice{settings.printer, settings.copies};
    try {
        if (!PrintPreparedReport(report, choice, withDialog ? PrintQuestions::DialogAndFile : PrintQuestions::FileOnly, owner))
            return false;
    } catch (const ReportError &error) {
        refuse(error.text());
        return false;
    }
    settings.printer = choice.printer;
    settings.copies = choice.copies;
    return true;
}

QString PreparedReportRun::exportSpreadsheet(const RenderedReport &report, const QString &baseName) const
{
    // The workbook holds people's times: private to the user who made it.
    const QString path = CreatePrivateTempFile(QString(), baseName, QStringLiteral("xlsx"));
    if (path.isEmpty())
        throw ReportError(QStringLiteral("Не удалось создать файл для книги %1 во временной папке").arg(baseName));
    ExportRenderedReport(report, path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return path;
}

void TellReportProblem(QWidget *owner, const QIcon *icon, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("LodrinMessage"));
    if (icon)
        box.setWindowIcon(*icon);
    RunModalWindow(box);
}

std::optional<bool> AskFitToPageWidth(QWidget *owner, const QString &title)
{
    QMessageBox box(QMessageBox::Question, title, QStringLiteral("Столбцы таблицы не помещаются по ширине страницы."),
                    QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("GridWidthQuestion"));
    box.setInformativeText(QStringLiteral("Уменьшить таблицу до ширины страницы или печатать не поместившиеся "
                                          "столбцы на следующих страницах?"));
    // Both answers have AcceptRole, so the role cannot tell them apart; the clicked button's
    // address does.
    QPushButton *fit = box.addButton(QStringLiteral("По ширине страницы"), QMessageBox::AcceptRole);
    fit->setObjectName(QStringLiteral("ButtonFitToPage"));
    QPushButton *split = box.addButton(QStringLiteral("На нескольких страницах"), QMessageBox::AcceptRole);
    split->setObjectName(QStringLiteral("ButtonSplitOverPages"));
    box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("ButtonCancel"));
    box.setDefaultButton(fit);
    RunModalWindow(box);
    // Cancel, Esc and CloseActiveWindow match neither button and end as nullopt.
    if (box.clickedButton() == fit)
        return true;
    if (box.clickedButton() == split)
        return false;
    return std::nullopt;
}

QString FieldProblemsText(const RenderedReport &report)
{
    // One line for each kind of problem; with neither, joining the empty list gives an empty text.
    QStringList parts;
    if (!report.unknownFields.isEmpty())
        parts << QStringLiteral("В шаблоне отчёта есть поля, которых нет в данных; они напечатаны пустыми: %1")
                     .arg(report.unknownFields.join(QStringLiteral(", ")));
    if (!report.fieldErrors.isEmpty())
        parts << QStringLiteral("Поля шаблона, которые не удалось вычислить, напечатаны пустыми: %1")
                     .arg(report.fieldErrors.join(QStringLiteral("; ")));
    return parts.join(QLatin1Char('\n'));
}

void PreparedReportRun::refuse(const QString &text) const
{
    TellReportProblem(owner, icon, title, text);
}
