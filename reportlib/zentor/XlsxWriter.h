#pragma once
#include "SheetWriter.h"

#include <QTemporaryDir>

#include <xlsxwriter.h>

// An Excel workbook of one sheet: the title and the master record's lines on
// top, a bold header row with the column titles (frozen, with a filter),
// then the rows (or the rows as they come, the header among them): texts as text, numbers as numbers, dates and times as day
// numbers with a date format, so that the spreadsheet sorts and computes
// with them. The workbook is built in a private temporary folder and copied
// into the device when finished.
class XlsxWriter : public SheetWriter
{
public:
    explicit XlsxWriter(QIODevice &out);
    ~XlsxWriter() override;

    void begin(const QString &title, const QStringList &masterLines, const std::vector<GridColumn> &columns) override;
    void beginRows(const QString &name, const std::vector<GridColumn> &columns) override;
    void writeHeaderRow(const std::vector<ExportCell> &cells) override;
    void writeRow(const std::vector<ExportCell> &cells) override;
    void finish() override;

private:
    void openWorkbook(const QString &title);
    void setColumns(const std::vector<GridColumn> &columns);
    lxw_format *numberFormat(const char *format);
    void writeText(lxw_col_t column, const QString &text, lxw_format *format = nullptr);
    void writeCell(lxw_col_t column, const ExportCell &cell);
    static void check(lxw_error error);

    QIODevice &m_out;
    QTemporaryDir m_folder;
    QByteArray m_folderPath;
    QString m_bookPath;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_titleFormat = nullptr;
    lxw_format *m_headerFormat = nullptr;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_timeFormat = nullptr;
    lxw_format *m_dateTimeFormat = nullptr;
    lxw_format *m_durationFormat = nullptr;
    lxw_row_t m_row = 0;
    lxw_row_t m_headerRow = 0;
    bool m_hasHeader = false;
    lxw_col_t m_columnCount = 0;
};
