#pragma once
// The memory of an emulated panel: a sparse byte space that reads 0xFF
// where nothing was written.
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

} // namespace emulator
