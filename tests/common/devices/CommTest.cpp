// The serial port routines over a real pseudo-terminal pair from socat.
#include "Comm.h"
#include "ProtocolHarness.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <gtest/gtest.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives each test a new pseudo-terminal pair, with the device end mapped to port 12 and the host
// end to port 4 through environment variables. The Com routines take no handle and work on one
// open port per process, so a test must leave none open for the next.
class CommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pty_ = std::make_unique<gardix::testing::PtyPair>();
        a_ = pty_->deviceEnd();
        b_ = pty_->hostEnd();
        setenv("GARDIX_COM12", a_.c_str(), 1);
        setenv("GARDIX_COM4", b_.c_str(), 1);
    }
    void TearDown() override
    {
        // The port is closed while its device still exists; only then is the pair taken down.
        ComClose();
        pty_.reset();
    }
    int openOtherEnd()
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling one. Raw mode stops it
        // from echoing, translating or holding back bytes until a line end. The caller closes the
        // descriptor.
        int fd = ::open(b_.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        return fd;
    }

    std::unique_ptr<gardix::testing::PtyPair> pty_;
    std::string a_, b_;
};

TEST_F(CommTest, RoutinesFailWithoutAnOpenPort)
{
    uint8_t b = 0;
    EXPECT_FALSE(ComIsOpen());
    EXPECT_FALSE(ComSetup(9600));
    EXPECT_FALSE(ComPurge());
    EXPECT_EQ(-1, ComWrite(&b, 1));
    EXPECT_EQ(-1, ComRead(&b, 1));
    // Closing with nothing open counts as success, so TearDown can call it after every test.
    EXPECT_TRUE(ComClose());
}

TEST_F(CommTest, PortNumberTwelveNamesItsMappedDevice)
{
    EXPECT_EQ(ComDeviceName(12), a_);
    // With no mapping the number falls back to the system's serial ports, which count from zero: 3
    // gives ttyS2.
    unsetenv("GARDIX_COM3");
    EXPECT_EQ(ComDeviceName(3), "/dev/ttyS2");
    ComPortNumber = 12;
    ASSERT_TRUE(ComOpen());
    EXPECT_TRUE(ComSetup(9600));
}

TEST_F(CommTest, AnOpenPortStaysOpenWhateverTheNumber)
{
    ComPortNumber = 12;
    ASSERT_TRUE(ComOpen());
    ComPortNumber = 4;
    EXPECT_TRUE(ComOpen());
    ASSERT_TRUE(ComSetup(115200));
    int other = openOtherEnd(); // port 4's device is still free: port 12 stayed the open one
    ASSERT_GE(other, 0);
    const uint8_t out[] = {0x10, 0x05, 0x00, 0x39};
    EXPECT_EQ(4, ComWrite(out, 4));
    uint8_t in[4] = {};
    // The bytes pass through another process, so they need a moment to arrive before the single
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(4, ::read(other, in, 4));
    EXPECT_EQ(0, std::memcmp(in, out, 4));
    ::close(other);
}

TEST_F(CommTest, SilentReadReturnsNothingWithinItsDeadline)
{
    ComPortNumber = 12;
    ASSERT_TRUE(ComOpen() && ComSetup(9600));
    int other = openOtherEnd();
    uint8_t b = 0xAA;
    auto start = std::chrono::steady_clock::now();
    // Silence gives 0, unlike the -1 of a port that is not open.
    EXPECT_EQ(0, ComRead(&b, 1));
    // About 3 ms; the bound only guards against a read that blocks for good.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const uint8_t sent[] = {1, 2, 3};
    ASSERT_EQ(3, ::write(other, sent, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint8_t got[3] = {};
    EXPECT_EQ(3, ComRead(got, 3));
    EXPECT_EQ(got[2], 3);
    ::close(other);
}

TEST_F(CommTest, PurgeDropsWaitingBytes)
{
    ComPortNumber = 12;
    ASSERT_TRUE(ComOpen() && ComSetup(9600));
    int other = openOtherEnd();
    const uint8_t sent[] = {9, 9};
    ASSERT_EQ(2, ::write(other, sent, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait above matters: bytes still on their way would arrive after the purge and be read
    // below.
    EXPECT_TRUE(ComPurge());
    uint8_t b;
    EXPECT_EQ(0, ComRead(&b, 1));
    ::close(other);
}

TEST_F(CommTest, UnknownSpeedClosesThePort)
{
    ComPortNumber = 12;
    ASSERT_TRUE(ComOpen());
    // After a refused speed the port must be opened again before further use.
    EXPECT_FALSE(ComSetup(12345));
    EXPECT_FALSE(ComIsOpen());
}

} // namespace
