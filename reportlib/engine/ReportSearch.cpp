#include "ReportSearch.h"

namespace {

bool holds(const RenderedReport &report, const ReportPlace &place, const QString &text)
{
    return report.pages.at(place.page).items.at(place.item).plainText().contains(text, Qt::CaseInsensitive);
}

} // namespace

std::optional<ReportPlace> FindInReport(const RenderedReport &report, const QString &text, ReportPlace after)
{
    const int pages = int(report.pages.size());
    if (text.isEmpty() || pages == 0)
        return std::nullopt;
    after.page = std::clamp(after.page, 0, pages - 1);
    // Every item once, starting right after the given place and wrapping round.
    for (int step = 0; step <= pages; ++step) {
        const int page = (after.page + step) % pages;
        const int items = int(report.pages.at(page).items.size());
        const int first = step == 0 ? after.item + 1 : 0;
        const int last = step == pages ? std::min(after.item + 1, items) : items;
        for (int item = first; item < last; ++item)
            if (holds(report, {page, item}, text))
                return ReportPlace{page, item};
    }
    return std::nullopt;
}

QList<OutlineEntry> ReportOutline(const RenderedReport &report)
{
    QList<OutlineEntry> outline;
    for (int page = 0; page < report.pages.size(); ++page) {
        const QList<RenderedItem> &items = report.pages.at(page).items;
        for (int item = 0; item < items.size(); ++item)
            if (items.at(item).band == BandType::GroupHeader && items.at(item).hasText()
                && !items.at(item).plainText().trimmed().isEmpty())
                outline.append({items.at(item).plainText().trimmed(), {page, item}});
    }
    return outline;
}
