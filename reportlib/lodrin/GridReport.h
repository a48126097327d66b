#pragma once
#include "HostCallback.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <functional>

// The built-in report of a host's data grid: what the grid shows, row by
// row, with its column captions and widths, pictures, row colours and font
// styles, pulled through the callback. Every cell lands as a row of the
// table "Cross" (fields "ROW" the row number, "COL" the column's caption,
// "VALUE" the text or the picture, "COLOR" and "STYLE" its row's, "WIDTH"
// its column's in mm), which the layout's cross-tab spreads back into rows
// and columns under the captions.
struct GridReport
{
    ReportTemplate layout;
    ReportTable table;
    double width = 0; // of all its columns, mm

    bool widerThanPage() const;
    // Shrinks the columns and fonts to the page's width instead of
    // putting the columns that do not fit on further pages.
    void fitToPageWidth();
};

// Walks the host's grid: "t", "f", "F", "R", then per row "E", "-", "v"
// for columns 0, 1, ... until -1 (with "C" and "W" the first time a column
// position is met, and "B" for a cell without text, which may show a
// picture), "c", "s", "N" and a progress text. Raises ReportCancelled when
// the host says stop. A column is as wide on paper as it is in the grid,
// grown as much as the report's font is larger than the grid's.
// The page gives the paper and margins the layout fills.
GridReport CollectGridReport(const HostCallback &host, const QString &title, const ReportPage &page,
                             const std::function<void(const QString &)> &progress);

// The built-in layout on the page: the title, the cross-tab and the page footer.
ReportTemplate GridLayout(const QString &title, const ReportPage &page, double headerSize, double cellSize);
