/*
 * Checks two splitters that cut an SQL script into statements, one at a terminator which the
 * script may change, the other at lines holding a lone dash. The results are compared as exact
 * text.
 */
#include "SqlScript.h"

#include <gtest/gtest.h>

TEST(SplitSqlScript, TerminatorsInsideLiteralsNamesAndCommentsDoNotSplit)
{
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "INSERT INTO T VALUES ('a;b', 'it''s');\n"
        "/* block; comment */ SELECT \"odd;name\" FROM T;\n"
        "SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(SplitSqlScript(script),
              (QStringList{"-- a comment; with a semicolon\nINSERT INTO T VALUES ('a;b', 'it''s')",
                           "/* block; comment */ SELECT \"odd;name\" FROM T",
                           "SELECT 1 FROM RDB$DATABASE"}));
}

TEST(SplitSqlScript, SetTermChangesTheTerminatorForProcedureBodies)
{
    // The SET TERM lines steer the splitter and are not returned. While ^ is in force, the
    // semicolon after DELETE FROM T stays in the procedure body.
    const QString script = QStringLiteral(
        "CREATE TABLE T (A INTEGER);\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN DELETE FROM T; END^\n"
        "SET TERM ; ^\n"
        "DROP TABLE T;\n");
    EXPECT_EQ(SplitSqlScript(script),
              (QStringList{"CREATE TABLE T (A INTEGER)", "CREATE PROCEDURE P AS BEGIN DELETE FROM T; END",
                           "DROP TABLE T"}));
}

TEST(SplitBlockScript, BlocksEndAtDashLinesAndCommentOnlyBlocksAreDropped)
{
    // The dash of -1 does not end the trigger's block, and comments ahead of a real statement are
    // kept with it.
    const QString script = QStringLiteral(
        "-- header\n"
        "CREATE GENERATOR G\n"
        "-\n"
        "CREATE TRIGGER X FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = -1;\nEND\n"
        "-\n"
        "-- nothing here\n"
        "-\n");
    EXPECT_EQ(SplitBlockScript(script),
              (QStringList{"-- header\nCREATE GENERATOR G", "CREATE TRIGGER X FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = -1;\nEND"}));
}
