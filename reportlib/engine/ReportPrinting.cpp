#include "ReportPrinting.h"

#include "ReportError.h"
#include "ReportPainter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

bool isDefault(const QString &printer)
{
    return printer.isEmpty() || printer == QLatin1String("Default");
}

// Where no printer is installed the report can still be printed to a PDF
// file: the operator names it (false: he chose none).
bool chooseFileWhenNoPrinter(QPrinter &printer, const QString &reportName, QWidget *parent)
{
    // A home without a documents folder (no desktop set it up) gets the
    // file in the home itself: a print into a missing folder fails.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(reportName + QStringLiteral(".pdf"));
    QFileDialog dialog(parent, QStringLiteral("Принтер не установлен: печать в файл PDF"), suggested,
                       QStringLiteral("Документы PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("PrintToPdfDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.selectedFiles().constFirst());
    return true;
}

} // namespace

bool PrintPreparedReport(const RenderedReport &report, PrinterChoice &choice, PrintQuestions asking, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!isDefault(choice.printer) && !QPrinterInfo::printerInfo(choice.printer).isNull())
        printer.setPrinterName(choice.printer);
    printer.setCopyCount(std::max(1, choice.copies));
    printer.setDocName(report.name);
    // Without a printer the print dialog has nothing to offer but a file,
    // and a print without it would fail without a word.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        if (asking == PrintQuestions::None)
            throw ReportError(QStringLiteral("Принтер не установлен: отчёт «%1» не напечатан").arg(report.name));
        if (!chooseFileWhenNoPrinter(printer, report.name, parent))
            return false;
    } else if (asking == PrintQuestions::DialogAndFile) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Печать: %1").arg(report.name));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.printer = printer.printerName();
        choice.copies = printer.copyCount();
    }
    PrintRenderedReport(report, printer);
    choice.pdfFile = printer.outputFileName();
    return true;
}
