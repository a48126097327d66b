/*
 * Builds a one-sheet workbook with libxlsxwriter in a temporary folder and copies the finished
 * file into the output device. Either begin or beginRows comes first, since they open the book,
 * its sheet and the formats that the write calls use; rows follow, and finish closes the book and
 * does the copying. The shared cursor is m_row, the zero-based row the next write goes to; it only
 * moves down, as the library's constant-memory mode needs. Library errors and exceeded sheet
 * limits end in ExportError.
 */
#include "XlsxWriter.h"

#include "ExportError.h"

#include <QFile>

#include <algorithm>

namespace {

// The longest text a cell holds.
constexpr qsizetype cellTextLimit = 32767;
constexpr int narrowestColumn = 6;
constexpr int widestColumn = 60;

// Characters a sheet name may not hold (an apostrophe only at its ends,
// simpler kept out everywhere), and its longest length.
const QString sheetNameForbidden = QStringLiteral("[]:*?/\\'");
constexpr qsizetype sheetNameLimit = 31;

// Forbidden characters are dropped, not replaced: "Отчёт: [май]" becomes "Отчёт май". The cut to
// 31 comes before the trim, so a space left at the cut goes too.
QString sheetName(const QString &title)
{
    QString name;
    for (QChar c : title)
        if (!sheetNameForbidden.contains(c) && c.isPrint())
            name += c;
    name = name.left(sheetNameLimit).trimmed();
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

// Takes the wider of field and caption plus 2, kept within 6 to 60: a caption of 10 over a field
// of 8 gives 12, a field of 200 gives 60.
double columnWidth(const GridColumn &column)
{
    const auto chars = std::max<qsizetype>(column.widthChars, column.caption.size()) + 2;
    return static_cast<double>(std::clamp<qsizetype>(chars, narrowestColumn, widestColumn));
}

} // namespace

// The paths are derived from m_folder, so it must stay declared before them in the class: members
// are initialised in declaration order.
XlsxWriter::XlsxWriter(QIODevice &out)
    : m_out(out), m_folderPath(QFile::encodeName(m_folder.path())),
      m_bookPath(m_folder.filePath(QStringLiteral("export.xlsx")))
{
    if (!m_folder.isValid())
        throw ExportError(QStringLiteral("Не удалось создать временную папку: %1").arg(m_folder.errorString()));
}

XlsxWriter::~XlsxWriter()
{
    // An unfinished workbook is closed only to release it; its file is
    // removed with the temporary folder.
    if (m_book)
        workbook_close(m_book);
}

void XlsxWriter::begin(const QString &title, const QStringList &masterLines, const std::vector<GridColumn> &columns)
{
    beginRows(title, columns);
    if (!title.isEmpty()) {
        writeText(0, title, m_titleFormat);
        ++m_row;
    }
    for (const QString &line : masterLines) {
        writeText(0, line);
        ++m_row;
    }
    // Leaves a blank row under the heading: a title and two master lines take rows 0 to 2, row 3
    // stays empty and the header lands on row 4. With neither, the header is on row 0.
    if (m_row > 0)
        ++m_row;
    std::vector<ExportCell> captions;
    for (const GridColumn &column : columns)
        captions.push_back(ExportCell{ExportCell::Kind::Text, column.caption});
    writeHeaderRow(captions);
}

void XlsxWriter::beginRows(const QString &name, const std::vector<GridColumn> &columns)
{
    openWorkbook(name);
    setColumns(columns);
}

void XlsxWriter::setColumns(const std::vector<GridColumn> &columns)
{
    // Checked before the cast, which could otherwise wrap a larger count into the narrower
    // lxw_col_t.
    if (columns.size() > LXW_COL_MAX)
        throw ExportError(QStringLiteral("Слишком много столбцов для листа Excel"));
    m_columnCount = static_cast<lxw_col_t>(columns.size());
    for (lxw_col_t c = 0; c < m_columnCount; ++c)
        check(worksheet_set_column(m_sheet, c, c, columnWidth(columns[c]), nullptr));
}

void XlsxWriter::writeHeaderRow(const std::vector<ExportCell> &cells)
{
    if (m_row >= LXW_ROW_MAX)
        throw ExportError(QStringLiteral("Слишком много строк для листа Excel"));
    for (lxw_col_t c = 0; c < m_columnCount && c < cells.size(); ++c)
        if (cells[c].kind != ExportCell::Kind::Empty)
            writeText(c, cells[c].text, m_headerFormat);
    m_headerRow = m_row;
    m_hasHeader = true;
    // Splits below the header, so it and the rows above it stay in view; the 0 freezes no columns.
    worksheet_freeze_panes(m_sheet, m_headerRow + 1, 0);
    ++m_row;
}

void XlsxWriter::openWorkbook(const QString &title)
{
    lxw_workbook_options options{};
    // Rows go to disk as they are written, so a large grid needs little memory.
    options.constant_memory = LXW_TRUE;
    // The library's own temporary files go to the private folder too and disappear with it.
    options.tmpdir = m_folderPath.data();
    m_book = workbook_new_opt(QFile::encodeName(m_bookPath).constData(), &options);
    if (!m_book)
        throw ExportError(QStringLiteral("Не удалось создать книгу Excel"));
    const QByteArray name = sheetName(title).toUtf8();
    m_sheet = workbook_add_worksheet(m_book, name.constData());
    if (!m_sheet)
        throw ExportError(QStringLiteral("Не удалось создать лист Excel"));
    const QByteArray titleText = title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char *>(titleText.constData());
    check(workbook_set_properties(m_book, &properties));

    m_titleFormat = workbook_add_format(m_book);
    format_set_bold(m_titleFormat);
    format_set_font_size(m_titleFormat, 14);
    m_headerFormat = workbook_add_format(m_book);
    format_set_bold(m_headerFormat);
    m_dateFormat = numberFormat("dd.mm.yyyy");
    m_timeFormat = numberFormat("hh:mm:ss");
    m_dateTimeFormat = numberFormat("dd.mm.yyyy hh:mm:ss");
    // The brackets stop the hours from wrapping at 24: a value of 1.5 days shows as 36:00:00.
    m_durationFormat = numberFormat("[h]:mm:ss");
}

lxw_format *XlsxWriter::numberFormat(const char *format)
{
    lxw_format *result = workbook_add_format(m_book);
    format_set_num_format(result, format);
    return result;
}

void XlsxWriter::writeRow(const std::vector<ExportCell> &cells)
{
    if (m_row >= LXW_ROW_MAX)
        throw ExportError(QStringLiteral("Слишком много строк для листа Excel"));
    // Cells beyond the declared columns are ignored, and a short row leaves its last columns
    // blank.
    for (lxw_col_t c = 0; c < m_columnCount && c < cells.size(); ++c)
        writeCell(c, cells[c]);
    ++m_row;
}

void XlsxWriter::writeCell(lxw_col_t column, const ExportCell &cell)
{
    switch (cell.kind) {
    case ExportCell::Kind::Empty: return;
    case ExportCell::Kind::Text:
    case ExportCell::Kind::ValueText: return writeText(column, cell.text);
    case ExportCell::Kind::Number: return check(worksheet_write_number(m_sheet, m_row, column, cell.number, nullptr));
    case ExportCell::Kind::Boolean: return check(worksheet_write_boolean(m_sheet, m_row, column, cell.flag, nullptr));
    case ExportCell::Kind::Duration:
        return check(worksheet_write_number(m_sheet, m_row, column, cell.number, m_durationFormat));
    case ExportCell::Kind::DateTime: break;
    }
    lxw_format *format = m_dateTimeFormat;
    switch (datePartOf(cell.number)) {
    case DatePart::Date: format = m_dateFormat; break;
    case DatePart::Time: format = m_timeFormat; break;
    case DatePart::DateAndTime: break;
    }
    check(worksheet_write_number(m_sheet, m_row, column, cell.number, format));
}

void XlsxWriter::writeText(lxw_col_t column, const QString &text, lxw_format *format)
{
    // A longer text is cut at the cell's limit, never split inside a character.
    QString cut = text.left(cellTextLimit);
    // With a surrogate pair at positions 32766 and 32767 the cut ends on its first half, which is
    // dropped to leave 32766 units.
    if (cut.size() < text.size() && cut.back().isHighSurrogate())
        cut.chop(1);
    check(worksheet_write_string(m_sheet, m_row, column, cut.toUtf8().constData(), format));
}

void XlsxWriter::finish()
{
    // The filter needs at least one row under the header: with the header on row 4, m_row at 5
    // means there is none, and at 6 the filter covers rows 4 to 5.
    if (m_hasHeader && m_row > m_headerRow + 1 && m_columnCount > 0)
        check(worksheet_autofilter(m_sheet, m_headerRow, 0, m_row - 1, m_columnCount - 1));
    const lxw_error closed = workbook_close(m_book);
    // workbook_close frees the book even when it fails, so the pointer is cleared before check can
    // throw; otherwise the destructor would close it again.
    m_book = nullptr;
    check(closed);
    QFile book(m_bookPath);
    if (!book.open(QIODevice::ReadOnly))
        throw ExportError(QStringLiteral("Не удалось прочитать книгу Excel: %1").arg(book.errorString()));
    // Piece by piece: a workbook of a million rows is larger than the memory it should take.
    constexpr qint64 piece = 1 << 20;
    while (!book.atEnd()) {
        const QByteArray bytes = book.read(piece);
        // An empty read before the end is a failure; without this test the loop might never
        // finish.
        if (bytes.isEmpty())
            throw ExportError(QStringLiteral("Не удалось прочитать книгу Excel: %1").arg(book.errorString()));
        writeAll(m_out, bytes);
    }
}

void XlsxWriter::check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("Ошибка книги Excel: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}
