#include "ReportExport.h"

#include "CsvWriter.h"
#include "ExportError.h"
#include "ReportError.h"
#include "ReportGif.h"
#include "ReportHtml.h"
#include "ReportPainter.h"
#include "ReportPictureFiles.h"
#include "ReportRtf.h"
#include "XlsxWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageWriter>
#include <QMap>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int imageDpi = 150;

struct FormatName
{
    ReportFileFormat format;
    const char *extensions; // blank-separated, the first one is the format's own
    const char *caption;
};

const FormatName formats[] = {
    {ReportFileFormat::Pdf, "pdf", "Документ PDF"},
    {ReportFileFormat::Xlsx, "xlsx", "Книга Excel"},
    {ReportFileFormat::Csv, "csv", "Текст CSV"},
    {ReportFileFormat::Html, "html htm", "Страница HTML"},
    {ReportFileFormat::Rtf, "rtf", "Документ RTF"},
    {ReportFileFormat::Png, "png", "Рисунки PNG"},
    {ReportFileFormat::Jpeg, "jpg jpeg", "Рисунки JPEG"},
    {ReportFileFormat::Bmp, "bmp", "Рисунки BMP"},
    {ReportFileFormat::Tiff, "tif tiff", "Рисунки TIFF"},
    {ReportFileFormat::Gif, "gif", "Рисунки GIF"},
};

// Texts whose tops lie within half a millimetre share a row; columns are
// told apart by their left edge to the millimetre.
constexpr double sameRowMm = 0.5;

long columnKey(double left)
{
    return std::lround(left);
}

// The rows of a report as data: each header once, where it first prints,
// and no page footers (page numbers, the moment printed), which a workbook
// has no pages for.
bool leftOutOfRows(const RenderedItem &item)
{
    return item.repeated || item.band == BandType::PageFooter;
}

// A spreadsheet counts days from 30.12.1899, its time of day as the
// fraction; its dates begin at 01.03.1900, earlier ones go as their text.
const QDate spreadsheetDayZero(1899, 12, 30);
const QDate firstSpreadsheetDate(1900, 3, 1);
constexpr double msPerDay = 86400000.0;

ExportCell textCell(const QString &text)
{
    return text.isEmpty() ? ExportCell{} : ExportCell{ExportCell::Kind::Text, text};
}

ExportCell dateCell(const QDate &date, const QTime &time, const QString &text)
{
    if (date < firstSpreadsheetDate)
        return textCell(text);
    return ExportCell::fromDays(double(spreadsheetDayZero.daysTo(date)) + time.msecsSinceStartOfDay() / msPerDay);
}

// A number as the report prints it (15 significant digits): a sum of
// one-decimal values is 4842857.1 in the workbook as on paper, not the
// binary fraction's 4842857.100000001.
double printedNumber(double value)
{
    return QString::number(value, 'g', 15).toDouble();
}

// The cell as its value's kind, its text where it has no number, date or time.
ExportCell sheetCell(const ReportCell &cell)
{
    const QVariant &value = cell.value;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return ExportCell::fromInteger(value.toLongLong());
    case QMetaType::ULongLong:
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? textCell(cell.text)
                                                                                  : ExportCell::fromInteger(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: return ExportCell::fromNumber(printedNumber(value.toDouble()));
    case QMetaType::Bool: {
        ExportCell flag{ExportCell::Kind::Boolean, cell.text};
        flag.flag = value.toBool();
        return flag;
    }
    case QMetaType::QDate: return dateCell(value.toDate(), QTime(0, 0), cell.text);
    case QMetaType::QTime: return ExportCell::fromDays(value.toTime().msecsSinceStartOfDay() / msPerDay);
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return dateCell(moment.date(), moment.time(), cell.text);
    }
    default: return textCell(cell.text);
    }
}

// The report's rows as the sheets write them, page by page: a first walk
// over the pages finds the columns (and each one's longest text), a second
// hands the rows out, so that no more than a page's rows are held at once.
class ReportSheetRows
{
public:
    explicit ReportSheetRows(const RenderedReport &report);

    const std::vector<GridColumn> &columns() const { return m_columns; }
    void forEachRow(const std::function<void(const QList<ReportCell> &)> &take) const;

private:
    const RenderedReport &m_report;
    std::vector<GridColumn> m_columns;
    QMap<long, int> m_columnOf; // by the left edge's millimetre
};

bool isHeaderRow(const QList<ReportCell> &row)
{
    return std::any_of(row.cbegin(), row.cend(), [](const ReportCell &cell) { return cell.band == BandType::PageHeader; });
}

// A document written as it goes, kept only when it is whole.
template <typename Write>
void writeDocument(const QString &fileName, Write write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Не удалось создать файл %1: %2").arg(fileName, file.errorString()));
    write(file);
    if (!file.commit())
        throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(fileName, file.errorString()));
}

