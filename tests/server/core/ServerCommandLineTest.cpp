// The Server's own switches.
#include "ServerCommandLine.h"

#include <gtest/gtest.h>

// Runs ParseServerCommandLine on lists of arguments and compares the fields of the
// TServerCommandLine it returns. The first test covers the switches that choose a controller by
// number, port or name. The second covers the on and off words, the host window and the service
// switch.
TEST(ServerCommandLine, ChoosesControllerAndPort)
{
    // Tag 0, port 0 and an empty name mean nothing was chosen. Each row states all three, so an
    // earlier choice that outlives a later one shows up.
    struct Case
    {
        QStringList arguments;
        int tag;
        int port;
        QString name;
    };
    const Case cases[] = {
        {{"-k5"}, 5, 0, {}},
        {{"/K12", "-COM3"}, 12, 3, {}},
        {{"-kx"}, 0, 0, {}},                  // not a number: no controller
        {{"-com7"}, 0, 7, {}},
        {{"-COM0"}, 0, 0, "OM0"},              // port 0: a name search from the third character
        {{"-COM"}, 0, 0, "OM"},
        {{"-CMain hall"}, 0, 0, "Main hall"},
        {{"-k5", "-CMain"}, 0, 0, "Main"},     // the later choice wins
        {{"-CMain", "-k5"}, 5, 0, {}},
    };
    for (const Case &c : cases) {
        const TServerCommandLine line = ParseServerCommandLine(c.arguments);
        EXPECT_EQ(line.controllerTag, c.tag) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.comPort, c.port) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.controllerName, c.name) << c.arguments.join(' ').toStdString();
    }
}

TEST(ServerCommandLine, WordsAndHostWindow)
{
    const TServerCommandLine line = ParseServerCommandLine(
        {"-Dbase.gdb", "socket_on", "-DIAG_OFF", "KANDREL_ON", "DEVELOPMENT_MODE_ON", "-s0000ab12"});
    EXPECT_TRUE(line.socketOn);
    EXPECT_TRUE(line.diagOff);
    EXPECT_TRUE(line.kandrelOn);
    EXPECT_TRUE(line.developmentMode);
    // Stops the test when no window was parsed, because the next check dereferences hostWindow.
    ASSERT_TRUE(line.hosted());
    // The digits after -s are read as hexadecimal: 0000ab12 gives 0xab12.
    EXPECT_EQ(*line.hostWindow, 0xab12u);
    EXPECT_FALSE(line.service);

    const TServerCommandLine plain = ParseServerCommandLine({"kandrel_on", "development_mode_on", "-SOCKET_ON"});
    EXPECT_FALSE(plain.kandrelOn) << "exact case only";
    EXPECT_FALSE(plain.developmentMode);
    EXPECT_TRUE(plain.socketOn);
    EXPECT_FALSE(plain.hosted()) << "SOCKET_ON is no host window";

    EXPECT_TRUE(ParseServerCommandLine({"/service"}).service);
    EXPECT_FALSE(ParseServerCommandLine({"SERVICE"}).service) << "only after '-' or '/'";
}
