// Configuration images per panel-type group, with bytes worked out by hand
// from the panels in ImageFixtures.h.
#include "ConfigImage.h"
#include "ImageFixtures.h"
#include "PanelMemory.h"

#include <gtest/gtest.h>

namespace {

const TImageStep *areaStep(const TConfigImage &image, int area)
{
    for (const TImageStep &s : image.Steps)
        if (s.Area == area)
            return &s;
    return nullptr;
}

// Steps as "area N" or "request N", in order.
std::vector<std::string> order(const TConfigImage &image)
{
    std::vector<std::string> names;
    for (const TImageStep &s : image.Steps)
        names.push_back((s.Area ? "area " + std::to_string(s.Area) : "request " + std::to_string(s.Command)));
    return names;
}

QByteArray bytesAt(const QByteArray &bytes, int offset, int count) { return bytes.mid(offset, count); }

} // namespace

TEST(ConfigImage, OlderPanelStepsAndReaderArea)
{
    const TConfigImage image = BuildConfigImage(*AccessPanel(0));
    EXPECT_EQ(order(image), (std::vector<std::string>{"area 34", "area 36", "request 55", "area 37", "area 40",
                                                      "area 38", "area 41", "area 42", "request 48", "area 43"}));
    EXPECT_EQ(areaStep(image, 34)->Bytes, Hex("5A"));
    const QByteArray expected36 =
        Hex("35 02 23 FF FF FF FF FF 34 12 05 00 FF FF FF FF"  // mode 5 + wiegand, PAR5 2, options
            "80 00 0C FF FF FF FF FF 00 00 00 00 FF FF FF FF"  // excluded reader
            "00 00 0C FF FF FF FF FF 00 00 00 00 FF FF FF FF"
            "00 00 0C FF FF FF FF FF 00 00 00 00 FF FF FF FF")
        + Hex("5D 00 5D 88") + QByteArray(60, 0)           // anti-passback neighbours
        + Hex("05 01 00 00 00 00 00 00")                   // guard panels 0 (type 9) and 2; 1 has no ID
        + Hex("02 00 00 00");                              // output group 1
    EXPECT_EQ(areaStep(image, 36)->Bytes.toHex(' '), expected36.toHex(' '));
}

TEST(ConfigImage, OlderPanelLinksInputsAndOutputs)
{
    const TConfigImage image = BuildConfigImage(*AccessPanel(0));
    const QByteArray links = areaStep(image, 37)->Bytes;
    ASSERT_EQ(links.size(), 12 * (4 + 16));
    EXPECT_EQ(bytesAt(links, 2 * 20, 4), Hex("02 00 00 00")); // slot 2: reader 0's link, the excluded reader's 0
    EXPECT_EQ(links[20 + 4 + 5], char(1));                    // slot 1: input 5 with mode 0
    EXPECT_EQ(links.count(char(0)), links.size() - 2);

    const QByteArray inputs = areaStep(image, 40)->Bytes;
    ASSERT_EQ(inputs.size(), 128);
    // Slot 2 takes its time from input 4 (order A) and its second value
    // from input 2; reader 0 confirms it.
    EXPECT_EQ(bytesAt(inputs, 8, 4), Hex("02 01 33 01"));

    const QByteArray times = areaStep(image, 38)->Bytes;
    EXPECT_EQ(times.size(), 24);
    EXPECT_EQ(bytesAt(times, 6, 2), Hex("0B 0A"));
}

