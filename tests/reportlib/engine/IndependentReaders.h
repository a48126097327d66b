#pragma once
// Readers of exported files that are not ours, so that a file our own
// reader would misread is caught: Python's (openpyxl, csv, html.parser)
// and unrtf for RTF.
#include <QList>
#include <QString>
#include <QVariantList>

// A workbook's first sheet or a CSV file (';' between fields, UTF-8) as
// Python's own readers take it (openpyxl, the csv module): rows of values,
// a workbook's numbers as doubles, its booleans as bools, its dates as
// QDateTime, empty cells as invalid values; a CSV's fields as texts.
// Empty when the reader fails (its message goes to standard error).
QList<QVariantList> SheetReadBack(const QString &path);

// The words an HTML page or an RTF document shows to its reader, as a
// browser's parser or unrtf takes them (styles and titles left out), runs
// of one paragraph joined; empty when a reader fails.
QString DocumentTextReadBack(const QString &path);
