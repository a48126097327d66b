#pragma once
// The memory of an emulated panel: a sparse byte space that reads 0xFF
// where nothing was written.
#include "DeviceConstants.h"
#include "WireCodec.h"

#include <cstdint>
#include <map>

namespace emulator {

class PanelMemoryImage
{
public:
    Bytes read(uint32_t address, int count) const;
    void write(uint32_t address, const uint8_t *bytes, int count);
    void write(uint32_t address, const Bytes &bytes) { write(address, bytes.data(), static_cast<int>(bytes.size())); }
    // Every page written to, by its start address, in address order.
    std::map<uint32_t, Bytes> writtenPages() const;

private:
    static constexpr uint32_t PageSize = 256;
    std::map<uint32_t, Bytes> pages_; // by page number
};

// A panel's two memories, 0xA5 and 0xCD: one address names a byte in each,
// and every request that reads or writes a block says which one it means.
// Panels of type 30 have one memory, kept as the 0xCD one.
struct PanelMemories
{
    PanelMemoryImage a5, cd;

    PanelMemoryImage &of(uint8_t kind) { return kind == gardix::device::MemoryKindA5 ? a5 : cd; }
    const PanelMemoryImage &of(uint8_t kind) const { return kind == gardix::device::MemoryKindA5 ? a5 : cd; }
};

} // namespace emulator
