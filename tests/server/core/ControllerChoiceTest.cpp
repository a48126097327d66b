// The operator's choice of controller and serial port while the line is
// live: the model follows the new controller and the line polls it; a new
// port opens the line on that port.
#include "../line/CoreFixture.h"

using namespace gardix::testing;

namespace {

class ControllerChoiceTest : public CoreFixture
{
protected:
    // One event at panel 1, reader 0, of the known key: granted (0) at the
    // first emulator, refused (5) at the second.
    static std::string event(int code, int secondsAgo)
    {
        return "1:" + OlderEvent(QDateTime::currentDateTime().addSecs(-secondsAgo), code, 0, 0);
    }
    int journaled(int event, int reader) { return count(QStringLiteral("EVENT = %1 AND POBJECT = %2").arg(event).arg(reader)); }
};

// Controller 2 is a second TCP controller with its own panel (20) and
// reader (200) holding the same key. Switching to it rebuilds the model,
// drops the commands meant for controller 1's panels and polls controller 2.
TEST_F(ControllerChoiceTest, AnotherControllerIsLoadedAndPolled)
{
    startEmulator({"--event", event(0, 20)});
    EmulatorProcess second({"--tcp", "0", "--line", "2", "--panel", "1:0", "--event", event(5, 10)});
    startCore({
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR6, PAR7, PAR9) "
                       "VALUES (2, 'Second', 2, 50, 1000, %1, 0, %2)")
            .arg(LoopbackAddress)
            .arg(second.tcpPort()),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                       "VALUES (20, 2, 'Yard', 0, 1, 0, %1)")
            .arg(second.tcpPort()),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (200, 20, 'Gate', 1, 0)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (101, 10, 'Lock', 3, 2)"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (20, 1, %1, 0)").arg(StoredKeyCode(KnownKey)),
    });
    ASSERT_TRUE(waitFor([&] { return journaled(100, 100) == 1; }));
    core->DispatchCommand(131, 0, -1, 101);
    ASSERT_EQ(core->Queue().Commands().size(), 1u);

    core->ChooseController(2);
    EXPECT_EQ(core->curController(), 2);
    ASSERT_TRUE(waitFor([&] { return core->Model().Tree.PanelAt(1) && core->Model().Tree.PanelAt(1)->ID == 20; }));
    EXPECT_TRUE(core->Queue().Commands().empty()) << "controller 1's commands stay with controller 1";
    ASSERT_TRUE(waitFor([&] { return journaled(101, 200) == 1; }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PKEY, PCARD FROM EVENTS WHERE POBJECT = 200")), QStringList({"1|1"}));
    EXPECT_EQ(journaled(100, 100), 1);
}

// A serial controller at port 7 (an emulator on a pseudo-terminal); the
// operator picks port 8, where another emulator answers.
TEST_F(ControllerChoiceTest, AnotherPortReopensTheLine)
{
    startSerialEmulator({"--panel", "1:0", "--event", event(0, 20)});
    PtyPair secondPty;
    constexpr int SecondPort = 8;
    mapComPort(SecondPort, secondPty.hostEnd());
    EmulatorProcess second({"--serial", secondPty.deviceEnd(), "--panel", "1:0", "--event", event(5, 10)});
    startCore({QStringLiteral("UPDATE CONTROLS SET CTYPE = 0")});
    ASSERT_TRUE(waitFor([&] { return journaled(100, 100) == 1; }));
    EXPECT_EQ(core->Line().ComPort(), SerialPort);

    core->ChooseComPort(SecondPort);
    ASSERT_TRUE(waitFor([&] { return journaled(101, 100) == 1; }));
    EXPECT_EQ(core->Line().ComPort(), SecondPort);
    EXPECT_FALSE(core->Line().NoLink(false));
}

} // namespace