// Every printed row in its order, the title and the period above the
// header too; the first header row names the columns.
void writeSheet(const RenderedReport &report, QIODevice &file, ReportFileFormat format)
{
    const ReportSheetRows rows(report);
    try {
        std::unique_ptr<SheetWriter> writer;
        if (format == ReportFileFormat::Csv)
            writer = std::make_unique<CsvWriter>(file);
        else
            writer = std::make_unique<XlsxWriter>(file);
        writer->beginRows(report.name, rows.columns());
        // CSV is text: it carries what is printed; the workbook the values.
        const bool asPrinted = format == ReportFileFormat::Csv;
        bool headed = false;
        rows.forEachRow([&](const QList<ReportCell> &row) {
            std::vector<ExportCell> cells;
            for (const ReportCell &cell : row)
                cells.push_back(asPrinted ? textCell(cell.text) : sheetCell(cell));
            if (!headed && isHeaderRow(row)) {
                headed = true;
                writer->writeHeaderRow(cells);
            } else {
                writer->writeRow(cells);
            }
        });
        writer->finish();
    } catch (const ExportError &error) {
        throw ReportError(error.text());
    }
}

QString pageFileName(const QString &fileName, qsizetype page)
{
    if (page == 0)
        return fileName;
    const QFileInfo info(fileName);
    return info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(page + 1).arg(info.suffix()));
}

using SaveImage = std::function<void(const QImage &, const QString &path)>;

void writeImages(const RenderedReport &report, const QString &fileName, const SaveImage &save)
{
    for (qsizetype page = 0; page < report.pages.size(); ++page)
        save(ReportPageImage(report.pages.at(page), imageDpi), pageFileName(fileName, page));
}

// Qt's writer for the formats it has.
SaveImage qtWriter(const char *imageFormat)
{
    return [imageFormat](const QImage &image, const QString &path) {
        QImageWriter writer(path, imageFormat);
        if (!writer.write(image))
            throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, writer.errorString()));
    };
}

} // namespace

std::optional<ReportFileFormat> ReportFileFormatOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const FormatName &format : formats)
        if (QString::fromLatin1(format.extensions).split(QLatin1Char(' ')).contains(suffix))
            return format.format;
    return std::nullopt;
}

namespace {

QString filterOf(const FormatName &format)
{
    QStringList patterns;
    for (const QString &extension : QString::fromLatin1(format.extensions).split(QLatin1Char(' ')))
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(format.caption), patterns.join(QLatin1Char(' ')));
}

const FormatName &nameOf(ReportFileFormat wanted)
{
    return *std::find_if(std::begin(formats), std::end(formats), [wanted](const FormatName &f) { return f.format == wanted; });
}

} // namespace

QString ReportFileFilter()
{
    QStringList filters;
    for (const FormatName &format : formats)
        filters << filterOf(format);
    return filters.join(QLatin1String(";;"));
}

QString ReportFileFilter(ReportFileFormat format)
{
    return filterOf(nameOf(format));
}

QString ReportFileExtension(ReportFileFormat format)
{
    return QString::fromLatin1(nameOf(format).extensions).section(QLatin1Char(' '), 0, 0);
}

