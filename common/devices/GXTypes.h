#pragma once
// Records that the Gardix protocol library and its hosts exchange by pointer.
// Both sides compile this header, so the layouts below bind them: fields in
// this order, TDA and TAddr packed, everything else naturally aligned.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// A Delphi-style dynamic array: a pointer to the items and their count. It
// owns its items, copies deeply and stays standard-layout, so that offsets of
// the records that hold it can be checked.
template <class T>
class GXDynArray
{
public:
    GXDynArray() = default;
    explicit GXDynArray(int32_t count) { resize(count); }
    GXDynArray(const GXDynArray &other) { *this = other; }
    GXDynArray(GXDynArray &&other) noexcept { swap(other); }
    ~GXDynArray() { delete[] items_; }

    GXDynArray &operator=(const GXDynArray &other)
    {
        if (this != &other) {
            resize(other.count_);
            for (int32_t i = 0; i < count_; ++i)
                items_[i] = other.items_[i];
        }
        return *this;
    }
    GXDynArray &operator=(GXDynArray &&other) noexcept
    {
        swap(other);
        return *this;
    }

    void resize(int32_t count)
    {
        T *items = count > 0 ? new T[count]() : nullptr;
        for (int32_t i = 0; i < count && i < count_; ++i)
            items[i] = std::move(items_[i]);
        delete[] items_;
        items_ = items;
        count_ = count > 0 ? count : 0;
    }
    void swap(GXDynArray &other) noexcept
    {
        std::swap(items_, other.items_);
        std::swap(count_, other.count_);
    }

    int32_t size() const { return count_; }
    bool hasIndex(int64_t i) const { return i >= 0 && i < count_; }
    T &operator[](int32_t i) { return items_[i]; }
    const T &operator[](int32_t i) const { return items_[i]; }
    T *data() { return items_; }

private:
    T *items_ = nullptr;
    int32_t count_ = 0;
};

// A Delphi short string: length byte, then up to N characters (Windows-1251).
template <int N>
struct GXShortString
{
    uint8_t Length;
    char Text[N];
};

// The wire records below are byte-exact, so their fields may lie at any
// address. They are packed by the attribute, not by #pragma pack: with the
// attribute the compiler refuses to bind a reference to a field and binds a
// const one to a copy, where the pragma lets a misaligned reference through.

// IPv4 address, four views of one 32-bit value; s_b1 is the first part of
// the dotted text and the lowest byte of S_addr.
union [[gnu::packed]] TAddr {
    struct [[gnu::packed]] SunB { uint8_t s_b1, s_b2, s_b3, s_b4; } S_un_b;
    char S_un_a[4];
    struct [[gnu::packed]] SunW { uint16_t s_w1, s_w2; } S_un_w;
    uint32_t S_addr;
};

// Device address. DA: bits 0-6 the address on the line (1-127), higher bits
// the segment; 0 is the controller itself, 255 all devices.
struct [[gnu::packed]] TDA
{
    uint16_t DA;
    TAddr IPAddr;
    uint16_t IPPort;
    uint16_t ObjectDA; // object behind the device; the local UDP port in the default address
};
using PDA = TDA *;

// Serial number: 16 bytes in three views.
union TSN {
    uint8_t SN_b[16];
    char SN_a[16];
    int32_t SN_l[4];
};

// Line speeds in bit/s; 0 means none.
struct TDIP
{
    uint32_t BaudRateRS232;
    uint32_t BaudRateRS485;
};

using TDateTime = double; // days since 1899-12-30, fraction = time of day

// The portable reader's settings (ReadParams and WriteParams kind 0).
struct [[gnu::packed]] TReaderParams
{
    TDateTime DTReg;       // when the reader was set up
    uint8_t RegKey[8];     // the registrar's key
    uint8_t GuardKey[8];   // the staff member's key
    int32_t PathID;        // route number
    uint8_t PathMode;      // route mode
    char Txt[32];          // note, Windows-1251
    uint8_t ReadInterval;  // least seconds between equal events
    uint16_t NEvents;      // stored events, at most 1000
};

