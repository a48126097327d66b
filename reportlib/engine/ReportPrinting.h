#pragma once
#include "ReportRenderer.h"

#include <QString>

class QWidget;

// The printer a report goes to: by name ("Default" or empty: the system's
// default printer) and the number of copies; a print dialog changes both.
struct PrinterChoice
{
    QString printer = QStringLiteral("Default");
    int copies = 1;
    // The PDF file the last print went to where no printer was installed
    // (empty: it went to a printer).
    QString pdfFile = {};
};

// Prints the prepared report, after the print dialog when asked (false when
// the user cancels it). Where no printer is installed the user is offered a
// PDF file in its place (false when he names none). Raises ReportError when
// printing fails.
bool PrintPreparedReport(const RenderedReport &report, PrinterChoice &choice, bool withDialog, QWidget *parent);
