// The desk reader's key arithmetic: conversions by format, the barcode
// scanner's text, the manual page's site code and ranges, and the HID
// feature report length.
#include "ReaderKeys.h"
#include "ReaderSession.h"

#include "Wiegand26.h"

#include <gtest/gtest.h>

TEST(ReaderKeys, ConvertKeyByFormat)
{
    struct Case { quint32 code; int format; quint32 key; int formatAfter; };
    const Case cases[] = {
        {0x12345678, fmtRawWiegand, 0x2468ACF, fmtWiegand26}, // 26 bits above three status bits
        {0x12345678, fmtDecimal24, 0x345678, fmtDecimal24},
        {0x12345678, fmtDecimal, 0x12345678, fmtDecimal},
        {0x12345678, fmtBarcode, 0x12345678, fmtBarcode},
        {0x5A1234, fmtWiegand26, Wiegand26Frame(0x5A1234), fmtWiegand26},
    };
    for (const Case &c : cases) {
        int format = c.format;
        EXPECT_EQ(ConvertKey(c.code, format), c.key) << c.format;
        EXPECT_EQ(format, c.formatAfter);
    }
}

TEST(ReaderKeys, BarcodeTextToCode)
{
    struct Case { QByteArray bytes; bool counts; quint32 code; };
    const Case cases[] = {
        {"123456789\r\n", true, 123456789},
        {"     -42\r\n", true, quint32(-42)},
        {"$0001F2A3C\r\n", true, 0x1F2A3C},
        {"0x0001F2A3C\r\n", true, 0x1F2A3C},
        {"ABCDEFGHI\r\n", true, 0},                    // not a number
        {"99999999999\r\n", true, 0},                  // beyond 32 bits
        {QByteArray("12345\0\0\0\0", 9), true, 12345}, // up to the first zero byte
        {"12345678", false, 0},                        // too short to count
        {"12\r\n34567\r\n", true, 0},                  // only the first CR LF goes: "1234567\r\n" is no number
    };
    for (const Case &c : cases) {
        quint32 code = 77;
        const bool counts = BarcodeCode(c.bytes, code);
        EXPECT_EQ(counts, c.counts) << c.bytes.constData();
        if (counts && c.counts) {
            EXPECT_EQ(code, c.code) << c.bytes.constData();
        }
    }
}

TEST(ReaderKeys, SiteCodeAndRanges)
{
    EXPECT_EQ(SiteCodeOfKey(0x80B42468, fmtWiegand26), 90);
    EXPECT_EQ(SiteCodeOfKey(0x80C8004D, fmtDecimal), 200);
    EXPECT_EQ(SiteCodeOfKey(0x80C8004D, fmtDecimal24), 200);
    EXPECT_EQ(SiteCodeOfKey(0x80C8004D, 0), -1);

    EXPECT_TRUE(IsValidKeyRange(5, 5, 0));
    EXPECT_TRUE(IsValidKeyRange(0, 70000, 255));
    EXPECT_FALSE(IsValidKeyRange(10, 9, 0));
    EXPECT_FALSE(IsValidKeyRange(-1, 9, 0));
    EXPECT_FALSE(IsValidKeyRange(1, 9, 256));
    EXPECT_FALSE(IsValidKeyRange(1, 9, -1));

    EXPECT_EQ(RangeKey(3, 65536 + 7, fmtDecimal), 0x30007u); // only the low 16 bits of the number
    EXPECT_EQ(RangeKey(90, 0x2468, fmtWiegand26), Wiegand26Frame(0x5A2468));
}

TEST(ReaderKeys, HidFeatureReportLength)
{
    // Report id 1: 8 bits x 8 feature fields; report id 2: 8 x 3; input items do not count.
    const unsigned char descriptor[] = {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0xB1, 0x02, 0x81, 0x02,
                                        0x85, 0x02, 0x95, 0x03, 0xB1, 0x02};
    EXPECT_EQ(HidFeatureReportLength(descriptor, sizeof descriptor), 9);
    const unsigned char noFeature[] = {0x75, 0x08, 0x95, 0x08, 0x81, 0x02};
    EXPECT_EQ(HidFeatureReportLength(noFeature, sizeof noFeature), 0);
}
