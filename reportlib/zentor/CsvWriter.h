#pragma once
#include "SheetWriter.h"

// Text for spreadsheets of Russian settings: UTF-8 with a byte-order mark,
// ';' between fields, decimal commas, fields quoted as RFC 4180 says, CR LF
// line ends. Of a grid only the header line and the rows: the file is data
// for other programs, so the title and master lines stay out. A text that
// a spreadsheet would run as a formula is kept text by a leading apostrophe.
class CsvWriter : public SheetWriter
{
public:
    explicit CsvWriter(QIODevice &out);

    void begin(const QString &title, const QStringList &masterLines, const std::vector<GridColumn> &columns) override;
    void beginRows(const QString &name, const std::vector<GridColumn> &columns) override;
    void writeHeaderRow(const std::vector<ExportCell> &cells) override;
    void writeRow(const std::vector<ExportCell> &cells) override;
    void finish() override;

private:
    void writeLine(const QStringList &fields);

    QIODevice &m_out;
};
