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
};

// Prints the prepared report, after the print dialog when asked (false when
// the user cancels it). Raises ReportError when printing fails, and when
// there is no printer to print on.
bool PrintPreparedReport(const RenderedReport &report, PrinterChoice &choice, bool withDialog, QWidget *parent);
