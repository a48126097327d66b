/*
 * Writes a table as semicolon-separated lines, each sent to the device as soon as it is complete.
 * A cell passes through fieldText, which picks its printed form, then through quoted, and
 * writeLine joins the results. Call either begin or beginRows once before any row, since the
 * byte-order mark is written there. The device is held by reference and must outlive the writer.
 */
#include "CsvWriter.h"

#include "RussianNumbers.h"

namespace {

// A spreadsheet opening the file would run a text beginning with one of
// these as a formula (a visitor's name "=HYPERLINK(...)"); a leading
// apostrophe keeps it text. A number ("-7", "-1234,56") is read as the
// number it is, so it stays as it is.
bool looksLikeFormula(const QString &text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    // A lone character such as "-" is left as it is.
    if (text.size() < 2 || !starters.contains(text.front()))
        return false;
    // Surrounding white space rules out the number exception: "-7" stays bare, while "-7 " gets
    // the apostrophe.
    return text != text.trimmed() || !ReadRussianNumber(text);
}

QString quoted(const QString &field)
{
    static const QString special = QStringLiteral(";\"\r\n");
    // One special character puts the whole field in quotes and doubles its inner ones: a"b becomes
    // "a""b". A comma is not special, so 1234,56 needs no quotes.
    for (QChar c : field)
        if (special.contains(c))
            return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field;
}

QString fieldText(const ExportCell &cell)
{
    switch (cell.kind) {
    case ExportCell::Kind::Empty: return {};
    case ExportCell::Kind::Text: return looksLikeFormula(cell.text) ? u'\'' + cell.text : cell.text;
    // Written without the formula check, because this text was made from a typed value: a negative
    // duration stays -1:30:00.
    case ExportCell::Kind::ValueText: return cell.text;
    case ExportCell::Kind::Number: return RussianPrintedNumber(cell.number);
    case ExportCell::Kind::Boolean: return cell.flag ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case ExportCell::Kind::DateTime: return dateTimeText(cell.number);
    case ExportCell::Kind::Duration: return durationText(cell.number);
    }
    return {};
}

} // namespace

CsvWriter::CsvWriter(QIODevice &out) : m_out(out)
{
}

void CsvWriter::begin(const QString &, const QStringList &, const std::vector<GridColumn> &columns)
{
    // Writes the byte-order mark, which has to precede the captions.
    beginRows(QString(), columns);
    QStringList captions;
    for (const GridColumn &column : columns)
        captions << column.caption;
    writeLine(captions);
}

void CsvWriter::beginRows(const QString &, const std::vector<GridColumn> &)
{
    writeAll(m_out, QByteArrayLiteral("\xEF\xBB\xBF"));
}

void CsvWriter::writeHeaderRow(const std::vector<ExportCell> &cells)
{
    writeRow(cells);
}

void CsvWriter::writeRow(const std::vector<ExportCell> &cells)
{
    QStringList fields;
    for (const ExportCell &cell : cells)
        fields << fieldText(cell);
    writeLine(fields);
}

// Nothing is left to write, as no line is held back.
void CsvWriter::finish()
{
}

void CsvWriter::writeLine(const QStringList &fields)
{
    QStringList quotedFields;
    for (const QString &field : fields)
        quotedFields << quoted(field);
    writeAll(m_out, (quotedFields.join(u';') + QStringLiteral("\r\n")).toUtf8());
}
