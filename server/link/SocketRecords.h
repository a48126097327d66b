#pragma once
// The records of the monitor link as they travel between Server and Vistor:
// packed, little-endian, texts in Windows-1251. Every field type below has
// alignment 1, so the structures carry no padding and their bytes are the
// wire bytes on any machine.
#include "Win1251.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gardix::link {

// Kinds of record: the first byte of every record.
enum TSDType : uint8_t {
    sdNone = 0,
    sdEvent = 1,     // TEventData
    sdEventIn = 2,   // TEventInData
    sdEventOut = 3,  // TEventInData layout, never sent
    sdEventInfo = 4, // TEventInData layout, never sent
};

// "No number held": a request for the newest event.
constexpr int32_t MaxInt = 0x7FFFFFFF;
// End mark of every record.
constexpr uint16_t RecordEndMark = 13;

// A value of type Value kept as its little-endian bytes (alignment 1).
// Value is an integer or a double of the same size as Bits.
template <class Value, class Bits>
class LittleEndian
{
    static_assert(sizeof(Value) == sizeof(Bits));

public:
    LittleEndian &operator=(Value value)
    {
        const auto bits = std::bit_cast<Bits>(value);
        for (size_t i = 0; i < sizeof bits; ++i)
            bytes_[i] = static_cast<uint8_t>(bits >> (8 * i));
        return *this;
    }
    operator Value() const
    {
        Bits bits = 0;
        for (size_t i = 0; i < sizeof bits; ++i)
            bits |= Bits(bytes_[i]) << (8 * i);
        return std::bit_cast<Value>(bits);
    }

private:
    uint8_t bytes_[sizeof(Bits)];
};

// 32-bit two's complement integer.
using LeInt32 = LittleEndian<int32_t, uint32_t>;
// 16-bit unsigned unit (the seal and the end mark).
using LeUInt16 = LittleEndian<uint16_t, uint16_t>;
// A date-time: IEEE double of days since 1899-12-30, the fraction being the
// time of day.
using LeDateTime = LittleEndian<double, uint64_t>;

// A short string of capacity N: a length byte and N Windows-1251 bytes.
template <int N>
class ShortString
{
public:
    static constexpr int capacity = N;

    // Longer texts are cut to N characters; the bytes past the text are zeroed.
    void setText(const QString &text)
    {
        const QByteArray bytes = toWin1251(text.left(N));
        length_ = static_cast<uint8_t>(bytes.size());
        std::memset(chars_, 0, N);
        std::memcpy(chars_, bytes.constData(), bytes.size());
    }
    // A length byte above N (a damaged record) reads as N.
    QString text() const { return fromWin1251(QByteArray(chars_, length_ < N ? length_ : N)); }

private:
    uint8_t length_;
    char chars_[N];
};

// One event on an object, as the server keeps it and sends it to monitors.
struct TEventData
{
    uint8_t SDType;             // sdEvent
    LeInt32 ID;                 // number in the server's list, set when sent
    LeInt32 Priority;
    LeInt32 D;                  // day number of the event (the journal's D)
    LeInt32 T;                  // milliseconds since midnight
    LeInt32 PCard;
    LeInt32 PUser;
    LeInt32 PComputer;
    LeInt32 Application;
    LeInt32 Event;
    LeInt32 Status;
    LeInt32 PObject;
    LeInt32 PKey;
    LeInt32 CommentType;
    ShortString<100> Comment;
    LeInt32 PAZoneIn;
    LeInt32 PAZoneOut;
    LeInt32 PVideo;
    ShortString<30> LUser;
    ShortString<30> LComputer;
    ShortString<50> LObject;
    LeInt32 LKey;               // key number with its top bit inverted
    ShortString<30> LKeyName;
    LeInt32 LKeyType;
    LeInt32 PCardType;
    LeDateTime DFrom;
    LeDateTime DTo;
    LeInt32 PALevel;
    LeInt32 PGLevel;
    LeInt32 PMaket;
    LeInt32 LTabN;
    ShortString<25> LName1;
    ShortString<15> LName2;
    ShortString<30> LName3;
    LeInt32 PGroup;
    LeInt32 PFirm;
    LeInt32 PDepartment;
    ShortString<30> LGroup;
    ShortString<50> LFirm;
    ShortString<50> LDepartment;
    ShortString<100> LPost;
    LeDateTime DCreate;
    LeDateTime DModify;
    LeDateTime DPhoto;
    LeDateTime DSound;
    LeDateTime DFields;
    LeDateTime DDivorce;
    LeInt32 WeightMin;
    LeInt32 WeightMax;
    ShortString<30> LALevel;
    ShortString<30> LGLevel;
    ShortString<30> LMaket;
    ShortString<30> LAZoneIn;
    ShortString<30> LAZoneOut;
    LeInt32 LCurALevel;         // reserved: sent as 0, ignored when received
    LeUInt16 CRC;
    LeUInt16 ED;

    // A record of zero bytes with SDType sdEvent.
    static TEventData make();
};