TEST(ConfigImage, OlderPanelGuardAreas)
{
    const TConfigImage image = BuildConfigImage(*AccessPanel(0));
    const QByteArray actions = areaStep(image, 41)->Bytes;
    ASSERT_EQ(actions.size(), 224 + 4 * 4);
    EXPECT_EQ(bytesAt(actions, 0, 2), Hex("08 00"));  // arming link of reader 0; excluded reader 1 gives 0
    EXPECT_EQ(bytesAt(actions, 192, 8), Hex("01 00 00 00 00 00 00 00")); // loop 0 in reader 0's zone
    EXPECT_EQ(bytesAt(actions, 224, 16), Hex("00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));

    const QByteArray loops = areaStep(image, 42)->Bytes;
    ASSERT_EQ(loops.size(), 4 * 16 * 4);
    EXPECT_EQ(bytesAt(loops, 0, 8), Hex("67 03 04 05 03 00 00 00")); // loop 1's PAR35 of 2: bits 0 and 1 only
    EXPECT_EQ(loops.mid(8).count(char(0)), loops.size() - 8);        // guard panel 1 keeps its place with 0

    const QByteArray times = areaStep(image, 43)->Bytes;
    ASSERT_EQ(times.size(), 128 + 4 * 16 * 2 + 1);
    EXPECT_EQ(bytesAt(times, 0, 4), Hex("23 01 00 00")); // the excluded reader's time is 0
    EXPECT_EQ(bytesAt(times, 128, 4), Hex("1E 00 00 00")); // a keypad watches loop 0's zone
}

TEST(ConfigImage, OutputGroupAndDetectorRequests)
{
    const TConfigImage image = BuildConfigImage(*AccessPanel(0));
    QList<TImageStep> requests;
    for (const TImageStep &s : image.Steps)
        if (!s.Area)
            requests.append(s);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Command, 55);
    EXPECT_EQ(requests[0].Data, Hex("01 0100 0200 0300 0400 0500 0600 0700"));
    EXPECT_EQ(requests[0].CheckCommand, 0); // written once, not read back
    EXPECT_EQ(requests[1].Command, 48);
    EXPECT_EQ(requests[1].Data, Hex("00 02 03 01"));
}

// Type 4 orders its inputs by tables of its own and has one input slot fewer.
TEST(ConfigImage, TypeFourInputOrder)
{
    auto panel = std::make_unique<TParentPanel>();
    panel->PanelType = 4;
    panel->Readers[0].ID = 1;
    panel->Ins[3].Params[21] = 0x0201;
    panel->Ins[3].Params[20] = 0x44;
    panel->Ins[1].Params[21] = 5;
    panel->Ins[2].Params[20] = 0x66;
    SetLink(panel->ConnectDevicesReader, 0, 2, 3, 9, 8);
    SetLink(panel->ConnectDevicesIn, 3, 3, 0, 400, 1);
    const TConfigImage image = BuildConfigImage(*panel);
    EXPECT_EQ(bytesAt(areaStep(image, 40)->Bytes, 4, 8), Hex("01 02 44 01 05 00 66 00"));
    const QByteArray links = areaStep(image, 37)->Bytes;
    ASSERT_EQ(links.size(), 4 * (2 + 7));
    EXPECT_EQ(links[3], char(2)); // slot 0, input slot 1 = input 3 by order C
}

// Types 20-25: header by request, second bytes first, records padded.
TEST(ConfigImage, NewerPanelLayout)
{
    const TConfigImage image = BuildConfigImage(*AccessPanel(20));
    ASSERT_EQ(image.Steps[0].Area, 0);
    const QByteArray address = QByteArray::fromHex("100D00") + char(1);
    EXPECT_EQ(image.Steps[0].Command, 131);
    EXPECT_EQ(image.Steps[0].Data, address + char(0x5A));
    EXPECT_EQ(image.Steps[0].CheckCommand, 111);
    EXPECT_EQ(image.Steps[0].CheckData, address);
    EXPECT_EQ(bytesAt(areaStep(image, 36)->Bytes, 0, 12), Hex("15 FF 00 FF FF FF FF FF 00 00 00 00"));
    EXPECT_EQ(areaStep(image, 37)->Bytes.size(), 16 * 32);
    const QByteArray inputs = areaStep(image, 40)->Bytes;
    EXPECT_EQ(bytesAt(inputs, 16, 8), Hex("00 00 33 01 00 00 00 00"));
    EXPECT_EQ(bytesAt(inputs, 32, 4), Hex("01 02 00 00"));
    EXPECT_EQ(bytesAt(areaStep(image, 38)->Bytes, 6, 2), Hex("0A 0B"));
}

// Type 30 gets no area at all: its header and reader words go by request
// and are read back by request.
TEST(ConfigImage, TypeThirtyWords)
{
    auto p = std::make_unique<TParentPanel>();
    p->PanelType = 30;
    p->Params[2] = 7;
    p->Params[7] = 1;
    p->Params[10] = 1;
    p->Readers[0].ID = 1;
    int32_t *r = p->Readers[0].Params;
    r[1] = 1, r[4] = 2, r[13] = 1, r[19] = 0x44;
    p->Buttons[3].Params[1] = 1;
    int32_t *i1 = p->Ins[5].Params;
    i1[1] = 1, i1[20] = 1, i1[12] = 1, i1[29] = 0x55;
    p->Ins[6].Params[8] = 1;
    p->Outs[2].Params[30] = 4;
    p->Outs[0].Params[30] = 0x21;
    SetLink(p->ConnectDevicesReader, 0, 1, 0, 5, 8);
    SetLink(p->ConnectDevicesReader, 0, 3, 1, 6, 2);

    const TConfigImage image = BuildConfigImage(*p);
    ASSERT_EQ(order(image), (std::vector<std::string>{"request 131", "request 131", "request 131"}));
    EXPECT_EQ(image.Steps[0].Data, Hex("00 20 00 01 07"));
    EXPECT_EQ(image.Steps[0].CheckData, Hex("00 20 00 01"));
    EXPECT_EQ(image.Steps[1].Data.toHex(' '), Hex("00 B0 00 08 68 56 01 3A 21 44 55 00").toHex(' '));
    EXPECT_EQ(image.Steps[1].CheckData, Hex("00 B0 00 08"));
    EXPECT_EQ(image.Steps[2].Data.toHex(' '), Hex("00 B8 00 08 0F 11 00 F0 00 00 00 00").toHex(' '));
}

// Excluding a reader removes it from every place of the image but its
// reader record's exclusion mark.
TEST(ConfigImage, ExcludingAReaderChangesOnlyItsPlaces)
{
    auto panel = AccessPanel(0);
    panel->Readers[1].Params[2] = 0;
    const TConfigImage included = BuildConfigImage(*panel);
    const TConfigImage excluded = BuildConfigImage(*AccessPanel(0));
    EXPECT_EQ(areaStep(included, 37)->Bytes[2 * 20 + 1], char(2));
    EXPECT_EQ(areaStep(excluded, 37)->Bytes[2 * 20 + 1], char(0));
    EXPECT_EQ(areaStep(included, 41)->Bytes[1], char(8));
    EXPECT_EQ(areaStep(included, 41)->Bytes[192 + 4], char(1));
    EXPECT_EQ(areaStep(excluded, 41)->Bytes[192 + 4], char(0));
    EXPECT_EQ(bytesAt(areaStep(included, 43)->Bytes, 2, 2), Hex("09 00"));
}

// Which area steps the panel still holds after the whole write: areas 40 and
// 38 share one place, so the later (38) alone stays; the same addresses in
// the other memory (area 21, 0xCD) are not written over.
TEST(ConfigImage, AnAreaWrittenOverLaterIsNotWhatThePanelKeeps)
{
    struct Case
    {
        int panelType;
        std::vector<int> areas;
        std::vector<bool> overwritten;
    };
    const Case cases[] = {
        {0, {40, 38, 41}, {true, false, false}},
        {4, {40, 38}, {true, false}},
        {0, {21, 40}, {false, false}},
        {0, {38, 38}, {true, false}},
    };
    for (const Case &c : cases) {
        TConfigImage image{c.panelType, {}};
        for (int area : c.areas)
            image.Steps.append({area, QByteArray(1, 0), 0, {}, 0, {}});
        std::vector<bool> overwritten;
        for (int i = 0; i < image.Steps.size(); ++i)
            overwritten.push_back(OverwrittenLater(image, i));
        EXPECT_EQ(overwritten, c.overwritten) << "type " << c.panelType << ", first area " << c.areas[0];
    }
    const TConfigImage built = BuildConfigImage(*AccessPanel(0));
    for (int i = 0; i < built.Steps.size(); ++i)
        EXPECT_EQ(OverwrittenLater(built, i), built.Steps[i].Area == 40) << "area " << built.Steps[i].Area;
}
