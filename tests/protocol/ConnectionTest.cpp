// Connection and addressing exports that need no device.
#include "Gardix.h"

#include <gtest/gtest.h>

namespace {

TEST(Connection, DeviceAddressFromDottedText)
{
    TDA da{};
    // These calls return -1 for success and 0 for failure.
    ASSERT_EQ(GetDAS(&da, 261, "192.168.1.20", 5000, 7), -1);
    EXPECT_EQ(da.DA, 261);
    EXPECT_EQ(da.IPAddr.S_un_b.s_b1, 192);
    EXPECT_EQ(da.IPAddr.S_un_b.s_b4, 20);
    EXPECT_EQ(da.IPAddr.S_addr, 192u | 168u << 8 | 1u << 16 | 20u << 24);
    EXPECT_EQ(da.IPPort, 5000);
    EXPECT_EQ(da.ObjectDA, 7);
    // A part that is not a number reads as 0 and the parts after it keep their places: the 4 still
    // lands in the top byte.
    ASSERT_EQ(GetDAS(&da, 1, "10.0.x.4", 0, 0), -1);
    EXPECT_EQ(da.IPAddr.S_addr, 10u | 0u << 8 | 0u << 16 | 4u << 24);
    ASSERT_EQ(GetDAS(&da, 1, "10.1", 0, 0), -1); // missing parts read as 0
    EXPECT_EQ(da.IPAddr.S_addr, 10u | 1u << 8);
    EXPECT_EQ(GetDAS(nullptr, 1, "1.2.3.4", 0, 0), 0);
}

TEST(Connection, DeviceAddressFromParts)
{
    TDA da{};
    // Set beforehand to show that GetDA clears the port.
    da.IPPort = 9;
    ASSERT_EQ(GetDA(&da, 5, 3), -1);
    EXPECT_EQ(da.DA, 5);
    EXPECT_EQ(da.IPAddr.S_addr, 0u);
    EXPECT_EQ(da.IPPort, 0);
    EXPECT_EQ(da.ObjectDA, 3);
}

TEST(Connection, ClosingWithNothingOpenSucceeds)
{
    EXPECT_EQ(CloseConnection(), -1);
    // Closing twice must succeed as well.
    EXPECT_EQ(CloseConnection(), -1);
}

TEST(Connection, ControllerPanelTypeComesFromTheConnectionType)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {2, 0}, {3, 0}, {4, 20}, {5, 30}, {6, 10}, {7, 11}};
    TDA def{};
    for (auto [connection, expected] : cases) {
        // The type follows the latest InitConnection; the controller's own TDA stays zeroed
        // throughout.
        InitConnection(&def, connection, nullptr, 0);
        TDA controller{};
        uint8_t type = 99;
        EXPECT_EQ(GetPanelType(&controller, &type), -1);
        EXPECT_EQ(type, expected) << int(connection);
    }
    // Connection type 1 still reports success but leaves the output alone, so the 99 must survive.
    InitConnection(&def, 1, nullptr, 0);
    TDA controller{};
    uint8_t type = 99;
    EXPECT_EQ(GetPanelType(&controller, &type), -1);
    EXPECT_EQ(type, 99); // untouched
    // The settings outlast the test, so type 0 without a callback is put back.
    InitConnection(&def, 0, nullptr, 0);
}

TEST(Connection, NullArgumentsFailInsteadOfCrashing)
{
    EXPECT_EQ(TestCom(nullptr), 0);
    EXPECT_EQ(GetSN(nullptr, nullptr), 0);
    EXPECT_EQ(GetEvent(nullptr, nullptr, 0), 0);
    EXPECT_EQ(ReadData(nullptr, nullptr, 0, 0x10, 0, 0, 10, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(DecodeEvent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Connection, ExchangeWithoutAnOpenLineReportsAnUnusableLine)
{
    TDA def{};
    std::vector<intptr_t> codes;
    auto callback = +[](void *, uintptr_t, intptr_t code, intptr_t info) -> int32_t {
        // The last argument brings back the pointer given to InitConnection.
        reinterpret_cast<std::vector<intptr_t> *>(info)->push_back(code);
        return -1;
    };
    InitConnection(&def, 0, callback, reinterpret_cast<intptr_t>(&codes));
    TDA da{};
    GetDA(&da, 5, 0);
    EXPECT_EQ(ReadData(&da, nullptr, 0, 0x10, 57, 57, 100, 0, 0, 3, 0), nullptr);
    // The order of the codes matters, not just their presence.
    EXPECT_EQ(codes, (std::vector<intptr_t>{2, 4, -2, 3}));
    // The callback must be dropped before codes goes out of scope, or a later call could write
    // through a dangling pointer.
    InitConnection(&def, 0, nullptr, 0);
}

} // namespace
