#pragma once
#include "SheetWriter.h"

// Text for spreadsheets of Russian settings: UTF-8 with a byte-order mark,
// ';' between fields, decimal commas, fields quoted as RFC 4180 says, CR LF
// line ends. Only the header line and the rows: the file is data for other
// programs, so the title and master lines stay out.
class CsvWriter : public SheetWriter
{
public:
    explicit CsvWriter(QIODevice &out);

    void begin(const QString &title, const QStringList &masterLines, const std::vector<GridColumn> &columns) override;
    void writeRow(const std::vector<ExportCell> &cells) override;
    void finish() override;

private:
    void writeLine(const QStringList &fields);

    QIODevice &m_out;
};
