#include "Restart.h"

#include <gtest/gtest.h>

TEST(RestartArguments, DropTheStartDelayAndAHandedOverLogin)
{
    const QStringList own{"-T5000", "-U7", "/nИван", "-D/srv/база данных.gdb", "KANDREL_ON", "x", "-s0000ABCD"};
    EXPECT_EQ(RestartArguments(own, true, 0),
              (QStringList{"-D/srv/база данных.gdb", "KANDREL_ON", "-s0000ABCD"}));
    EXPECT_EQ(RestartArguments(own, false, 120000),
              (QStringList{"-U7", "/nИван", "-D/srv/база данных.gdb", "KANDREL_ON", "-s0000ABCD", "-T120000"}));
}
