/*
 * Translates a loaded panel into an ordered list of steps that configure the real device. A step
 * is either the bytes of a numbered memory area or a direct request, sometimes with a second
 * request that reads the same place back. ImageBuilder first fixes the panel type's sizes and then
 * runs its stages in order; type 30 gets its readers by memory requests and skips most areas. It
 * just reads the panel, whose parameters, zones and link maps must be complete beforehand.
 * OverwrittenLater and PlacedBytes deal with areas that share memory, where the order of the steps
 * decides the final content.
 */
#include "ConfigImage.h"

#include "CommonBridge.h"
#include "CommonPanels.h"
#include "PanelBytes.h"
#include "PanelFamilies.h"
#include "PanelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frame commands of the direct requests.
constexpr int CmdWriteMemory = 131;
// Goes with a memory write as its check: it is sent the same address and count, without the data.
constexpr int CmdReadMemory = 111;
constexpr int CmdOutputGroup = 55;
constexpr int CmdDetector = 48;

// These equal the DevType values of the tree, as they index the device type dimension of the link
// maps.
constexpr int DeviceReader = 1, DeviceInput = 2, DeviceOutput = 3, DeviceButton = 4;
// The mode value of a link that asks for a confirmation. It is compared as a number, not tested as
// a bit.
constexpr int ModeConfirm = 8;

using gardix::device::IsConnType4Panel;
using gardix::device::IsOlderPanel;

