#pragma once
// The panels' numbered memory areas and the page-by-page streams that read,
// write and check them.
#include "GXTypes.h"

#include <cstdint>
#include <optional>

namespace gardix {

// Device addresses with a page cache and a position: 0 to 512.
constexpr int MaxDeviceAddress = 512;

struct MemoryArea
{
    uint32_t start = 0;
    uint32_t end = 0; // inclusive
    uint8_t kind = 0; // 0xA5 or 0xCD
};

// Where area `area` lies in a panel of `panelType`; nothing when that type
// has no such area.
std::optional<MemoryArea> memoryArea(int area, int panelType);
// Panel types whose memory the library reads and writes; the others move
// bytes through the page cache alone.
bool speaksMemory(int panelType);
int pageSize(int panelType);
// The bytes a panel stores at once: the older panels commit a whole block
// from their block buffer, whatever pages of it were written since the
// last commit; the others store each page as it comes.
int commitSize(int panelType);

// Panels of type 30 address their memory by bank and address; the areas
// lie in bank 0.
constexpr uint8_t Type30Bank = 0;

enum class MemoryStream { Read, Write, Check };

// One call of ReadDataPanel, WriteDataPanel or CheckDataPanel: -1 done, 0
// at the first failed exchange or difference.
int32_t streamPanelMemory(MemoryStream stream, const TDA *da, uint8_t *buf, int count, uint8_t panelType, int area,
                          int32_t *positions, bool closeStream);

} // namespace gardix
