#include "ReportPrinting.h"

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
    PrintRenderedReport(report, printer);
    return true;
}
