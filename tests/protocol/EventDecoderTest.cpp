// DecodeEvent against a controller tree, and LastEvent.
#include "Codecs.h"
#include "Gardix.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>

using namespace gardix;

namespace {

// Feeds hand-written event records to DecodeEvent against a controller tree, and pairs of frames
// to LastEvent. The fixture builds a fresh tree for each test, and decode() runs one record
// through it and returns the result with all the outputs. Within a test the tree is shared by
// successive decode() calls, so IDs, child panels and GoodDT set earlier still affect later
// records. Device expectations compare addresses inside that tree, so its lists must be sized
// before the first decode.
struct Decoding
{
    int32_t result;
    PParentPanel panel;
    PDevice device;
    PChildPanel child;
    TDateTime dt = -1;
    // Start values that DecodeEvent is expected to overwrite: a field still at -7, or dt still at
    // -1, shows that the call left that output alone.
    int32_t code = -7, index = -7, key = -7;
};

class EventDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override { panel_ = std::make_unique<TParentPanel>(); }

    // Pads the record with zeros to ten bytes, so a test writes only the leading bytes that
    // matter. Only PanelType is changed in the tree. The panel pointer goes in by address, because
    // DecodeEvent may clear it.
    Decoding decode(int panelType, std::vector<uint8_t> record)
    {
        record.resize(10);
        panel_->PanelType = panelType;
        Decoding d{};
        d.panel = panel_.get();
        d.result = DecodeEvent(record.data(), &d.panel, &d.device, &d.child, &d.dt, &d.code, &d.index, &d.key);
        return d;
    }
    std::unique_ptr<TParentPanel> panel_;
};

TEST_F(EventDecoderTest, EmptyOlderRecordSetsNothing)
{
    // Four zero stamp bytes mark the record as empty even though data follows; the newer type 30
    // record below is refused the same way.
    Decoding d = decode(0, {0, 0, 0, 0, 0x55, 0x55});
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.code, -7);
    EXPECT_EQ(d.dt, -1);
    Decoding n = decode(30, {0, 0, 0, 0, 0x21});
    EXPECT_EQ(n.result, 0);
}

TEST_F(EventDecoderTest, SuspectStampWithoutAGoodClockHasNoMoment)
{
    // 31227793 = 0x1DC7F91: a type-4 panel's stamp right after a clock reset.
    panel_->GoodDT = 0;
    // The first three bytes are the stamp's low 24 bits, lowest first, and bit 0 of the fourth is
    // its bit 24: 0xDC7F91 with 0x1000000 gives 0x1DC7F91. The fourth byte's top four bits hold
    // the code, 8, and the bits between are zero, hence reader 0.
    Decoding d = decode(4, {0x91, 0x7F, 0xDC, 0x01 | 8 << 4});
    EXPECT_EQ(d.result, -1);
    EXPECT_EQ(d.dt, 0.0);
    EXPECT_EQ(d.code, 8);
    EXPECT_EQ(d.device, &panel_->Readers[0]);
    // The same stamp on a type-0 panel is an ordinary moment.
    Decoding ordinary = decode(0, {0x91, 0x7F, 0xDC, 0x01 | 8 << 4});
    EXPECT_NE(ordinary.dt, 0.0);
}

TEST_F(EventDecoderTest, OlderPanelCodes)
{
    // Button (code 3) at reader 1 of a type-0 panel: button 3.
    Decoding b = decode(0, {1, 0, 0, 3 << 4 | 1 << 1});
    EXPECT_EQ(b.code, 3);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.device, &panel_->Buttons[3]);
    EXPECT_EQ(b.key, -7);
    // Code 14 takes its key from F1, F2, F4, F5; type 4 counts readers in one bit.
    Decoding k = decode(4, {1, 0x22, 0x11, 14 << 4 | 3 << 1, 0x44, 0x33});
    // The reader field holds 3 (binary 11), but type 4 keeps only its low bit, so the index is 1.
    EXPECT_EQ(k.index, 1);
    // From the most significant byte down the key is F5, F4, F2, F1, counted from F0: 33 44 11 22.
    EXPECT_EQ(k.key, 0x33441122);
    EXPECT_EQ(k.device, &panel_->Readers[1]);
}

TEST_F(EventDecoderTest, GuardPanelEventsPointIntoTheChildPanel)
{
    // Three guard panels make 2 the last valid child, and its five loops make 4 the last valid
    // loop, so the records below can step just past either limit.
    panel_->PanelGuards.resize(3);
    panel_->PanelGuards[2].Shleifs.resize(5);
    panel_->PanelGuards[2].Pyronixes.resize(1);
    // Loop 4 of guard panel 2: extended code 0x3124.
    Decoding loop = decode(0, {1, 0, 0, 0xF0, 0x31, 0x24});
    // Code 15 in the fourth byte (0xF0) moves the real code to the next two bytes. In 0x3124 the
    // low byte splits into child 2 and loop 4, leaving 0x3100 as the code. The panel comes back
    // null because the event belongs to the child.
    EXPECT_EQ(loop.result, -1);
    EXPECT_EQ(loop.code, 0x3100);
    EXPECT_EQ(loop.panel, nullptr);
    EXPECT_EQ(loop.child, &panel_->PanelGuards[2]);
    EXPECT_EQ(loop.device, &panel_->PanelGuards[2].Shleifs[4]);
    // A loop index beyond the child's loops: the child, no device.
    Decoding beyond = decode(0, {1, 0, 0, 0xF0, 0x31, 0x29});
    EXPECT_EQ(beyond.child, &panel_->PanelGuards[2]);
    EXPECT_EQ(beyond.device, nullptr);
    // A child number beyond the tree: neither.
    Decoding none = decode(0, {1, 0, 0, 0xF0, 0x31, 0x94});
    EXPECT_EQ(none.child, nullptr);
    // Detector of guard panel 2.
    Decoding detector = decode(0, {1, 0, 0, 0xF0, 0x92, 0x00});
    // Here the child number sits in the low half of the first code byte: 0x92 is code 0x9000 at
    // guard panel 2.
    EXPECT_EQ(detector.code, 0x9000);
    EXPECT_EQ(detector.index, 0);
    EXPECT_EQ(detector.device, &panel_->PanelGuards[2].Pyronixes[0]);
    // 0x3E00 and 0x3F00 are ignored, the panel cleared as well.
    Decoding ignored = decode(0, {1, 0, 0, 0xF0, 0x3E, 0x00});
    EXPECT_EQ(ignored.result, 0);
    EXPECT_EQ(ignored.panel, nullptr);
}

