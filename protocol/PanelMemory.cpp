// Panel memory areas: the area table and the page streams behind
// ReadDataPanel, WriteDataPanel and CheckDataPanel.
#include "PanelMemory.h"

#include "DeviceConstants.h"
#include "Gardix.h"
#include "PanelFamilies.h"
#include "Requests.h"

#include <cstring>
#include <vector>

namespace gardix {
using namespace gardix::device;

namespace {

// Also the row length of the page cache, so no page size may grow beyond it.
constexpr int BigPage = 256;
constexpr int SmallPage = 32;
// Eight small pages make one block, the unit the older panels select and commit.
constexpr int BlockSize = 256;
// The areas that hold key codes and PINs: their pages are secrets. Type 30
// keeps its keys (Wiegand form) in the access areas 20 and 26.
constexpr int KeyArea = 17, PinArea = 18, AccessArea = 20, GuardKeyArea = 26;
constexpr uint8_t Fill = 0xFF;

// Columns: panel types 0 and 2, 1 and 3, 4, 5, 30. Types 20-25 use the
// columns of 0-5.
struct AreaRow
{
    int area;
    MemoryArea columns[5];
};

// Its kind stays 0, which memoryArea takes as "this type has no such area".
constexpr MemoryArea None{};
constexpr uint8_t A5 = MemoryKindA5, CD = MemoryKindCD;

// Ends are inclusive. In the first four columns every area starts on a multiple of 256, so a
// position modulo 256 is also the place within the panel's own block. A new row has to keep this,
// or the page numbers worked out in fetchPage and storePage go wrong.
constexpr AreaRow AreaTable[] = {
    {15, {{0x10100, 0x1FFFF, CD}, {0x10100, 0x1FFFF, CD}, {0x10100, 0x1FFFF, CD}, {0x10100, 0x1FFFF, CD}, None}},
    {17, {{0x10000, 0x1A4FF, A5}, {0x1A000, 0x326FF, A5}, {0x4200, 0x90FF, CD}, {0x32700, 0x634FF, A5}, None}},
    {18, {{0x1A500, 0x1F7FF, A5}, {0x33000, 0x3F3FF, A5}, {0x9200, 0xB9FF, CD}, {0x64000, 0x7C6FF, A5}, None}},
    {19, {{0x100, 0xCFF, A5}, {0x100, 0xCFF, A5}, {0x100, 0xCFF, CD}, {0x100, 0xCFF, A5}, {0x22, 0x4B, CD}}},
    {20, {{0x1900, 0xBDFF, A5}, {0x1900, 0x19FFF, A5}, {0x1900, 0x40FF, CD}, {0x1900, 0x326FF, A5}, {0xC0, 0x1F7F, CD}}},
    {21, {{0x1000, 0x71FF, CD}, {0x1000, 0x71FF, CD}, {0xBB00, 0xCEFF, CD}, {0x1000, 0xD3FF, CD}, None}},
    {22, {{0x7200, 0xD3FF, CD}, {0x7200, 0xD3FF, CD}, {0xBB00, 0xCEFF, CD}, {0x1000, 0xD3FF, CD}, None}},
    {23, {{0x1500, 0x18FF, A5}, {0x1500, 0x18FF, A5}, {0x1500, 0x18FF, CD}, {0x1500, 0x18FF, A5}, {0x0, 0x1F, CD}}},
    {25, {None, None, None, None, {0x50, 0xAF, CD}}},
    {26, {{0x1900, 0xBDFF, A5}, {0x1900, 0x19FFF, A5}, {0x1900, 0x40FF, CD}, {0x1900, 0x326FF, A5}, {0x1F80, 0x1FFF, CD}}},
    {34, {{0xD00, 0xDFF, A5}, {0xD00, 0xDFF, A5}, {0xD00, 0xDFF, CD}, {0xD00, 0xDFF, A5}, {0x20, 0x21, CD}}},
    {36, {{0x1100, 0x11FF, A5}, {0x1100, 0x11FF, A5}, {0x1100, 0x11FF, CD}, {0x1100, 0x11FF, A5}, {0xB0, 0xBF, CD}}},
    {37, {{0xF00, 0xFFF, A5}, {0xF00, 0xFFF, A5}, {0xF00, 0xFFF, CD}, {0xF00, 0xFFF, A5}, None}},
    {38, {{0x1000, 0x10FF, A5}, {0x1000, 0x10FF, A5}, {0x1000, 0x10FF, CD}, {0x1000, 0x10FF, A5}, None}},
    {40, {{0x1000, 0x10FF, A5}, {0x1000, 0x10FF, A5}, {0x1000, 0x10FF, CD}, {0x1000, 0x10FF, A5}, None}},
    {41, {{0x1200, 0x12FF, A5}, {0x1200, 0x12FF, A5}, {0x1200, 0x12FF, CD}, {0x1200, 0x12FF, A5}, None}},
    {42, {{0x1400, 0x14FF, A5}, {0x1400, 0x14FF, A5}, {0x1400, 0x14FF, CD}, {0x1400, 0x14FF, A5}, None}},
    {43, {{0x1300, 0x13FF, A5}, {0x1300, 0x13FF, A5}, {0x4100, 0x41FF, CD}, {0x1300, 0x13FF, A5}, None}},
    {44, {{0xFF00, 0xFFFF, CD}, {0xFF00, 0xFFFF, CD}, {0xFF00, 0xFFFF, CD}, {0xFF00, 0xFFFF, CD}, {0x60, 0x7F, CD}}},
};

constexpr uint32_t NewerPanelArea37Start = 0xE00;

// Area 20 counts for type 30 alone, while area 26 counts for any type.
bool holdsSecrets(int area, int panelType)
{
    return area == KeyArea || area == PinArea || area == GuardKeyArea || (area == AccessArea && panelType == 30);
}

int columnOf(int type)
{
    // Type 24 becomes 4 and takes column 2; type 30 lies outside 20 to 25 and keeps its own
    // number.
    int base = IsConnType4Panel(type) ? type - 20 : type;
    switch (base) {
    case 0:
    case 2: return 0;
    case 1:
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 30: return 4;
    default: return -1;
    }
}

// One page per device address: the page being read or written.
uint8_t (&pageCache())[MaxDeviceAddress + 1][BigPage]
{
    // Outlives the call, because a stream may stop in the middle of a page and go on in the next
    // call. The row is chosen by device address alone, so two streams on one address, whatever
    // their areas or directions, must not be interleaved.
    static uint8_t cache[MaxDeviceAddress + 1][BigPage];
    return cache;
}

// Low byte first: 0x1A500 in three bytes goes out as 00 A5 01.
void putAddress(std::vector<uint8_t> &out, uint32_t address, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(address >> (8 * i)));
}

// One call's stream over one area of one panel.
class PanelStream
{
public:
    // The cache row is picked by da->DA without a check here; streamPanelMemory has tested the
    // range before.
    PanelStream(const TDA *da, uint8_t type, std::optional<MemoryArea> area, int32_t &pos, bool closeStream)
        : da_(da), type_(type), area_(area), pos_(pos), close_(closeStream), page_(pageSize(type)),
          cache_(pageCache()[da->DA])
    {
    }

