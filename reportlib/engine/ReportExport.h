#pragma once
#include "ReportRenderer.h"

#include <QString>

#include <optional>

// The files a prepared report is saved as, told by the file's extension:
// PDF; a workbook (".xlsx") and CSV (';' between fields, UTF-8) of the
// report's texts laid out as a table of rows and columns (the workbook
// keeps numbers as numbers and dates as dates); HTML of the pages as laid
// out (WriteReportHtml), with the pictures it links to in a folder of its
// own beside it; RTF of the pages as laid out, its pictures held in it
// (WriteReportRtf); page images (PNG, JPEG, BMP, TIFF, GIF: one file per
// page, "_2", "_3"... added from the second). Every format is written page
// by page as the pages are read back, in memory that does not grow with
// the page count.
enum class ReportFileFormat { Pdf, Xlsx, Csv, Html, Rtf, Png, Jpeg, Bmp, Tiff, Gif };

std::optional<ReportFileFormat> ReportFileFormatOf(const QString &fileName);
// The file-dialog filter listing every format, or one format.
QString ReportFileFilter();
QString ReportFileFilter(ReportFileFormat format);
// A format's usual extension, without the dot.
QString ReportFileExtension(ReportFileFormat format);

// Raises ReportError when the file cannot be written.
void ExportRenderedReport(const RenderedReport &report, const QString &fileName);

// One cell of the report's rows: its text as printed and, when the text is
// one field's number, date or time, that value (RenderedItem::value).
struct ReportCell
{
    QString text;
    QVariant value;
    BandType band = BandType::MasterData;
};

// The report's texts as rows of cells, every row the pages print in its
// order: a header once, where it first prints (RenderedItem::repeated),
// page footers left out; texts of one printed row (within the first one's
// height) on one row, and no column where no row has a text; a check box
// centred under a caption of the page header in the caption's column.
// Texts that share a cell are joined, and keep no value.
QList<QList<ReportCell>> ReportCellRows(const RenderedReport &report);
QList<QStringList> ReportTextRows(const RenderedReport &report);
