/*
 * Keeps a panel's memory as 256-byte pages made on first write: a write fills in the pages it
 * touches, and a read gives 0xFF for each address whose page does not exist.
 */
#include "PanelMemoryImage.h"

namespace emulator {

Bytes PanelMemoryImage::read(uint32_t address, int count) const
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        auto page = pages_.find(a / PageSize);
        out.push_back(page == pages_.end() ? 0xFF : page->second[a % PageSize]);
    }
    return out;
}

void PanelMemoryImage::write(uint32_t address, const uint8_t *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        // A new page starts as 0xFF throughout, so the bytes around the written one still read as
        // unwritten.
        auto [page, fresh] = pages_.try_emplace(a / PageSize, PageSize, 0xFF);
        page->second[a % PageSize] = bytes[i];
    }
}

std::map<uint32_t, Bytes> PanelMemoryImage::writtenPages() const
{
    std::map<uint32_t, Bytes> out;
    for (const auto &[number, page] : pages_)
        out.emplace(number * PageSize, page);
    return out;
}

} // namespace emulator
