/*
 * Runs a table of SQL texts through ParseNamedParams, which puts a question mark in place of each
 * :NAME and lists the names in order.
 */
#include "FBSqlText.h"

#include <gtest/gtest.h>

struct ParseCase
{
    const char *sql;
    const char *text;
    // One entry per question mark: empty for a plain ?, and repeated when the name is.
    QStringList names;
};

class ParseNamedParamsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNamedParamsTest, MapsNamesToQuestionMarks)
{
    const ParseCase &c = GetParam();
    const FBParsedSql parsed = ParseNamedParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.text, QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.names, c.names);
}

// Unquoted names come back in upper case, so :id gives ID, while :"a b" keeps its case and space.
// A colon within quotes or a comment is plain text, and an unclosed quote runs to the end of the
// SQL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNamedParamsTest,
    testing::Values(
        ParseCase{"select * from T where ID = :id and N = :N", "select * from T where ID = ? and N = ?", {"ID", "N"}},
        ParseCase{"update T set A = :A where A = :\"a b\"", "update T set A = ? where A = ?", {"A", "a b"}},
        ParseCase{"insert into T values (?, :X, ?)", "insert into T values (?, ?, ?)", {"", "X", ""}},
        ParseCase{"select ':NOT' from T where X = 'it''s :no'", "select ':NOT' from T where X = 'it''s :no'", {}},
        ParseCase{"select 1 -- :comment\nfrom T /* :block */ where M$S$T$_ID = :M$S$T$_ID",
                  "select 1 -- :comment\nfrom T /* :block */ where M$S$T$_ID = ?", {"M$S$T$_ID"}},
        ParseCase{"select \"A:B\" from T where X = :L$C$T$_NAME", "select \"A:B\" from T where X = ?", {"L$C$T$_NAME"}},
        ParseCase{"select cast(X as time) from T where Y = '12:30'", "select cast(X as time) from T where Y = '12:30'", {}},
        ParseCase{"where A = :K and B = :K", "where A = ? and B = ?", {"K", "K"}},
        ParseCase{"where A = 'unterminated :X", "where A = 'unterminated :X", {}}));