namespace {

// Texts of one printed row: those whose tops lie within half a millimetre
// of the row's, and those lower down that lie wholly within the row's
// height (the least of its texts' heights), so that a check box a little
// lower than the texts beside it is on their row, and a tall text beside
// several rows does not join them. Texts come sorted by their tops.
struct CellRow
{
    double top = 0, bottom = 0;
    QMap<long, ReportCell> cells; // by column
};

CellRow &rowOf(QList<CellRow> &rows, const QRectF &rect)
{
    constexpr double within = 0.05;
    for (CellRow &row : rows) {
        if (std::abs(rect.top() - row.top) < sameRowMm) {
            row.bottom = std::min(row.bottom, std::max(rect.bottom(), row.top + sameRowMm));
            return row;
        }
        if (rect.top() > row.top && rect.bottom() <= row.bottom + within)
            return row;
    }
    rows << CellRow{rect.top(), std::max(rect.bottom(), rect.top() + sameRowMm), {}};
    return rows.last();
}

// A check box goes to a workbook as its state, which its text says.
QVariant cellValue(const RenderedItem &item)
{
    return item.look.kind == ObjectKind::CheckBox ? QVariant(item.checked) : item.value;
}

// The captions of the first page header, by their place: a check box
// centred under a caption (a little right of the caption's left edge)
// belongs to the caption's column.
using CaptionPlaces = QList<QRectF>;

void findCaptions(const RenderedPage &page, CaptionPlaces &captions)
{
    if (!captions.isEmpty())
        return;
    for (const RenderedItem &item : page.items)
        if (item.band == BandType::PageHeader && !item.repeated && item.hasText() && !item.plainText().isEmpty())
            captions << item.rect;
}

long columnOf(const RenderedItem &item, const CaptionPlaces &captions)
{
    if (item.look.kind != ObjectKind::CheckBox)
        return columnKey(item.rect.left());
    const double middle = item.rect.center().x();
    const QRectF *narrowest = nullptr;
    for (const QRectF &caption : captions)
        if (middle >= caption.left() && middle < caption.right() && (!narrowest || caption.width() < narrowest->width()))
            narrowest = &caption;
    return columnKey(narrowest ? narrowest->left() : item.rect.left());
}

// One page's texts in reading order: top to bottom, left to right.
QList<CellRow> pageRows(const RenderedPage &page, CaptionPlaces &captions)
{
    findCaptions(page, captions);
    QList<const RenderedItem *> items;
    for (const RenderedItem &item : page.items)
        items << &item;
    std::stable_sort(items.begin(), items.end(),
                     [](const RenderedItem *a, const RenderedItem *b) { return a->rect.top() < b->rect.top(); });
    QList<CellRow> rows;
    for (const RenderedItem *placed : std::as_const(items)) {
        const RenderedItem &item = *placed;
        // Barcodes are pictures of their text, which the text beside them gives.
        if (!item.hasText() || item.look.kind == ObjectKind::Barcode || leftOutOfRows(item))
            continue;
        const QString text = item.plainText();
        // An empty text makes no cell, and no column of its own.
        if (text.isEmpty())
            continue;
        ReportCell &cell = rowOf(rows, item.rect).cells[columnOf(item, captions)];
        if (cell.text.isEmpty())
            cell = ReportCell{text, cellValue(item), item.band};
        else
            cell = ReportCell{cell.text + QLatin1Char(' ') + text, {}, cell.band};
    }
    return rows;
}

ReportSheetRows::ReportSheetRows(const RenderedReport &report) : m_report(report)
{
    QMap<long, int> widths; // by column: the longest text's length
    CaptionPlaces captions;
    for (const RenderedPage page : report.pages)
        for (const CellRow &row : pageRows(page, captions))
            for (auto it = row.cells.cbegin(); it != row.cells.cend(); ++it)
                widths[it.key()] = std::max(widths.value(it.key()), int(it.value().text.size()));
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        m_columnOf.insert(it.key(), int(m_columns.size()));
        m_columns.push_back(GridColumn{uint32_t(m_columns.size()), QString(), it.value()});
    }
}

void ReportSheetRows::forEachRow(const std::function<void(const QList<ReportCell> &)> &take) const
{
    CaptionPlaces captions;
    for (const RenderedPage page : m_report.pages)
        for (const CellRow &row : pageRows(page, captions)) {
            QList<ReportCell> cells(m_columnOf.size());
            for (auto it = row.cells.cbegin(); it != row.cells.cend(); ++it)
                cells[m_columnOf.value(it.key())] = it.value();
            take(cells);
        }
}

} // namespace

QList<QList<ReportCell>> ReportCellRows(const RenderedReport &report)
{
    QList<QList<ReportCell>> result;
    ReportSheetRows(report).forEachRow([&result](const QList<ReportCell> &row) { result << row; });
    return result;
}

QList<QStringList> ReportTextRows(const RenderedReport &report)
{
    QList<QStringList> result;
    for (const QList<ReportCell> &row : ReportCellRows(report)) {
        QStringList texts;
        for (const ReportCell &cell : row)
            texts << cell.text;
        result << texts;
    }
    return result;
}

void ExportRenderedReport(const RenderedReport &report, const QString &fileName)
{
    const std::optional<ReportFileFormat> format = ReportFileFormatOf(fileName);
    if (!format)
        throw ReportError(QStringLiteral("Неизвестный формат файла: %1").arg(fileName));
    switch (*format) {
    case ReportFileFormat::Pdf: WriteReportPdf(report, fileName); return;
    case ReportFileFormat::Xlsx:
    case ReportFileFormat::Csv:
        writeDocument(fileName, [&](QIODevice &file) { writeSheet(report, file, *format); });
        return;
    case ReportFileFormat::Html: {
        ReportPictureFiles pictures(fileName);
        writeDocument(fileName, [&](QIODevice &file) { WriteReportHtml(report, file, pictures); });
        return;
    }
    case ReportFileFormat::Rtf: writeDocument(fileName, [&](QIODevice &file) { WriteReportRtf(report, file); }); return;
    case ReportFileFormat::Png: writeImages(report, fileName, qtWriter("png")); return;
    case ReportFileFormat::Jpeg: writeImages(report, fileName, qtWriter("jpeg")); return;
    case ReportFileFormat::Bmp: writeImages(report, fileName, qtWriter("bmp")); return;
    case ReportFileFormat::Tiff: writeImages(report, fileName, qtWriter("tiff")); return;
    case ReportFileFormat::Gif: writeImages(report, fileName, WriteGifImage); return;
    }
}
