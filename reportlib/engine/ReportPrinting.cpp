#include "ReportPrinting.h"

#include "ReportError.h"
#include "ReportPainter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

bool isDefault(const QString &printer)
{
    return printer.isEmpty() || printer == QLatin1String("Default");
}

} // namespace

bool PrintPreparedReport(const RenderedReport &report, PrinterChoice &choice, bool withDialog, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!isDefault(choice.printer) && !QPrinterInfo::printerInfo(choice.printer).isNull())
        printer.setPrinterName(choice.printer);
    printer.setCopyCount(std::max(1, choice.copies));
    printer.setDocName(report.name);
    if (withDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Печать: %1").arg(report.name));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.printer = printer.printerName();
        choice.copies = printer.copyCount();
    }
    // Without a printer the system's print would fail without a word: the
    // user is told (a file chosen in the print dialog still takes the report).
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty())
        throw ReportError(QStringLiteral("Ничего не напечатано: в системе не установлен ни один принтер.\n"
                                         "Установите принтер или сохраните отчёт в файл из окна просмотра."));
    PrintRenderedReport(report, printer);
    return true;
}