    bool read(uint8_t *buf, int count);
    bool write(const uint8_t *buf, int count);
    bool check(const uint8_t *buf, int count);

private:
    using PageAction = bool (PanelStream::*)(int32_t pagePos);

    bool stage(const uint8_t *buf, int count, PageAction onPage);
    void fillToPageEnd();
    bool inArea(int32_t pagePos) const;
    uint32_t absolute(int32_t pos) const { return area_->start + static_cast<uint32_t>(pos); }

    bool fetchPage(int32_t pagePos, bool selectBlock, uint8_t *into);
    bool storePage(int32_t pagePos);
    bool comparePage(int32_t pagePos);
    bool blockCommand(uint8_t command, int32_t pagePos);
    bool send(uint8_t kind, uint8_t command, const std::vector<uint8_t> &data, int answerBytes, uint8_t *into);

    const TDA *da_;
    uint8_t type_;
    // Empty for types whose memory is not spoken, so inArea has to say yes before this is
    // dereferenced.
    std::optional<MemoryArea> area_;
    // The caller's own counter, relative to the area's start and advanced byte by byte, so the
    // next call goes on where this one stopped.
    int32_t &pos_;
    bool close_;
    int page_;
    uint8_t *cache_;
};

bool PanelStream::inArea(int32_t pagePos) const
{
    if (!area_)
        return false;
    // An area may end inside a page, and that page still counts. Area 34 of type 30 ends at 0x21:
    // with 32-byte pages the limit is 0x3F, so position 0 (0x20) is inside and position 32 (0x40)
    // is outside.
    uint32_t lastPageEnd = (area_->end / page_ + 1) * page_ - 1;
    return absolute(pagePos) <= lastPageEnd;
}

void PanelStream::fillToPageEnd()
{
    // From position 40 with 32-byte pages this fills bytes 8 to 31 and stops at 64; a position
    // already on a page boundary stays where it is.
    while (pos_ % page_ != 0) {
        cache_[pos_ % page_] = Fill;
        ++pos_;
    }
}

bool PanelStream::read(uint8_t *buf, int count)
{
    for (int i = 0; i < count; ++i) {
        // A page is fetched when the position enters it. Without close_ an older panel's block is
        // selected at its first page, and the later pages rely on that, perhaps from an earlier
        // call; with close_ each fetched page selects its block itself. Outside the area nothing
        // is fetched and the bytes come from the cache as it stands.
        if (pos_ % page_ == 0 && inArea(pos_)
            && !fetchPage(pos_, close_ || pos_ % BlockSize == 0, cache_))
            return false;
        buf[i] = cache_[pos_ % page_];
        ++pos_;
    }
    // Moves the position to the next page, so a later call fetches afresh instead of taking what
    // is left in the cache.
    if (close_)
        fillToPageEnd();
    return true;
}

// With 32-byte pages, 5 bytes from position 30 complete page 0, which goes to onPage, and leave 3
// bytes in the cache at position 35. If the stream closes, these are filled up and page 32 goes
// out too. After a failure the position already stands past the page that failed.
bool PanelStream::stage(const uint8_t *buf, int count, PageAction onPage)
{
    for (int i = 0; i < count; ++i) {
        cache_[pos_ % page_] = buf[i];
        ++pos_;
        if (pos_ % page_ == 0 && !(this->*onPage)(pos_ - page_))
            return false;
    }
    // Data ending on a page boundary was handed over in the loop, so the test keeps that page from
    // going twice. The filler belongs to the page: a write stores it and a check expects it in the
    // panel.
    if (close_ && pos_ % page_ != 0) {
        fillToPageEnd();
        return (this->*onPage)(pos_ - page_);
    }
    return true;
}

bool PanelStream::write(const uint8_t *buf, int count) { return stage(buf, count, &PanelStream::storePage); }

bool PanelStream::check(const uint8_t *buf, int count) { return stage(buf, count, &PanelStream::comparePage); }

bool PanelStream::send(uint8_t kind, uint8_t command, const std::vector<uint8_t> &data, int answerBytes, uint8_t *into)
{
    const uint8_t *frame = readData(makeRequest(da_, kind, command, command, StandardTimeOut, StandardTries, false,
                                                data.data(), static_cast<int>(data.size())));
    if (!frame)
        return false;
    // Selects, commits and writes pass no buffer; for them the answer itself is enough.
    if (!into)
        return true;
    const uint8_t *bytes = longAnswerData(frame, answerBytes);
    if (!bytes)
        return false;
    std::memcpy(into, bytes, answerBytes);
    return true;
}

// Block select and block commit of the older panels: the block number and
// the memory kind.
bool PanelStream::blockCommand(uint8_t command, int32_t pagePos)
{
    // Position 256 of area 18 in a type 0 panel is address 0x1A600, block 0x1A6, sent as A6 01 and
    // then the kind.
    std::vector<uint8_t> data;
    putAddress(data, absolute(pagePos) / BlockSize, 2);
    data.push_back(area_->kind);
    return send(ThreeByteFrame, command, data, 0, nullptr);
}

// Call it only after inArea, since area_ is dereferenced at once, and with the position of a
// page's first byte.
bool PanelStream::fetchPage(int32_t pagePos, bool selectBlock, uint8_t *into)
{
    bool cd = area_->kind == MemoryKindCD;
    std::vector<uint8_t> data;
    if (IsOlderPanel(type_)) {
        // The page read names no block, so a failed selection has to end the read before a page of
        // some other block is taken for this one.
        if (selectBlock && !blockCommand(cd ? CmdBlockSelectCD : CmdBlockSelectA5, pagePos))
            return false;
        // The page's number within its block is added to the command: position 352 gives 352 % 256
        // / 32 = 3.
        uint8_t k = static_cast<uint8_t>(pagePos % BlockSize / SmallPage);
        return send(ShortFrame, CmdPageRead + k, data, page_, into);
    }
    if (IsConnType4Panel(type_)) {
        putAddress(data, absolute(pagePos) / BigPage * BigPage, 3);
        data.push_back(0); // 256 bytes
        return send(LongFrame, cd ? CmdMemoryRead : CmdPageReadA5, data, page_, into);
    }
    // Only type 30 gets here, as types outside the three families have no area. It needs no block
    // selection; bank, address and length go with each request.
    data.push_back(Type30Bank);
    putAddress(data, absolute(pagePos), 2);
    data.push_back(static_cast<uint8_t>(page_));
    return send(LongFrame, CmdMemoryRead, data, page_, into);
}

bool PanelStream::storePage(int32_t pagePos)
{
    // Pages beyond the area, and those of types without one, count as done and nothing is sent.
    if (!inArea(pagePos))
        return true;
    bool cd = area_->kind == MemoryKindCD;
    std::vector<uint8_t> data;
    if (IsOlderPanel(type_)) {
        uint8_t k = static_cast<uint8_t>(pagePos % BlockSize / SmallPage);
        data.assign(cache_, cache_ + page_);
        if (!send(LongFrame, CmdPageWrite + k, data, 0, nullptr))
            return false;
        // Without close_ the commit waits for the block's last page (224 + 32 = 256). With close_
        // it follows each page, since the stream may end at any of them.
        bool blockDone = (pagePos + page_) % BlockSize == 0;
        return !(close_ || blockDone) || blockCommand(cd ? CmdBlockCommitCD : CmdBlockCommitA5, pagePos);
    }
    uint8_t command = CmdMemoryWrite;
    if (IsConnType4Panel(type_) && cd) {
        putAddress(data, absolute(pagePos), 3);
        data.push_back(0); // 256 bytes
    } else if (IsConnType4Panel(type_)) {
        // This command names the page by number, 0x1900 as 0x19, and has no count byte. Hence the
        // padding below: 2 + 256 + 2 gives the same 260 bytes as the 3 + 1 + 256 of the memory
        // write.
        command = CmdPageWriteA5;
        putAddress(data, absolute(pagePos) / BigPage, 2);
    } else {
        data.push_back(Type30Bank);
        putAddress(data, absolute(pagePos), 2);
        data.push_back(static_cast<uint8_t>(page_));
    }
    data.insert(data.end(), cache_, cache_ + page_);
    if (command == CmdPageWriteA5)
        data.insert(data.end(), 2, 0); // the frame carries 260 bytes
    return send(LongFrame, command, data, 0, nullptr);
}

bool PanelStream::comparePage(int32_t pagePos)
{
    if (!inArea(pagePos))
        return true;
    // A buffer of its own, because the cache holds the bytes to compare with.
    uint8_t stored[BigPage];
    bool firstOfBlock = pagePos % BlockSize == 0;
    return fetchPage(pagePos, firstOfBlock, stored) && std::memcmp(stored, cache_, page_) == 0;
}

} // namespace

