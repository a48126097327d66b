#pragma once
#include <QList>
#include <QString>
#include <QVariantList>

// A workbook's first sheet or a CSV file (';' between fields, UTF-8) as
// Python's own readers take it (openpyxl, the csv module): rows of values,
// a workbook's numbers as doubles, its booleans as bools, its dates as
// QDateTime, empty cells as invalid values; a CSV's fields as texts. The
// reader is not ours, so a file our own reader would misread is caught.
// Empty when the reader fails (its message goes to standard error).
QList<QVariantList> SheetReadBack(const QString &path);
