/*
 * Runs a table of SQL texts through ReadOnlySelectRefusal and checks which it accepts, an empty
 * answer meaning the text passes.
 */
#include "ReadOnlySql.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadOnlySql, OnlyPlainSelectsPass)
{
    // Several rows differ in one point only: a semicolon at the very end passes but one followed
    // by a second statement is refused, and gen_id passes in a literal or comment, even an
    // unclosed one, but not as a call.
    const struct
    {
        const char *sql;
        bool passes;
    } cases[] = {
        {"select ID, NAME1 from CARDS order by NAME1", true},
        {"  SELECT * FROM EVENTS;  ", true},
        {"with T as (select ID from CARDS) select * from T", true},
        // Words inside literals, quoted names and comments are only text.
        {"select 'gen_id(X, 1); delete' from RDB$DATABASE", true},
        {"select \"NEXT VALUE FOR\" from T -- gen_id(X, 1)", true},
        {"select gen_id(CARDSID_GENERATOR, 1000000) from RDB$DATABASE", false},
        {"select GEN_ID (G, 1) from RDB$DATABASE", false},
        {"select next value for G from RDB$DATABASE", false},
        {"select 1 from RDB$DATABASE; delete from CARDS", false},
        {"/* report */ update CARDS set NAME1 = ''", false},
        {"delete from EVENTS", false},
        {"execute block returns (x int) as begin x = gen_id(G, 1); suspend; end", false},
        {"select * from CARDS with lock", false},
        {"select * from CARDS for update", false},
        {"select * from T where X = 1 /* unclosed gen_id(G,1)", true},
        {"", false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed SQL tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(ReadOnlySelectRefusal(QString::fromUtf8(c.sql)).isEmpty(), c.passes) << c.sql;
}

} // namespace
