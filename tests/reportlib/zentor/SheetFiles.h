#pragma once
// Readers of the files the export writes, for checking them in tests.
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct XlsxCell
{
    QString type;   // the cell's t attribute: "" number, "s"/"inlineStr" text, "b" boolean
    QString value;  // the text, or the number as written
    QString format; // the style's number format code; "" for General
    bool bold = false;
};

struct XlsxSheet
{
    QString sheetName;
    QString title; // the workbook's title property
    std::map<QString, XlsxCell> cells; // by reference, "A1"

    const XlsxCell *cell(const QString &reference) const;
};

// Unpacks the workbook with unzip and reads its first sheet.
XlsxSheet readXlsx(const QString &path);

// The lines of a CSV file split into fields as RFC 4180 reads them with ';'
// between fields; *bom tells whether the UTF-8 byte-order mark leads.
std::vector<QStringList> readCsv(const QString &path, bool *bom = nullptr);