// A monitor's request for the event after number ID; also the server's echo.
struct TEventInData
{
    uint8_t SDType;             // sdEventIn
    LeInt32 ID;                 // last number held; MaxInt = none
    LeInt32 Event;
    LeInt32 PObject;
    LeInt32 Info;
    LeInt32 Misc;
    LeUInt16 CRC;
    LeUInt16 ED;

    // A request for the event after number id, other fields 0, not sealed.
    static TEventInData make(int32_t id);
};

static_assert(sizeof(TEventData) == 892);
static_assert(offsetof(TEventData, ID) == 1);
static_assert(offsetof(TEventData, Priority) == 5);
static_assert(offsetof(TEventData, D) == 9);
static_assert(offsetof(TEventData, T) == 13);
static_assert(offsetof(TEventData, PCard) == 17);
static_assert(offsetof(TEventData, PUser) == 21);
static_assert(offsetof(TEventData, PComputer) == 25);
static_assert(offsetof(TEventData, Application) == 29);
static_assert(offsetof(TEventData, Event) == 33);
static_assert(offsetof(TEventData, Status) == 37);
static_assert(offsetof(TEventData, PObject) == 41);
static_assert(offsetof(TEventData, PKey) == 45);
static_assert(offsetof(TEventData, CommentType) == 49);
static_assert(offsetof(TEventData, Comment) == 53);
static_assert(offsetof(TEventData, PAZoneIn) == 154);
static_assert(offsetof(TEventData, PAZoneOut) == 158);
static_assert(offsetof(TEventData, PVideo) == 162);
static_assert(offsetof(TEventData, LUser) == 166);
static_assert(offsetof(TEventData, LComputer) == 197);
static_assert(offsetof(TEventData, LObject) == 228);
static_assert(offsetof(TEventData, LKey) == 279);
static_assert(offsetof(TEventData, LKeyName) == 283);
static_assert(offsetof(TEventData, LKeyType) == 314);
static_assert(offsetof(TEventData, PCardType) == 318);
static_assert(offsetof(TEventData, DFrom) == 322);
static_assert(offsetof(TEventData, DTo) == 330);
static_assert(offsetof(TEventData, PALevel) == 338);
static_assert(offsetof(TEventData, PGLevel) == 342);
static_assert(offsetof(TEventData, PMaket) == 346);
static_assert(offsetof(TEventData, LTabN) == 350);
static_assert(offsetof(TEventData, LName1) == 354);
static_assert(offsetof(TEventData, LName2) == 380);
static_assert(offsetof(TEventData, LName3) == 396);
static_assert(offsetof(TEventData, PGroup) == 427);
static_assert(offsetof(TEventData, PFirm) == 431);
static_assert(offsetof(TEventData, PDepartment) == 435);
static_assert(offsetof(TEventData, LGroup) == 439);
static_assert(offsetof(TEventData, LFirm) == 470);
static_assert(offsetof(TEventData, LDepartment) == 521);
static_assert(offsetof(TEventData, LPost) == 572);
static_assert(offsetof(TEventData, DCreate) == 673);
static_assert(offsetof(TEventData, DModify) == 681);
static_assert(offsetof(TEventData, DPhoto) == 689);
static_assert(offsetof(TEventData, DSound) == 697);
static_assert(offsetof(TEventData, DFields) == 705);
static_assert(offsetof(TEventData, DDivorce) == 713);
static_assert(offsetof(TEventData, WeightMin) == 721);
static_assert(offsetof(TEventData, WeightMax) == 725);
static_assert(offsetof(TEventData, LALevel) == 729);
static_assert(offsetof(TEventData, LGLevel) == 760);
static_assert(offsetof(TEventData, LMaket) == 791);
static_assert(offsetof(TEventData, LAZoneIn) == 822);
static_assert(offsetof(TEventData, LAZoneOut) == 853);
static_assert(offsetof(TEventData, LCurALevel) == 884);
static_assert(offsetof(TEventData, CRC) == 888);
static_assert(offsetof(TEventData, ED) == 890);

static_assert(sizeof(TEventInData) == 25);
static_assert(offsetof(TEventInData, ID) == 1);
static_assert(offsetof(TEventInData, Event) == 5);
static_assert(offsetof(TEventInData, PObject) == 9);
static_assert(offsetof(TEventInData, Info) == 13);
static_assert(offsetof(TEventInData, Misc) == 17);
static_assert(offsetof(TEventInData, CRC) == 21);
static_assert(offsetof(TEventInData, ED) == 23);

static_assert(alignof(TEventData) == 1 && alignof(TEventInData) == 1);
static_assert(std::is_trivially_copyable_v<TEventData> && std::is_trivially_copyable_v<TEventInData>);

// The wire bytes of a record, and a record from wire bytes (false when the
// size is not the record's).
template <class Record>
QByteArray recordBytes(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

template <class Record>
bool recordFromBytes(const QByteArray &bytes, Record &record)
{
    if (bytes.size() != qsizetype(sizeof record))
        return false;
    std::memcpy(&record, bytes.constData(), sizeof record);
    return true;
}

} // namespace gardix::link
