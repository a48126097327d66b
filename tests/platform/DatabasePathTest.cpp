// Which part of a database path names the server that holds it.
#include "DatabasePath.h"

#include <gtest/gtest.h>

TEST(DatabasePath, TheHostIsWhatStandsBeforeTheColonOfARemotePath)
{
    const struct
    {
        const char *path;
        const char *host;
    } cases[] = {
        {"server:/srv/gardix.gdb", "server"},
        {"Server2/3051:/srv/gardix.gdb", "Server2/3051"},
        {"10.0.0.5:C:\\Gardix\\gardix.gdb", "10.0.0.5"},
        {"/var/lib/gardix/gardix.gdb", ""},
        {"/var/lib/gardix/site:2.gdb", ""}, // an absolute path is a file here, colon or not
        {"C:\\Gardix\\gardix.gdb", ""},     // a drive letter is no host
        {"gardix.gdb", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseHost(QString::fromUtf8(c.path)), QString::fromUtf8(c.host)) << c.path;
}
