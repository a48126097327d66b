// DecodeEvent: an event record into a moment, a code, a device index, a key
// and pointers into the host's controller tree.
#include "Gardix.h"

#include "Codecs.h"
#include "PanelFamilies.h"
#include "Requests.h"

namespace gardix {
namespace {

using device::IsConnType4Panel;
using device::ReportsKeyNumbers;

// Pointers into the host's tree, gathered while one record is decoded. panel starts as the
// record's own panel and becomes null when the event belongs to a child panel.
struct Decoded
{
    TParentPanel *panel;
    TDevice *device = nullptr;
    TChildPanel *child = nullptr;
};


uint32_t le32(const uint8_t *f) { return f[0] | f[1] << 8 | f[2] << 16 | static_cast<uint32_t>(f[3]) << 24; }

bool isSuspectStamp(int pt, uint32_t t)
{
    // Stamps a panel writes right after its clock was reset.
    if (pt == 4)
        return t == 31227793;
    return t == 1529104 || t == 1529105;
}

// The moment of an older panel's record; a suspect stamp is kept only when
// the panel's clock is known good and still reads a date.
TDateTime olderMoment(TParentPanel &panel, uint32_t t)
{
    // Checking a suspect stamp can cost an exchange with the panel. With GoodDT at 0 the moment is
    // dropped at once; if the clock cannot be read, the stamp is still used.
    if (isSuspectStamp(panel.PanelType, t)) {
        if (panel.GoodDT == 0)
            return 0;
        TDA da;
        GetDA(&da, static_cast<uint16_t>(panel.Params[0]), 0);
        TDateTime read;
        if (readDeviceClock(&da, read)) {
            // A reading of 0 is stored too, so later suspect stamps of this panel are dropped
            // without another exchange.
            panel.GoodDT = read;
            if (read == 0)
                return 0;
        }
    }
    return fromMonthTime(t, clock().now());
}

// Step for panel types below 6. False: the record is to be ignored.
bool decodeOlder(const uint8_t *f, Decoded &d, int32_t &code, int32_t &index, int32_t &key)
{
    TParentPanel &p = *d.panel;
    // The high four bits of f[3] are the code, the bits above bit 0 the device index, and bit 0
    // belongs to the time stamp. A code of 15 means that the real code is in f[4] and f[5].
    code = f[3] >> 4;
    if (code < 15) {
        index = p.PanelType == 4 ? (f[3] >> 1) & 1 : (f[3] >> 1) & 3;
        if (code == 3) {
            // Buttons are reached in steps of three: f[3] of 0x32 gives code 3 and index 1, hence
            // Buttons[3].
            index *= 3;
            d.device = &p.Buttons[index];
        } else {
            d.device = &p.Readers[index];
            if (code == 14)
                key = static_cast<int32_t>(f[1] | f[2] << 8 | f[4] << 16 | static_cast<uint32_t>(f[5]) << 24);
            else if (code != 8)
                key = f[4] + f[5] * 256 + 1;
        }
        return true;
    }
    int c = f[4] * 256 + f[5];
    code = c;
    index = f[5];
    // The low four bits pick the input: 0x0A13 becomes code 0x0A00 with index 3.
    if (c >= 0x0A00 && c <= 0x0A7F) {
        code = 0x0A00;
        index = f[5] & 15;
        d.device = &p.Ins[index];
    } else if (c >= 0x3000 && c <= 0x7FFF) {
        // Splits the code into event, child panel and loop: 0x3125 is code 0x3100, child 2, loop
        // 5. If the host's tree lacks the child or the loop, its pointer stays null while code and
        // index are still returned.
        code = c & 0xFF00;
        d.panel = nullptr;
        if (code == 0x3E00 || code == 0x3F00)
            return false;
        int g = f[5] >> 4;
        index = f[5] & 15;
        if (p.PanelGuards.hasIndex(g)) {
            d.child = &p.PanelGuards[g];
            if (d.child->Shleifs.hasIndex(index))
                d.device = &d.child->Shleifs[index];
        }
    } else if (c >= 0x8000) {
        // Here the child number sits in the high byte: 0x9312 gives code 0x9000 and child 3, and
        // the low byte is dropped.
        int g = (c >> 8) & 15;
        index = 0;
        code = c & 0xF000;
        d.panel = nullptr;
        if (p.PanelGuards.hasIndex(g)) {
            d.child = &p.PanelGuards[g];
            if (d.child->Pyronixes.hasIndex(0))
                d.device = &d.child->Pyronixes[0];
        }
    }
    return true;
}

// n must be 0 to 15, as it indexes the tables directly; decodeNewer masks it. The same number can
// differ by family: 3 is 0x1300 with bus20 and 3 without.
int32_t readerCode(int n, bool bus20)
{
    static const int32_t bus20Codes[16] = {0, 1, 2, 0x1300, 0x1400, 5, 6, 0x1700, 9, 7, 8, 11, 12, 13, 14, 15};
    static const int32_t otherCodes[16] = {0, 0x0F01, 2, 3, 0x1400, 5, 0x0C, 0x0B, 9, 7, 8,
                                           0x0F0B, 0x0F0C, 0x0F0D, 0x0F0E, 0x0F00};
    return bus20 ? bus20Codes[n] : otherCodes[n];
}

int32_t inputCode(uint8_t s)
{
    switch (s) {
    case 0: return 0x0A01;
    case 1: return 0x0A7F;
    case 2: return 0x0A7A;
    case 3: return 0x0A7B;
    case 4: return 0x0A7C;
    case 5: return 0x0A7D;
    case 0x45: return 0x0A7E;
    default: return 0x0A00;
    }
}

// Step for panel types 10, 20-25 and 30.
void decodeNewer(const uint8_t *f, Decoded &d, int32_t &code, int32_t &index, int32_t &key)
{
    TParentPanel &p = *d.panel;
    bool bus20 = IsConnType4Panel(p.PanelType);
    uint8_t f4 = f[4], s = f[6];
    // These raw values stand for any f4 that no branch below matches, with no device set.
    code = f4;
    index = f[5];
    if (f4 < 0x40) {
        // With bus20 the key is the four bytes from f[5] as they are; other panels send 24 bits,
        // which are brought into Wiegand-26 form.
        key = bus20 ? static_cast<int32_t>(le32(f + 5))
                    : static_cast<int32_t>(wiegand26(f[5] | f[6] << 8 | f[7] << 16));
        // Bits 4 and 5 name the reader and the low four bits the event: 0x23 is reader 2, event 3.
        index = (f4 >> 4) & 3;
        d.device = &p.Readers[index];
        code = readerCode(f4 & 15, bus20);
    } else if (f4 >= 0x70 && f4 <= 0x73) {
        index = f[5] & 15;
        d.device = &p.Outs[index];
        int state = s & 15;
        // State 0 gives 0x0B7F in both families. States 1 to 3 give 0x0B01 only without bus20; the
        // rest give 0x0B00.
        code = state == 0 ? 0x0B7F : (!bus20 && state <= 3 ? 0x0B01 : 0x0B00);
    } else if (f4 >= 0x80 && f4 <= 0x85) {
        static const int32_t codes[6] = {0x0A80, 0x0A84, 0x0A81, 0x0A85, 0x0A82, 0x0A86};
        code = codes[f4 - 0x80];
    } else if (f4 == 0x86) {
        // Values 16 to 22 map to 0x0A87 to 0x0A8D; values outside the three ranges keep the raw
        // code 0x86.
        if (f[5] <= 2)
            code = 0x0300;
        else if (f[5] == 3)
            code = 0x0393;
        else if (f[5] >= 16 && f[5] <= 22)
            code = 0x0A87 + (f[5] - 16);
    } else if (f4 == 0x8A) {
        index = f[5] & 15;
        d.device = &p.Ins[index];
        if (bus20) {
            code = 0x0A00;
        } else {
            code = inputCode(s);
            // An ID of 0 means that the host has no input configured here, so the event goes to
            // the button of the same index. Code 3, the older panels' button code, is used only if
            // that button has an ID.
            if (p.Ins[index].ID == 0) {
                d.device = &p.Buttons[index];
                if (p.Buttons[index].ID != 0)
                    code = 3;
            }
        }
    }
}

// Reads panel for its type, then overwrites it with the outcome. device and child are cleared
// before any check, so they are null after an early return, while the other outputs keep the
// caller's values.
int32_t decode(const uint8_t *f, TParentPanel *&panel, TDevice *&device, TChildPanel *&child, TDateTime &dt,
               int32_t &code, int32_t &index, int32_t &key)
{
    device = nullptr;
    child = nullptr;
    if (!f || !panel)
        return 0;
    Decoded d{panel};
    int pt = panel->PanelType;
    bool decoded = true;
    if (pt < 6) {
        // The stamp has 25 bits, the top one being bit 0 of f[3]. A stamp of 0 marks an empty
        // record.
        uint32_t t = f[0] | f[1] << 8 | f[2] << 16 | static_cast<uint32_t>(f[3] & 1) << 24;
        if (t == 0)
            return 0;
        dt = olderMoment(*panel, t);
        decoded = decodeOlder(f, d, code, index, key);
    } else if (ReportsKeyNumbers(pt)) {
        uint32_t s = le32(f);
        if (s == 0)
            return 0;
        dt = fromSeconds2000(s);
        decodeNewer(f, d, code, index, key);
    }
    // Written back even for an ignored record, so panel can be null although the result is 0.
    panel = d.panel;
    device = d.device;
    child = d.child;
    return decoded ? -1 : 0;
}

} // namespace
} // namespace gardix

// Panel is both input and output and may come back null, so the caller should keep its own copy of
// the pointer. A null Frame is turned away in decode.
extern "C" int32_t DecodeEvent(const uint8_t *Frame, PParentPanel *Panel, PDevice *Device, PChildPanel *Child,
                               TDateTime *DT, int32_t *Code, int32_t *Index, int32_t *Key)
{
    if (!Panel || !Device || !Child || !DT || !Code || !Index || !Key)
        return 0;
    return gardix::guarded([&] { return gardix::decode(Frame, *Panel, *Device, *Child, *DT, *Code, *Index, *Key); });
}
