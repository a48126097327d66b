// The grant template: every object the programs use, for exactly the user named.
#include "AccessScript.h"
#include "SqlScript.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

// Checks how a typed user name becomes a quoted SQL identifier and how that name is put into the
// grant and revoke scripts. The scripts are first compared as text, then split into statements and
// run on a template database, where the system table of privileges shows what they did.
TEST(QuotedUserName, FollowsTheEnginesRulesForNames)
{
    struct Case { const char *typed; const char *quoted; };
    // A bare name is trimmed and upper-cased, while a name already in quotes keeps its case. In
    // the last case the stray quote is doubled, so the text after it stays inside the identifier
    // instead of becoming SQL.
    for (const Case &c : {Case{"ivan", "\"IVAN\""}, Case{" Ivan ", "\"IVAN\""}, Case{"\"Ivan\"", "\"Ivan\""},
                          Case{"\"a \"\"b\"\"\"", "\"a \"\"b\"\"\""}, Case{"x\" TO PUBLIC; --", "\"X\"\" TO PUBLIC; --\""}})
        EXPECT_EQ(QuotedUserName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.quoted)) << c.typed;
}

TEST(AccessScript, FillsTheTemplateForGrantAndRevoke)
{
    const QString grant = AccessScript(AccessOperation::Grant, QStringLiteral("ivan"), AccessObjects::Main);
    EXPECT_TRUE(grant.startsWith(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON ACTIONS TO \"IVAN\";")));
    EXPECT_TRUE(grant.contains(QStringLiteral("GRANT EXECUTE ON PROCEDURE CLEAREV TO \"IVAN\";")));
    EXPECT_FALSE(grant.contains('#'));
    const QString revoke = AccessScript(AccessOperation::Revoke, QStringLiteral("ivan"), AccessObjects::Replication);
    EXPECT_TRUE(revoke.contains(QStringLiteral("REVOKE SELECT, INSERT, UPDATE, DELETE, REFERENCES ON REPLS FROM \"IVAN\";")));
}

// Run on a real database, the grants reach the named user and nobody else,
// cover every table, view and procedure, and the revoke takes them all back.
TEST(AccessScript, GrantsAndRevokesOnARealDatabase)
{
    TemplateDatabase db;
    // Unquoted, this is Kassa "2": the catalogue stores that form, so the queries below compare
    // with it.
    const QString user = QStringLiteral("\"Kassa \"\"2\"\"\"");
    for (AccessObjects objects : {AccessObjects::Main, AccessObjects::Replication})
        db.run(SplitSqlScript(AccessScript(AccessOperation::Grant, user, objects)));
    // User type 8 is a user, which leaves out privileges held by views, triggers and procedures.
    EXPECT_EQ(db.rows("SELECT DISTINCT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE = 8"
                      " AND RDB$USER NOT IN ('SYSDBA', 'PUBLIC')"),
              QStringList{"Kassa \"2\""});
    // RDB$RELATIONS lists views as well as tables. The privileges are counted by distinct name
    // because a table has one row per right.
    const int objects = db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt()
                        + db.scalar("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt();
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES"
                        " WHERE RDB$USER = 'Kassa \"2\"'").toInt(), objects);
    for (AccessObjects objects : {AccessObjects::Main, AccessObjects::Replication})
        db.run(SplitSqlScript(AccessScript(AccessOperation::Revoke, user, objects)));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'Kassa \"2\"'").toInt(), 0);
}
