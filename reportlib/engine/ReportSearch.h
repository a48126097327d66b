#pragma once
#include "ReportRenderer.h"

#include <optional>

// Where a text of a prepared report stands: its page and its item there.
struct ReportPlace
{
    int page = 0;
    int item = -1; // -1: before the page's first item
    bool operator==(const ReportPlace &) const = default;
};

// The next item after `after` whose text contains `text` (case ignored),
// going on from the first page past the last; none when no item has it.
std::optional<ReportPlace> FindInReport(const RenderedReport &report, const QString &text, ReportPlace after);

// The report's outline: every group header's text where it was printed.
struct OutlineEntry
{
    QString text;
    ReportPlace place;
};
QList<OutlineEntry> ReportOutline(const RenderedReport &report);
