// The port list over real pseudo-terminals: mapped COM numbers appear, a
// port another program holds does not, unless the installed service holds it.
#include "ComPorts.h"
#include "Comm.h"
#include "ProtocolHarness.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class ComPortsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("GARDIX_COM201", pty.deviceEnd().c_str(), 1);
        setenv("GARDIX_COM202", pty.hostEnd().c_str(), 1);
        setenv("GARDIX_COM203", "/nonexistent/tty", 1);
    }
    void TearDown() override
    {
        for (const char *name : {"GARDIX_COM201", "GARDIX_COM202", "GARDIX_COM203"})
            unsetenv(name);
    }
    // Holds a port as a running line does: open and locked.
    int hold(const std::string &device)
    {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }

    gardix::testing::PtyPair pty;
};

TEST_F(ComPortsTest, MappedPseudoTerminalsAreListed)
{
    const TComPortList list = ListComPorts(0);
    EXPECT_TRUE(list.ports.contains(201));
    EXPECT_TRUE(list.ports.contains(202));
    EXPECT_FALSE(list.ports.contains(203)) << "a mapped device that does not exist";
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(std::is_sorted(list.ports.begin(), list.ports.end()));
}

TEST_F(ComPortsTest, TheCurrentPortIsListedAndSelectedWithoutATest)
{
    const TComPortList list = ListComPorts(203);
    EXPECT_TRUE(list.ports.contains(203));
    EXPECT_EQ(list.selected, 203);
}

TEST_F(ComPortsTest, ABusyPortIsListedOnlyWhenTheInstalledServiceHoldsIt)
{
    const int fd = hold(pty.hostEnd());
    EXPECT_EQ(TestComPort(202), TPortTest::Busy);
    int asked = 0;
    const TComPortList notService = ListComPorts(0, [&asked](int port) {
        asked += port == 202;
        return false;
    });
    EXPECT_FALSE(notService.ports.contains(202));
    EXPECT_EQ(asked, 3) << "asked three times";
    EXPECT_TRUE(notService.ports.contains(201));

    const TComPortList service = ListComPorts(0, [](int port) { return port == 202; });
    EXPECT_TRUE(service.ports.contains(202));
    EXPECT_EQ(service.selected, 202);
    ::close(fd);
    EXPECT_EQ(TestComPort(202), TPortTest::Free);
}

// Testing a port leaves it as it was: the line can still open it afterwards.
TEST_F(ComPortsTest, TestingAPortDoesNotDisturbIt)
{
    ListComPorts(0);
    ComPortNumber = 201;
    EXPECT_TRUE(ComOpen());
    EXPECT_EQ(TestComPort(201), TPortTest::Busy);
    ComClose();
}

} // namespace
