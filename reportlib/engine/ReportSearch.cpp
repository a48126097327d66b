/*
 * Both searches walk pages and their items in order and answer with page and item indexes, so a
 * place found by FindInReport can be passed back as the start of the next search.
 */
#include "ReportSearch.h"

std::optional<ReportPlace> FindInReport(const RenderedReport &report, const QString &text, ReportPlace after)
{
    const int pages = int(report.pages.size());
    if (text.isEmpty() || pages == 0)
        return std::nullopt;
    // A page out of range is moved to the nearest one; the item index is kept.
    after.page = std::clamp(after.page, 0, pages - 1);
    // Every item once, starting right after the given place and wrapping
    // round; each page is taken once, as a long report reads it from its file.
    for (int step = 0; step <= pages; ++step) {
        const int page = (after.page + step) % pages;
        const QList<RenderedItem> items = report.pages.at(page).items;
        const int first = step == 0 ? after.item + 1 : 0;
        // The start page comes twice. With 3 pages and a start of {1, 4}: page 1 from item 5,
        // pages 2 and 0, then page 1's items 0 to 4.
        const int last = step == pages ? std::min(after.item + 1, int(items.size())) : int(items.size());
        for (int item = first; item < last; ++item)
            if (items.at(item).plainText().contains(text, Qt::CaseInsensitive))
                return ReportPlace{page, item};
    }
    return std::nullopt;
}

QList<OutlineEntry> ReportOutline(const RenderedReport &report)
{
    QList<OutlineEntry> outline;
    for (int page = 0; page < report.pages.size(); ++page) {
        const QList<RenderedItem> items = report.pages.at(page).items;
        for (int item = 0; item < items.size(); ++item)
            if (items.at(item).band == BandType::GroupHeader && items.at(item).hasText()
                && !items.at(item).plainText().trimmed().isEmpty())
                outline.append({items.at(item).plainText().trimmed(), {page, item}});
    }
    return outline;
}