// A reader, input, output, button, alarm loop or detector of a panel.
struct TDevice
{
    int32_t ID; // the PDEVICES row, 0 = not configured
    GXShortString<50> Name;
    int32_t DevType;
    int32_t Params[64]; // word n = column PARn, word 0 = the address
    GXDynArray<int32_t> GLevels;
    GXDynArray<int32_t> GZones;
    int32_t User;
    int32_t Computer;
};
using PDevice = TDevice *;

// A guard panel hanging on a parent panel.
struct TChildPanel
{
    int32_t ID;
    GXShortString<50> Name;
    int32_t PanelType;
    int32_t Active; // 32-bit Boolean
    int32_t Params[32];
    GXDynArray<TDevice> Shleifs;
    GXDynArray<TDevice> Pyronixes;
    GXDynArray<TDevice> Outs;
    GXDynArray<TDevice> Readers;
    int32_t User;
    int32_t Computer;
};
using PChildPanel = TChildPanel *;

// A panel on a controller line. Fixed device arrays are indexed by the device
// number that the events carry; the maps are kept by the host.
struct TParentPanel
{
    int32_t ID;
    GXShortString<50> Name;
    int32_t PanelType;
    int32_t Active;
    int32_t Params[32]; // word 0 = the panel's device address
    TDevice Readers[8];
    TDevice Ins[16];
    TDevice Outs[16];
    TDevice Buttons[16];
    GXDynArray<TDevice> Shleifs;
    GXDynArray<TChildPanel> PanelGuards; // index = the child number of the events
    GXDynArray<TChildPanel> PanelOuts;
    uint8_t ConnectDevicesReader[8192];
    uint8_t ConnectDevicesIn[16384];
    uint8_t ConnectDevicesGuard[8192];
    uint8_t ConnectDevicesUnGuard[8192];
    uint8_t ConnectDevicesAlarm[8192];
    uint8_t ConfirmDevices[65536];
    int32_t User;
    int32_t Computer;
    uint8_t LastEvent[16];
    TDateTime GoodDT; // last good clock reading, 0 = clock not known good
};
using PParentPanel = TParentPanel *;

static_assert(sizeof(TAddr) == 4);
static_assert(sizeof(TDA) == 10);
static_assert(offsetof(TDA, IPAddr) == 2 && offsetof(TDA, IPPort) == 6 && offsetof(TDA, ObjectDA) == 8);
static_assert(sizeof(TSN) == 16);
static_assert(sizeof(TDIP) == 8);
static_assert(sizeof(TReaderParams) == 64);
static_assert(offsetof(TReaderParams, PathID) == 24 && offsetof(TReaderParams, Txt) == 29
              && offsetof(TReaderParams, ReadInterval) == 61 && offsetof(TReaderParams, NEvents) == 62);
static_assert(sizeof(GXShortString<50>) == 51);
static_assert(sizeof(GXDynArray<int32_t>) == 2 * sizeof(void *));
static_assert(offsetof(TDevice, Name) == 4 && offsetof(TDevice, DevType) == 56 && offsetof(TDevice, Params) == 60);
static_assert(offsetof(TDevice, GLevels) % alignof(void *) == 0);
static_assert(offsetof(TDevice, User) == offsetof(TDevice, GZones) + sizeof(GXDynArray<int32_t>));
static_assert(offsetof(TChildPanel, PanelType) == 56 && offsetof(TChildPanel, Active) == 60 && offsetof(TChildPanel, Params) == 64);
static_assert(offsetof(TParentPanel, PanelType) == 56 && offsetof(TParentPanel, Params) == 64);
static_assert(offsetof(TParentPanel, Readers) == 192);
static_assert(offsetof(TParentPanel, ConfirmDevices) - offsetof(TParentPanel, ConnectDevicesReader) == 8192 + 16384 + 3 * 8192);
static_assert(offsetof(TParentPanel, GoodDT) % 8 == 0);
