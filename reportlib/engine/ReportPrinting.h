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

// Whom a print may ask: the print dialog, and where no printer is
// installed the PDF file to print to in its place; only that file; or
// nobody, for a run with nobody at the screen.
enum class PrintQuestions { DialogAndFile, FileOnly, None };

// Prints the prepared report, after the print dialog when it may ask
// (false when the user cancels it). Where no printer is installed the user
// is offered a PDF file in its place (false when he names none). Raises
// ReportError when printing fails, and when no printer is installed and
// nobody may be asked.
bool PrintPreparedReport(const RenderedReport &report, PrinterChoice &choice, PrintQuestions asking, QWidget *parent);
