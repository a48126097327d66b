/*
 * Pins the memory layout of the device types, whose bytes are viewed in more than one way, and the
 * copying and growth of their dynamic arrays. The expected bytes assume a little-endian machine.
 */
#include "GXTypes.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(GXTypes, DeviceAddressCarriesSegmentAboveSevenBits)
{
    TDA da{};
    // 2 * 128 + 5 is 261: the low seven bits hold 5 and the bits above them segment 2.
    da.DA = 2 * 128 + 5;
    EXPECT_EQ(da.DA, 261);
    EXPECT_EQ(da.DA & 0x7F, 5);
    EXPECT_EQ(da.DA >> 7, 2);
}

TEST(GXTypes, DeviceAddressIsPackedTenBytes)
{
    TDA da{};
    da.DA = 0x0105;
    da.IPAddr.S_un_b = {192, 168, 1, 20};
    da.IPPort = 5000;
    da.ObjectDA = 0x0A0B;
    const auto *raw = reinterpret_cast<const uint8_t *>(&da);
    // Low bytes come first: 5000 is 0x1388, stored as 88 13. Padding before the address would
    // shift everything after it.
    const uint8_t expected[10] = {0x05, 0x01, 192, 168, 1, 20, 0x88, 0x13, 0x0B, 0x0A};
    EXPECT_EQ(0, std::memcmp(raw, expected, sizeof expected));
    EXPECT_EQ(da.IPAddr.S_addr, 192u | 168u << 8 | 1u << 16 | 20u << 24);
}

TEST(GXTypes, SerialNumberViewsOverlay)
{
    TSN sn{};
    sn.SN_l[0] = 0x01020304;
    EXPECT_EQ(sn.SN_b[3], 1);
    EXPECT_EQ(sn.SN_b[0], 4);
}

TEST(GXTypes, DynamicArrayCopiesDeeplyAndKeepsItemsOnGrowth)
{
    TChildPanel child{};
    child.Shleifs.resize(2);
    child.Shleifs[1].ID = 42;
    TChildPanel copy = child;
    copy.Shleifs[1].ID = 7;
    EXPECT_EQ(child.Shleifs[1].ID, 42);
    // Growth keeps the old items and zeroes the new ones.
    child.Shleifs.resize(5);
    EXPECT_EQ(child.Shleifs[1].ID, 42);
    EXPECT_EQ(child.Shleifs[4].ID, 0);
    EXPECT_FALSE(child.Shleifs.hasIndex(5));
    EXPECT_FALSE(child.Shleifs.hasIndex(-1));
}
