/*
 * Holds a report's pages and moves the oldest finished ones to a file once their estimated size
 * passes the bound. A slot's offset says where its page is: negative means in memory, otherwise in
 * the file. Appending a page counts the one before it as finished and then writes pages out from
 * the front. Reading fetches a copy and leaves the slot alone, while writable access puts the page
 * back into its slot. Text replacements reach pages in memory at once and pages in the file each
 * time they are read.
 */
#include "RenderedReport.h"

#include "RenderedPageFile.h"
#include "ReportRichText.h"

#include <algorithm>

RenderedLook::RenderedLook(const ReportObject &object)
    : kind(object.kind), name(object.name), fontName(object.fontName), fontSize(object.fontSize),
      fontStyle(object.fontStyle), align(object.align), wordWrap(object.wordWrap), stretchImage(object.stretchImage),
      barcodeText(object.barcodeText), gradientVertical(object.gradientVertical), frame(object.frame),
      barcodeType(object.barcodeType), frameWidth(object.frameWidth), color(object.color), fill(object.fill),
      frameColor(object.frameColor), endColor(object.endColor)
{
}

bool RenderedItem::hasText() const
{
    switch (look.kind) {
    case ObjectKind::Text:
    case ObjectKind::Barcode:
    case ObjectKind::RichText:
    case ObjectKind::CheckBox: return true;
    default: return false;
    }
}

QString RenderedItem::plainText() const
{
    switch (look.kind) {
    case ObjectKind::RichText: return RichTextPlain(text);
    case ObjectKind::CheckBox: return checked ? QStringLiteral("Да") : QStringLiteral("Нет");
    default: return text;
    }
}

namespace {

// Only the items that hold the text are touched: a page shared with a copy
// of the report stays shared otherwise.
void replaceIn(RenderedPage &page, const QString &from, const QString &to)
{
    // The const at() leaves a shared item list shared; items[i] detaches it, so it is used only
    // after a match.
    for (qsizetype i = 0; i < page.items.size(); ++i)
        if (page.items.at(i).text.contains(from))
            page.items[i].text.replace(from, to);
}

} // namespace

RenderedPages::RenderedPages() : m_memoryBound(ReportLimits().pagesInMemoryBytes)
{
}

const RenderedPage RenderedPages::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    const Slot &slot = m_slots.at(index);
    return slot.offset < 0 ? slot.page : read(slot);
}

const RenderedPage RenderedPages::value(qsizetype index) const
{
    return index >= 0 && index < size() ? at(index) : RenderedPage{};
}

RenderedPage RenderedPages::read(const Slot &slot) const
{
    // The file keeps the texts as they were written, so the replacements are made on each read, in
    // the order they were asked for. They change this copy only, not the page cached by the file
    // object.
    RenderedPage page = m_file->read({slot.offset, slot.length});
    for (const Replacement &replacement : m_replacements)
        replaceIn(page, replacement.from, replacement.to);
    return page;
}

// The reference points into m_slots, so it must not be kept across an append, which may move the
// slots.
RenderedPage &RenderedPages::held(qsizetype index)
{
    Q_ASSERT(index >= 0 && index < size());
    Slot &slot = m_slots[index];
    if (slot.offset >= 0) {
        // The page is read while the slot still has its offset, and if reading throws, the slot
        // still points to the file.
        slot.page = read(slot);
        slot.offset = -1;
        // A finished page counts towards the bound again. The last page is left out because append
        // counts it when the next one arrives.
        if (index < size() - 1) {
            slot.bytes = RenderedPageFile::approximateBytes(slot.page);
            m_bytesInMemory += slot.bytes;
        }
    }
    return slot.page;
}

void RenderedPages::append(const RenderedPage &page)
{
    // The page that was last is finished now, and counts towards the bound.
    if (!m_slots.isEmpty() && m_slots.last().offset < 0) {
        Slot &finished = m_slots.last();
        finished.page.items.squeeze(); // no room left for items it will never get
        finished.bytes = RenderedPageFile::approximateBytes(finished.page);
        m_bytesInMemory += finished.bytes;
    }
    // With a bound of 40 MB and pages of 30 MB, the second append counts 30 and writes nothing.
    // The third counts 60, so the first page goes to the file and 30 remain.
    m_slots.append(Slot{page, -1, 0, 0});
    keepWithinBound();
}

void RenderedPages::keepWithinBound()
{
    // The last page is never written out: it is the one being filled.
    for (; m_bytesInMemory > m_memoryBound && m_firstInMemory < size() - 1; ++m_firstInMemory) {
        Slot &slot = m_slots[m_firstInMemory];
        if (slot.offset >= 0)
            continue;
        // Made on first need, so a report that stays within the bound has no file.
        if (!m_file)
            m_file = std::make_shared<RenderedPageFile>();
        // Writing comes before any change to the slot or the total: if it throws, the page is
        // still in memory and still counted.
        const RenderedPageFile::Place place = m_file->write(slot.page);
        m_bytesInMemory -= slot.bytes;
        slot = Slot{RenderedPage{slot.page.size, {}}, place.offset, place.length, 0};
    }
}

void RenderedPages::replaceInTexts(const QString &from, const QString &to)
{
    bool inFile = false;
    for (Slot &slot : m_slots) {
        inFile = inFile || slot.offset >= 0;
        replaceIn(slot.page, from, to);
    }
    // Pages in the file have empty item lists in their slots, so the loop changed nothing there
    // and the pair is kept for read. The list belongs to this copy of the pages, so other copies
    // sharing the file keep their own texts.
    if (inFile)
        m_replacements.append({from, to});
}

qsizetype RenderedPages::pagesInFile() const
{
    // Counted slot by slot, as m_firstInMemory would also include pages that were brought back.
    return std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot &slot) { return slot.offset >= 0; });
}