TEST_F(EventDecoderTest, NewerPanelCodes)
{
    // Newer stamps are seconds, lowest byte first, so these bytes mean 16 seconds. They must not
    // all be zero, or the record would count as empty.
    const uint8_t s[4] = {0x10, 0, 0, 0};
    auto rec = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> r(s, s + 4);
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    // 0x21 is reader 2 in the high half and 1 in the low half, which gives 0x0F01. The three bytes
    // after it are the card number 1, which is expected in its wiegand26 form.
    Decoding reader = decode(30, rec({0x21, 0x01, 0x00, 0x00}));
    EXPECT_EQ(reader.index, 2);
    EXPECT_EQ(reader.code, 0x0F01);
    EXPECT_EQ(reader.key, static_cast<int32_t>(wiegand26(1)));
    EXPECT_DOUBLE_EQ(reader.dt, fromSeconds2000(16));

    Decoding out = decode(10, rec({0x71, 0x13, 0x02}));
    EXPECT_EQ(out.code, 0x0B01);
    EXPECT_EQ(out.device, &panel_->Outs[3]);
    // The same bytes give 0x0B01 on type 10 but 0x0B00 on type 22, so the panel type takes part in
    // choosing the code.
    EXPECT_EQ(decode(22, rec({0x71, 0x13, 0x02})).code, 0x0B00);
    EXPECT_EQ(decode(22, rec({0x70, 0x13, 0x00})).code, 0x0B7F);

    EXPECT_EQ(decode(30, rec({0x83})).code, 0x0A85);
    // After 0x86 the next byte selects the code: 3 gives 0x0393 and 18 gives 0x0A89, while 9 has
    // no mapping and leaves the lead byte itself as the code.
    EXPECT_EQ(decode(30, rec({0x86, 3})).code, 0x0393);
    EXPECT_EQ(decode(30, rec({0x86, 18})).code, 0x0A89);
    EXPECT_EQ(decode(30, rec({0x86, 9})).code, 0x86);
    EXPECT_EQ(decode(30, rec({0x99})).code, 0x99);
    EXPECT_EQ(decode(21, rec({0x03, 1, 2, 3, 4})).code, 0x1300);

    // An input that is not configured but whose button is: the button's code 3.
    panel_->Buttons[4].ID = 12;
    Decoding button = decode(30, rec({0x8A, 0x04, 0x45}));
    EXPECT_EQ(button.code, 3);
    EXPECT_EQ(button.device, &panel_->Buttons[4]);
    // The button keeps its ID, so this checks precedence: once the input has an ID as well, the
    // same bytes report the input.
    panel_->Ins[4].ID = 11;
    Decoding input = decode(30, rec({0x8A, 0x04, 0x45}));
    EXPECT_EQ(input.code, 0x0A7E);
    EXPECT_EQ(input.device, &panel_->Ins[4]);
}

// LastEvent returns -1 when both frames hold the same event and 0 otherwise. Data starts at byte
// 6, so length code 4 covers bytes 6 to 9 and a change at byte 10 goes unnoticed. Sixteen-byte
// frames leave room for ten data bytes, which bounds the comparison even for code 255. A short
// frame gives 0 even against an identical copy.
TEST(LastEvent, ComparesTheDataBytesTheLengthCodeCounts)
{
    struct Case
    {
        const char *what;
        uint8_t kind;
        uint8_t lengthCode;
        int differingByte; // -1: the frames are equal
        int32_t expected;
    };
    const Case cases[] = {
        {"code 0: no data bytes to compare", 0x68, 0, 6, -1},
        {"code 4, equal", 0x68, 4, -1, -1},
        {"code 4, last data byte differs", 0x68, 4, 9, 0},
        {"code 4, byte after the data differs", 0x68, 4, 10, -1},
        {"code 10, last byte of the copy differs", 0x68, 10, 15, 0},
        {"code 255: only the copy's ten bytes", 0x68, 255, -1, -1},
        {"code 2: two data bytes", 0x68, 2, 8, -1},
        {"code 2, second data byte differs", 0x68, 2, 7, 0},
        {"short frame", 0x10, 5, -1, 0},
    };
    for (const Case &c : cases) {
        uint8_t frame[16] = {c.kind, 0, c.lengthCode, 0x68, 5, 57, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        uint8_t prev[16];
        std::memcpy(prev, frame, sizeof prev);
        // Inverting every bit guarantees a difference at exactly that byte, and only in the
        // previous frame.
        if (c.differingByte >= 0)
            prev[c.differingByte] ^= 0xFF;
        EXPECT_EQ(LastEvent(frame, prev), c.expected) << c.what;
    }
}

} // namespace