// Slot-to-device order of the inputs (A, B) and the input links (C).
using OrderTable = std::array<int, 16>;
// In these tables the position is the panel's slot and the value is the index of the device that
// fills it. With Type4A, slot 1 is written from input 3 and slot 2 from input 1.
constexpr OrderTable Identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr OrderTable OlderA = {0, 1, 4, 3, 2, 5, 6, 7, 10, 9, 8, 11, 12, 13, 14, 15};
constexpr OrderTable Type4A = {0, 3, 1, 4, 2, 5, 6, 7, 10, 9, 8, 11, 12, 13, 14, 15};
constexpr OrderTable Type4B = {0, 3, 2, 4, 1, 5, 6, 7, 10, 9, 8, 11, 12, 13, 14, 15};
constexpr OrderTable Type4C = {0, 3, 1, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Type 4 is tested first, so its own table applies whatever IsOlderPanel answers for it.
const OrderTable &orderA(int type) { return type == 4 ? Type4A : IsOlderPanel(type) ? OlderA : Identity; }
const OrderTable &orderB(int type) { return type == 4 ? Type4B : Identity; }
const OrderTable &orderC(int type) { return type == 4 ? Type4C : Identity; }

// Bytes of one area from position 0.
class AreaBytes
{
public:
    // Keeps the low 8 bits, so -1 is stored as 255 and 256 as 0. Callers rely on this to cut wider
    // values.
    void put8(int value) { m_bytes.append(char(value & 0xFF)); }
    // Low byte first unless swapped: 300 (0x012C) becomes 2C 01, or 01 2C when swapped.
    void put16(int value, bool swapped = false)
    {
        put8(swapped ? value >> 8 : value);
        put8(swapped ? value : value >> 8);
    }
    void put32(uint32_t value) { AppendNumber(m_bytes, value, 4); }
    // Pads up to an absolute position and cuts nothing: if the area is already longer, what
    // follows simply starts later than that position.
    void fillTo(int size, int value = 0)
    {
        while (m_bytes.size() < size)
            put8(value);
    }
    // Counts from the start of the area, so it pads a single record correctly only when the
    // records before it were padded too.
    void padToMultiple(int n)
    {
        while (m_bytes.size() % n)
            put8(0);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class ImageBuilder
{
public:
    // The reader count is limited to 8, the size of the panel's reader array and of the reader
    // dimension in its link maps. The loop count is asked for guard panel type 9 and used for
    // guard panels of every type.
    explicit ImageBuilder(const TParentPanel &panel)
        : p(panel), type(panel.PanelType), app(CommonLibID()), nR(std::min(GetN_READER(app, type), 8)),
          nI(GetN_IN(app, type)), nG(GetN_GUARD(app, type)), nOG(GetN_OUTS(app, type)), nL(GetN_SHLEIF(app, 9))
    {
        image.PanelType = type;
    }

    // Appends the steps in the order in which they are to be written; moving a stage can change
    // which bytes win where areas overlap. Steps accumulate in the member image, so call this once
    // per builder.
    TConfigImage build()
    {
        header();
        if (type != 30)
            readerArea();
        else
            type30Readers();
        outputGroups();
        if (type != 30) {
            outputLinks();
            inputRecords();
            outputTimes();
            guardActions();
            loopRecords();
        }
        detectors();
        if (type != 30)
            guardTimes();
        return image;
    }

private:
    const TDevice &reader(int j) const { return p.Readers[j]; }
    // A reader with PAR2 = 1 is left out of the link bits, neighbour masks, guard bits and times,
    // though its record is still written.
    bool excluded(int j) const { return reader(j).Params[2] == 1; }

    // Reads the layout that the site model's setLink writes, 8 bytes for an entry. There is no
    // range check, so callers must keep the type below 8 and the address below 16.
    static std::pair<int, int> entry(const uint8_t *map, int row, int deviceType, int addr)
    {
        int32_t e[2];
        std::memcpy(e, map + ((row * 8 + deviceType) * 16 + addr) * sizeof e, sizeof e);
        return {e[0], e[1]};
    }
    static int linkBit(const uint8_t *map, int row, int deviceType, int addr)
    {
        const auto [id, mode] = entry(map, row, deviceType, addr);
        // The mode becomes a bit number: mode 3 gives 8. The callers store the result with put8,
        // so a mode of 8 or more, ModeConfirm included, leaves no bit in the byte.
        return id > 0 ? int(1u << (mode & 31)) : 0;
    }
    int readerLinkBit(const uint8_t *map, int j, int deviceType, int addr) const
    {
        return excluded(j) ? 0 : linkBit(map, j, deviceType, addr);
    }

    const TChildPanel *guardPanel(int g) const { return p.PanelGuards.hasIndex(g) ? &p.PanelGuards[g] : nullptr; }
    // Accepts the null that guardPanel returns for a missing guard panel, so callers can chain the
    // two and test once.
    static const TDevice *loop(const TChildPanel *guard, int l)
    {
        return guard && guard->Shleifs.hasIndex(l) ? &guard->Shleifs[l] : nullptr;
    }

    // A step with a nonzero area number carries memory bytes; request() below writes area 0 and a
    // command instead. OverwrittenLater and PlacedBytes tell the two apart by that number.
    void area(int number, const AreaBytes &bytes) { image.Steps.append({number, bytes.bytes(), 0, {}, 0, {}}); }
    void request(int command, const QByteArray &data, int checkCommand = 0, const QByteArray &checkData = {})
    {
        image.Steps.append({0, {}, command, data, checkCommand, checkData});
    }

    // A type-30 memory request: bank 0, the address in two bytes, the count.
    static QByteArray type30Address(uint32_t address, int count)
    {
        return QByteArray(1, char(gardix::Type30Bank)) + LittleEndianBytes(address, 2) + char(count);
    }

    // Writes the low byte of the panel's PAR2 in the way its family takes it: older panels as an
    // area, the others as a memory write that is read back. A type that fits no branch, or whose
    // area is unknown, gets no step.
    void header()
    {
        const char value = char(p.Params[2]);
        const auto where = gardix::memoryArea(34, type);
        if (IsOlderPanel(type)) {
            AreaBytes a;
            a.put8(value);
            area(34, a);
        } else if (IsConnType4Panel(type) && where) {
            const QByteArray address = LittleEndianBytes(where->start + 16, 3) + char(1);
            request(CmdWriteMemory, address + value, CmdReadMemory, address);
        } else if (type == 30 && where) {
            const QByteArray address = type30Address(where->start, 1);
            request(CmdWriteMemory, address + value, CmdReadMemory, address);
        }
    }

    // Maps PAR4 to the mode number of the record: 3 and 5 share mode 5, 4 and 6 share mode 6, and
    // unknown values give 0.
    static int readerMode(int par4)
    {
        switch (par4) {
        case 1: return 1;
        case 2: return 2;
        case 3: case 5: return 5;
        case 4: case 6: return 6;
        default: return 0;
        }
    }

    // The bits of PAR34 are those the guard level rows gathered. No bit gives 12, bit 0 alone 3,
    // bit 1 alone 9 and bit 2 alone 6. Bits 1 and 2 together go from 12 over 9 to 3, the same as
    // bit 0.
    static int olderOptions(int par34)
    {
        int v = 12;
        if (par34 & 1)
            v = (v & ~12) | 3;
        if (par34 & 2)
            v = (v & ~4) | 1;
        if (par34 & 4)
            v = (v & ~8) | 2;
        return v;
    }

    // Adds exactly 16 bytes: three option bytes, five of 0xFF, two 16-bit words and four of 0xFF.
    // Panels of neither family get zeros in place of the options and words.
    void readerRecord(AreaBytes &a, int j) const
    {
        const int32_t *r = reader(j).Params;
        const bool older = IsOlderPanel(type), newer = IsConnType4Panel(type);
        int b0 = 0, b1 = 0, b2 = 0;
        if (older || newer) {
            // On an older panel, PAR4 = 3 with PAR6 = 1, PAR2 = 2 and PAR5 = 0 gives 5 | 0x10 |
            // 0x08 = 0x1D.
            b0 = readerMode(r[4]) | (r[6] >= 1 ? 0x10 : 0);
            if (older)
                b0 |= (r[2] == 1 ? 0x80 : 0) | (r[2] == 2 || r[2] == 3 ? 0x08 : 0) | (r[5] >= 2 ? 0x20 : 0);
            // On newer panels the value is counted from 0, so a PAR11 of 0 turns into -1 and is
            // stored as 255.
            b1 = older ? r[5] : r[11] - 1;
            if (older)
                b2 = olderOptions(r[34]) | (r[7] >= 1 ? 0x20 : 0) | (r[8] >= 1 ? 0x10 : 0);
        }
        a.put8(b0);
        a.put8(b1);
        a.put8(b2);
        for (int i = 3; i < 8; ++i)
            a.put8(0xFF);
        a.put16(older ? r[9] : 0);
        a.put16(older ? r[10] : 0);
        for (int i = 12; i < 16; ++i)
            a.put8(0xFF);
    }

    // Builds the mask that relates reader j to the others by access zone, entry in Params[40] and
    // exit in Params[41]. The low four bits and the high four bits each stand for readers 0 to 3,
    // and the reader's own two bits are set from the start.
    int apbNeighbours(int j) const
    {
        if (excluded(j))
            return 0;
        const int entered = reader(j).Params[40], left = reader(j).Params[41];
        int bits = 1 << j | 1 << (j + 4);
        for (int other = 0; other < nR; ++other) {
            if (other == j || excluded(other))
                continue;
            const int32_t *o = reader(other).Params;
            // If reader 0 leads from zone 2 into 1 and reader 1 does the same, reader 1 adds bits
            // 5 and 1 and the mask is 0x33. If reader 1 leads the other way, nothing is added and
            // it stays 0x11. A reader without an exit zone also counts as different here.
            if (entered >= 1)
                bits |= (o[40] == entered ? 1 << (other + 4) : 0) | (o[41] != entered ? 1 << other : 0);
            if (left >= 1 && o[41] == left)
                bits |= 1 << (other + 4);
        }
        return bits;
    }

    void readerArea()
    {
        AreaBytes a;
        for (int j = 0; j < nR; ++j)
            readerRecord(a, j);
        // Four records of 16 bytes fill these 64 bytes; the fixed positions below hold as long as
        // the records do not exceed them.
        a.fillTo(64);
        for (int j = 0; j < nR; ++j)
            a.put8(apbNeighbours(j));
        a.fillTo(128);
        // Bit g marks a guard panel that is present and bit g + 8 one of type 9, so a guard panel
        // of type 9 at place 2 gives 0x404.
        uint32_t guards = 0;
        for (int g = 0; g < nG; ++g)
            if (const TChildPanel *guard = guardPanel(g))
                guards |= (guard->ID > 0 ? 1u << g : 0) | (guard->PanelType == 9 ? 1u << (g + 8) : 0);
        a.put32(guards);
        a.fillTo(136);
        uint32_t groups = 0;
        for (int g = 0; g < nOG; ++g)
            if (p.PanelOuts.hasIndex(g) && p.PanelOuts[g].ID > 0)
                groups |= 1u << g;
        a.put32(groups);
        area(36, a);
    }

    // Packs the settings of one reader and of the inputs, button and outputs that go with it into
    // two 32-bit words. The std::min calls keep the computed indexes inside the panel's arrays of
    // 16.
    std::pair<uint32_t, uint32_t> type30Words(int j) const
    {
        const TDevice &R = reader(j);
        const int32_t *r = R.Params;
        const bool ex = excluded(j);
        const int32_t *i1 = p.Ins[std::min(nR * j + nI + 1, 15)].Params;
        const int32_t *i2 = p.Ins[std::min(nR * j + nI + 2, 15)].Params;
        const int32_t *button = p.Buttons[std::min(j + 3, 15)].Params;
        auto bit = [](bool on, int n) { return on ? 1u << n : 0u; };
        // Compares just the mode and not the linked ID; an excluded reader has none of these
        // links.
        auto mode = [&](int t, int a, int m) { return !ex && entry(p.ConnectDevicesReader, j, t, a).second == m; };
        // Bits built with "!" are set when the parameter's lowest bit is clear, so a parameter of
        // 0 switches them on.
        uint32_t A = bit(!(r[1] & 1), 0) | bit(!(button[1] & 1), 1) | bit(!(i1[1] & 1), 2) | bit(!(i2[1] & 1), 3)
                     | bit(r[2] == 4 && (r[7] & 1), 4) | bit(!(i1[20] & 1), 8) | bit(!ex && r[13] == 1, 9)
                     | bit(i1[12] & 1, 10) | bit(i1[22] & 1, 11) | bit(!(i2[20] & 1), 12)
                     | bit(r[2] == 4 && (r[18] & 1), 13) | bit(i2[8] & 1, 14) | bit(button[8] & 1, 15);
        // The reader kind occupies bits 5 to 7, which the expression above leaves free.
        if (!ex)
            A |= uint32_t(readerKind30(r[4]));
        A |= bit(mode(DeviceReader, 0, ModeConfirm), 16) | bit(mode(DeviceReader, 1, ModeConfirm), 20)
             | bit(mode(DeviceButton, 3, ModeConfirm), 17) | bit(mode(DeviceButton, 4, ModeConfirm), 21)
             | bit(mode(DeviceInput, nI + 1, ModeConfirm), 18) | bit(mode(DeviceInput, nI + 1 + nR, ModeConfirm), 22)
             | bit(mode(DeviceInput, nI + 2, ModeConfirm), 19) | bit(mode(DeviceInput, nI + 2 + nR, ModeConfirm), 23)
             | bit(mode(DeviceOutput, 0, 2), 24) | bit(mode(DeviceOutput, 1, 2), 25);
        // Bits 26 and 27 carry settings of the whole panel, split over the words of the first two
        // readers. Other readers leave them 0.
        if (j == 0)
            A |= bit(!(p.Params[7] & 1), 26) | bit(p.Params[10] & 1, 27);
        else if (j == 1)
            A |= bit(p.Params[8] & 1, 26) | bit(p.Params[9] & 1, 27);
        const double quanta = GetTIMES(app, 30) * (p.Outs[std::min(nR + j, 15)].Params[30] - 1);
        // The rounded product goes into bits 28 to 31 and its higher bits are cut: 5.4 is stored
        // as 5, 17 as 1.
        A |= (uint32_t(std::nearbyint(quanta)) & 15) << 28;
        // Four separate byte values, lowest first: output time, reader PAR19, the first input's
        // PAR29, and the reader's PAR29, which counts only when PAR2 is 4.
        const uint32_t B = uint32_t(p.Outs[j].Params[30] & 0xFF) | uint32_t(ex ? 0 : r[19] & 0xFF) << 8
                           | uint32_t(i1[29] & 0xFF) << 16 | uint32_t(r[2] == 4 ? r[29] & 0xFF : 0) << 24;
        return {A, B};
    }

    // Groups the PAR4 values as readerMode does, but gives them already shifted to their place in
    // the word.
    static int readerKind30(int par4)
    {
        switch (par4) {
        case 1: return 0x40;
        case 2: return 0x60;
        case 3: case 5: return 0x80;
        case 4: case 6: return 0xA0;
        default: return 0;
        }
    }

    void type30Readers()
    {
        const auto where = gardix::memoryArea(36, 30);
        if (!where)
            return;
        for (int j = 0; j < nR; ++j) {
            const auto [A, B] = type30Words(j);
            // The readers lie 8 bytes apart, one pair of words each, so reader 1 starts at the
            // area's start + 8.
            const QByteArray address = type30Address(where->start + 8 * j, 8);
            request(CmdWriteMemory, address + LittleEndianBytes(A, 4) + LittleEndianBytes(B, 4), CmdReadMemory, address);
        }
    }

    void outputGroups()
    {
        for (int g = 0; g < nOG; ++g) {
            if (!p.PanelOuts.hasIndex(g) || p.PanelOuts[g].ID <= 0)
                continue;
            const TChildPanel &group = p.PanelOuts[g];
            // A type 6 group uses one output less than the library reports for it.
            const int n = GetN_OUT(app, group.PanelType) - (group.PanelType == 6 ? 1 : 0);
            QByteArray data(1, char(g));
            // The request has a fixed length of 15 bytes, the group number and seven 16-bit times;
            // outputs beyond n or not loaded are sent as 0.
            for (int k = 0; k < 7; ++k)
                data += LittleEndianBytes(k < n && group.Outs.hasIndex(k) ? group.Outs[k].Params[30] : 0, 2);
            request(CmdOutputGroup, data);
        }
    }

    // Writes a row for each output slot: a byte per reader, then a byte per input slot, each with
    // the mode bit of its link to that output. Newer panels need rows that start on multiples of
    // 16, so 2 readers and 8 inputs take 16 bytes, not 10.
    void outputLinks()
    {
        AreaBytes a;
        for (int k = 0; k < OutputSlots(type); ++k) {
            for (int j = 0; j < nR; ++j)
                a.put8(readerLinkBit(p.ConnectDevicesReader, j, DeviceOutput, k));
            for (int m = 0; m < InputSlots(type); ++m)
                a.put8(linkBit(p.ConnectDevicesIn, orderC(type)[m], DeviceOutput, k));
            if (IsConnType4Panel(type))
                a.padToMultiple(16);
        }
        area(37, a);
    }

    // Writes 4 bytes per input slot, a word from PAR21, a byte from PAR20 and the mask of readers
    // that the input confirms, filled up to 8 bytes on newer panels.
    void inputRecords()
    {
        AreaBytes a;
        const bool newer = IsConnType4Panel(type);
        for (int m = 0; m < InputSlots(type); ++m) {
            const int32_t *in = p.Ins[orderA(type)[m]].Params;
            // The two parameters of one slot may come from different inputs: outside the newer
            // family PAR20 follows table B while PAR21 follows table A.
            const int32_t *inB = p.Ins[newer ? orderA(type)[m] : orderB(type)[m]].Params;
            a.put16(in[21], newer);
            a.put8(inB[20]);
            int readers = 0;
            // Type 4 looks the link up under the reordered input; the other types use the slot
            // number itself, even where the record was reordered.
            const int linkAddr = type == 4 ? orderA(type)[m] : m;
            for (int j = 0; j < nR; ++j) {
                const auto [id, mode] = entry(p.ConnectDevicesReader, j, DeviceInput, linkAddr);
                if (!excluded(j) && mode == ModeConfirm && id > 0)
                    readers |= 1 << j;
            }
            a.put8(readers);
            if (newer)
                a.padToMultiple(8);
        }
        a.fillTo(128);
        area(40, a);
    }

    void outputTimes()
    {
        AreaBytes a;
        for (int k = 0; k < OutputSlots(type); ++k)
            a.put16(p.Outs[k].Params[30], IsConnType4Panel(type));
        area(38, a);
    }

    static bool inZones(const TDevice &device, int zone)
    {
        for (int i = 0; i < device.GZones.size(); ++i)
            if (device.GZones[i] == zone)
                return true;
        return false;
    }

    // Fills three parts: link bytes of each output for guarding, unguarding and alarm, then from
    // 192 the loops that each reader controls, then from 224 one arming word per guard panel. The
    // fixed positions hold as long as the earlier parts do not exceed them.
    void guardActions()
    {
        AreaBytes a;
        for (int k = 0; k < OutputSlots(type); ++k) {
            for (const uint8_t *map : {p.ConnectDevicesGuard, p.ConnectDevicesUnGuard, p.ConnectDevicesAlarm})
                for (int j = 0; j < nR; ++j)
                    a.put8(readerLinkBit(map, j, DeviceOutput, k));
            // Closes the output's row with a fourth, empty group, which keeps the row at 4 * nR
            // bytes.
            for (int j = 0; j < nR; ++j)
                a.put8(0);
        }
        a.fillTo(192);
        for (int j = 0; j < nR; ++j)
            for (int g = 0; g < nG; ++g) {
                // Bit l is set when the loop's guard zone is among the reader's zones: loops 0 and
                // 3 give 9. An excluded reader fails the loop condition at once and writes 0, so
                // the positions stay aligned.
                int bits = 0;
                for (int l = 0; l < nL && !excluded(j); ++l) {
                    const TDevice *d = loop(guardPanel(g), l);
                    if (d && d->ID > 0 && d->Params[40] > 0 && inZones(reader(j), d->Params[40]))
                        bits |= 1 << l;
                }
                a.put8(bits);
            }
        a.fillTo(224);
        for (int g = 0; g < nG; ++g) {
            uint32_t word = 0;
            for (int l = 0; l < nL; ++l)
                if (const TDevice *d = loop(guardPanel(g), l))
                    word |= loopArming(d->Params, l);
            a.put32(word);
        }
        area(41, a);
    }

    // Returns the loop's bits for the arming word, one in the low byte, one in the second byte,
    // both or none. For loop 2 with PAR35 = 1 and PAR14 = 3 that is 0x04 | 0x400 = 0x404. With
    // PAR35 = 0 only PAR39 = 1 sets a bit, the one in the second byte.
    static uint32_t loopArming(const int32_t *par, int l)
    {
        if (par[35] == 0)
            return par[39] == 1 ? 1u << (8 + l) : 0;
        if (par[35] != 1)
            return 0;
        switch (par[14]) {
        case 1: return 1u << (8 + l);
        case 2: return 1u << l;
        case 3: return 1u << l | 1u << (8 + l);
        default: return 0;
        }
    }

    // A present loop with PAR1, PAR35 = 0, PAR36 = 1, PAR38 = 1, PAR15 = 10, PAR16 = 20 and PAR17
    // = 5 starts with 3, gains 0x60 and 0x04, and ends as 0x05140A67. With PAR38 = 0 the low byte
    // is 0x6B and PAR15 fills both middle bytes.
    static uint32_t loopRecord(const TDevice &d)
    {
        const int32_t *par = d.Params;
        uint32_t v = d.ID > 0 && par[1] == 0 ? 3 : 0;
        if (par[35] == 1)
            v |= 0x10;
        else if (par[35] == 0 && par[36] == 0)
            v |= 0x30;
        else if (par[35] == 0 && par[36] == 1) {
            v |= 0x60;
            if (par[38] == 0)
                v |= 0x08 | uint32_t(par[15] & 0xFF) << 8 | uint32_t(par[15] & 0xFF) << 16;
            else if (par[38] == 1)
                v |= 0x04 | uint32_t(par[15] & 0xFF) << 8 | uint32_t(par[16] & 0xFF) << 16;
            v |= uint32_t(par[17] & 0xFF) << 24;
        }
        return v;
    }

    void loopRecords()
    {
        AreaBytes a;
        for (int g = 0; g < nG; ++g)
            for (int l = 0; l < nL; ++l) {
                const TDevice *d = loop(guardPanel(g), l);
                // A missing loop still takes its 4 bytes, because a record is found by its
                // position, g * nL + l.
                a.put32(d ? loopRecord(*d) : 0);
            }
        area(42, a);
    }

    // Sends one request per detector with an ID, in the byte order guard place, PAR27, PAR28,
    // PAR26. No check command goes with it, so the step carries no read-back.
    void detectors()
    {
        for (int g = 0; g < nG; ++g) {
            const TChildPanel *guard = guardPanel(g);
            for (int i = 0; guard && i < guard->Pyronixes.size(); ++i) {
                const int32_t *par = guard->Pyronixes[i].Params;
                if (guard->Pyronixes[i].ID > 0)
                    {
                    const char data[] = {char(g), char(par[27]), char(par[28]), char(par[26])};
                    request(CmdDetector, QByteArray(data, sizeof data));
                }
            }
        }
    }

    // Searches the detectors of all the panel's guard panels, since a loop and the detector that
    // shares its zone may sit on different ones.
    bool detectorWatches(int zone) const
    {
        for (int g = 0; g < p.PanelGuards.size(); ++g)
            for (int i = 0; i < p.PanelGuards[g].Pyronixes.size(); ++i)
                if (inZones(p.PanelGuards[g].Pyronixes[i], zone))
                    return true;
        return false;
    }

    // Puts a word per reader from PAR35, which the guard level rows set, and from position 128 a
    // word per loop. A loop's value is 0 unless it has a guard zone, a positive Params[41] and a
    // detector watching the same zone.
    void guardTimes()
    {
        AreaBytes a;
        for (int j = 0; j < nR; ++j)
            a.put16(excluded(j) ? 0 : reader(j).Params[35]);
        a.fillTo(128);
        for (int g = 0; g < nG; ++g)
            for (int l = 0; l < nL; ++l) {
                const TDevice *d = loop(guardPanel(g), l);
                const bool timed = d && d->ID > 0 && d->Params[40] > 0 && d->Params[41] > 0;
                a.put16(timed && detectorWatches(d->Params[40]) ? d->Params[41] : 0);
            }
        a.put8(0);
        area(43, a);
    }

    const TParentPanel &p;
    // Members are initialised in this order, not in that of the constructor's list: type and app
    // must stay ahead of the counts computed from them.
    const int type, app, nR, nI, nG, nOG, nL;
    TConfigImage image;
};

} // namespace

int OutputSlots(int panelType)
{
    const int app = CommonLibID();
    // Limited to 16 because the slot number indexes the panel's output array and the link maps.
    return std::min(GetN_OUT(app, panelType), 16);
}

int InputSlots(int panelType)
{
    const int app = CommonLibID();
    // The one slot less for type 4 is taken after the limit, so a product of 16 leaves 15 slots.
    return std::min(GetN_READER(app, panelType) * GetN_IN(app, panelType), 16) - (panelType == 4 ? 1 : 0);
}

TConfigImage BuildConfigImage(const TParentPanel &panel)
{
    return ImageBuilder(panel).build();
}

// Tells whether a later area step touches any byte of this one's memory; a partial overlap is
// enough. Both ends belong to the range, so 0 to 63 and 64 to 127 do not overlap. The memory kind
// must match, as equal addresses of different kinds are different places.
bool OverwrittenLater(const TConfigImage &image, int index)
{
    const auto mine = gardix::memoryArea(image.Steps[index].Area, image.PanelType);
    if (!mine)
        return false;
    for (int j = index + 1; j < image.Steps.size(); ++j) {
        const auto later = gardix::memoryArea(image.Steps[j].Area, image.PanelType);
        if (image.Steps[j].Area && later && later->kind == mine->kind && later->start <= mine->end
            && mine->start <= later->end)
            return true;
    }
    return false;
}

// Gives what the step's place holds once the steps up to and including it are written. Just
// earlier areas with the same start and kind are taken into account, not those that overlap from
// another start. Requests and areas without a known place return their own bytes.
QByteArray PlacedBytes(const TConfigImage &image, int index)
{
    const TImageStep &step = image.Steps[index];
    const auto place = gardix::memoryArea(step.Area, image.PanelType);
    if (!step.Area || !place)
        return step.Bytes;
    QByteArray held;
    // New bytes replace the front and a longer earlier content keeps its tail: 4 bytes over 10
    // leave the 4 new ones followed by the old last 6.
    const auto over = [&held](const QByteArray &bytes) { held = bytes + held.mid(bytes.size()); };
    for (int j = 0; j < index; ++j) {
        const auto earlier = gardix::memoryArea(image.Steps[j].Area, image.PanelType);
        if (image.Steps[j].Area && earlier && earlier->kind == place->kind && earlier->start == place->start)
            over(image.Steps[j].Bytes);
    }
    over(step.Bytes);
    return held;
}
