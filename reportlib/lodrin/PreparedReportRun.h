#pragma once
#include "HostCallback.h"
#include "ReportRenderer.h"
#include "ReportSettings.h"

#include <QString>

#include <optional>

class QDialog;
class QIcon;
class QWidget;

// The library's window while one is open: CloseReport closes it.
int RunModalWindow(QDialog &window);
void CloseActiveWindow();

// Tells the user why a report is not made or not printed, in the library's
// message box over the host's window (CloseReport closes it too).
void TellReportProblem(QWidget *owner, const QIcon *icon, const QString &title, const QString &text);
// Asks how a grid wider than the page prints: true to shrink it to the
// page's width, false to put the columns that do not fit on further pages;
// none when the user cancels the report.
std::optional<bool> AskFitToPageWidth(QWidget *owner, const QString &title);
// What the user is told of a template's fields that printed empty because
// they name columns their datasets lack or failed to evaluate; empty when
// there are none.
QString FieldProblemsText(const RenderedReport &report);

// What one export call of a card layout, time sheet or statement does with
// the report it has prepared, under the host's window and icon. The
// printer and copies are kept under the host's key as for every report.
struct PreparedReportRun
{
    QString rKey;
    QString title;
    HostCallback host;
    QWidget *owner = nullptr;
    const QIcon *icon = nullptr;

    // The modal preview, which the host may close through "-".
    void preview(const RenderedReport &report, ReportSettings &settings) const;
    // Prints, after the print dialog when asked; false when nothing was
    // printed (cancelled, or the user was told why).
    bool print(const RenderedReport &report, ReportSettings &settings, bool withDialog) const;
    // Writes a workbook named after the base name in the temporary folder
    // and opens it with the desktop's program for it; the path written.
    QString exportSpreadsheet(const RenderedReport &report, const QString &baseName) const;
    // Tells the user why the report is not made, in a message box over the
    // host's window.
    void refuse(const QString &text) const;
};