std::optional<MemoryArea> memoryArea(int area, int panelType)
{
    int column = columnOf(panelType);
    if (column < 0)
        return std::nullopt;
    for (const AreaRow &row : AreaTable) {
        if (row.area != area)
            continue;
        MemoryArea a = row.columns[column];
        if (a.kind == 0)
            return std::nullopt;
        // Changes the copy; the table row keeps 0xF00 for types 0 to 5.
        if (IsConnType4Panel(panelType) && area == 37)
            a.start = NewerPanelArea37Start;
        return a;
    }
    return std::nullopt;
}

bool speaksMemory(int panelType) { return IsOlderPanel(panelType) || IsConnType4Panel(panelType) || panelType == 30; }

int pageSize(int panelType) { return IsOlderPanel(panelType) || panelType == 30 ? SmallPage : BigPage; }

int commitSize(int panelType) { return IsOlderPanel(panelType) ? BlockSize : pageSize(panelType); }

int32_t streamPanelMemory(MemoryStream stream, const TDA *da, uint8_t *buf, int count, uint8_t panelType, int area,
                          int32_t *positions, bool closeStream)
{
    // An empty call succeeds before the pointers are looked at. It moves no position and ends no
    // page, even with closeStream set.
    if (count == 0)
        return -1;
    // positions is indexed by device address, so it needs an entry for da->DA. A negative position
    // would index in front of the cache.
    if (!da || !buf || !positions || da->DA > MaxDeviceAddress || positions[da->DA] < 0)
        return 0;
    std::optional<MemoryArea> where = memoryArea(area, panelType);
    if (speaksMemory(panelType) && !where)
        return 0; // no such area in this panel: nothing may go to a wrong address
    // Lives until the return and so spans all exchanges of this call.
    std::optional<SecretExchange> secret;
    if (holdsSecrets(area, panelType))
        secret.emplace();
    PanelStream s(da, panelType, where, positions[da->DA], closeStream);
    switch (stream) {
    case MemoryStream::Read: return s.read(buf, count) ? -1 : 0;
    case MemoryStream::Write: return s.write(buf, count) ? -1 : 0;
    case MemoryStream::Check: return s.check(buf, count) ? -1 : 0;
    }
    return 0;
}

} // namespace gardix

using namespace gardix;

extern "C" {

// Pos is the array of positions by device address, not a single counter. Count ends at 65535, so
// large areas take several calls: area 17 of a type 5 panel has 200192 bytes and needs at least
// four, with Flag nonzero on the last.
int32_t ReadDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag)
{
    return guarded([&] {
        return streamPanelMemory(MemoryStream::Read, DA, reinterpret_cast<uint8_t *>(Buf), Count, PanelType, Area, Pos,
                                 Flag != 0);
    });
}

// Buf holds the expected bytes and is not changed. A result of 0 can mean a difference as well as
// a failed exchange.
int32_t CheckDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag)
{
    return guarded([&] {
        return streamPanelMemory(MemoryStream::Check, DA, reinterpret_cast<uint8_t *>(Buf), Count, PanelType, Area,
                                 Pos, Flag != 0);
    });
}

// With Flag 0 an unfinished page waits in the cache, so -1 does not yet mean that the panel has
// all the bytes.
int32_t WriteDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag)
{
    return guarded([&] {
        return streamPanelMemory(MemoryStream::Write, DA, reinterpret_cast<uint8_t *>(Buf), Count, PanelType, Area,
                                 Pos, Flag != 0);
    });
}

} // extern "C"
