#pragma once
#include "HostCallback.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <functional>

// The built-in report of a host's data grid: what the grid shows, row by
// row, with its column captions, widths, row colours and font styles,
// pulled through the callback. The rows land in the table "Grid" (fields
// "N" the row number, "c0", "c1", ... by shown column position, "RowColor",
// "RowStyle"); the layout lists them under the captions on A4 pages.
struct GridReport
{
    ReportTemplate layout;
    ReportTable table;
};

// Walks the host's grid: "t", "f", "F", "R", then per row "E", "-", "v"
// for columns 0, 1, ... until -1 (with "C" and "W" the first time a column
// position is met), "c", "s", "N" and a progress text. Raises
// ReportCancelled when the host says stop.
// The page gives the paper and margins the layout fills.
GridReport CollectGridReport(const HostCallback &host, const QString &title, const ReportPage &page,
                             const std::function<void(const QString &)> &progress);

// The built-in layout on the page for columns of these captions and widths (mm).
ReportTemplate GridLayout(const QString &title, const ReportPage &page, const QStringList &captions,
                          const QList<double> &widths, double headerSize, double cellSize);
