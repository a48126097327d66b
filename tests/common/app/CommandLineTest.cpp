/*
 * The tests fix how program arguments are read, from single lookups in a plain list to a whole
 * command line that begins with the program name. Arguments are written out in each test and no
 * state passes between tests. Only the path test depends on the disk, through a temporary folder
 * that must exist.
 */
#include "CommandLine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SwitchValue, LastSwitchWinsInEitherFormAndCase)
{
    const QStringList args{"-D/first.gdb", "/d/second.gdb", "-U7", "KANDREL_ON"};
    EXPECT_EQ(SwitchValue(args, 'D'), QStringLiteral("/second.gdb"));
    EXPECT_EQ(SwitchValue(args, 'u'), QStringLiteral("7"));
    // A missing switch gives no value at all, unlike the bare -D below, which gives an empty one.
    EXPECT_FALSE(SwitchValue(args, 'T').has_value());
    EXPECT_EQ(SwitchValue(QStringList{"-s0000abcd"}, 'S'), QStringLiteral("0000abcd"));
    EXPECT_EQ(SwitchValue(QStringList{"-D"}, 'D'), QString()) << "an empty -D is present, empty";
}

// An absolute path argument that exists is a path: "/srv/..." is not the switch /s.
TEST(SwitchValue, AnExistingAbsolutePathIsNeverASwitch)
{
    QTemporaryDir dir;
    const QString path = dir.path();
    ASSERT_TRUE(path.startsWith('/'));
    EXPECT_FALSE(IsSwitchArgument(path));
    // The character after the slash is the letter the path could be mistaken for: "/tmp/x" is
    // asked for the switch t.
    EXPECT_FALSE(SwitchValue(QStringList{path}, path[1]).has_value());
    // This also starts with a slash, but no such file is expected to exist, so it counts as a
    // switch.
    EXPECT_TRUE(IsSwitchArgument(QStringLiteral("/T2000")));
    EXPECT_FALSE(IsSwitchArgument(QStringLiteral("-")));
}

TEST(HasWord, MatchesWholeArgumentsInExactCase)
{
    EXPECT_TRUE(HasWord({"Vistor", "KANDREL_ON"}, QStringLiteral("KANDREL_ON")));
    EXPECT_FALSE(HasWord({"kandrel_on"}, QStringLiteral("KANDREL_ON")));
    EXPECT_FALSE(HasWord({"-D/x/NOT_KANDREL_ON.gdb"}, QStringLiteral("KANDREL_ON")));
}

// One reading serves every program: the switches in order, the values by
// letter, whole words and words anywhere (the Server's SOCKET_ON).
TEST(TCommandLine, OneReadingForEveryProgram)
{
    const TCommandLine line({"Server", "-K5", "-cMain", "-D/base.gdb", "UPDATE_DBPATH", "x_socket_on"});
    EXPECT_EQ(line.switches(), QStringList({"-K5", "-cMain", "-D/base.gdb"}));
    EXPECT_EQ(line.databasePath(), QStringLiteral("/base.gdb"));
    EXPECT_EQ(line.number('K'), 5);
    // The second argument is the answer when the switch is absent.
    EXPECT_EQ(line.number('T', -1), -1);
    EXPECT_TRUE(line.updatesDatabasePath());
    EXPECT_TRUE(line.contains(QStringLiteral("SOCKET_ON"), Qt::CaseInsensitive));
    EXPECT_FALSE(line.contains(QStringLiteral("SOCKET_ON"), Qt::CaseSensitive));
    EXPECT_FALSE(TCommandLine({"-D/x/UPDATE_DBPATH.gdb"}).updatesDatabasePath());
}
