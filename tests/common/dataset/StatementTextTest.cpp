/*
 * Checks the functions that rewrite select, insert and update text, comparing their results
 * character for character, and then has a real database prepare selects derived with them.
 * ParseOrderBy turns a select's sort into a key list, keyParams gives each key its parameter name,
 * BuildKeyCondition or BuildBoundedKeyCondition makes a condition from those, and AddWhere puts it
 * into the text. The expected strings also pin spaces and line ends, so a change in whitespace
 * alone fails a test. Only the last test needs a database.
 */
#include "StatementText.h"

#include "FBStatement.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace StatementText;

namespace {

QList<KeyParam> keyParams(const KeyList &keys, int dialect, const QList<bool> &nullable = {})
{
    QList<KeyParam> params;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name; "T.K" gives mid(2),
        // which is "K".
        const QString column = keys[i].name.mid(keys[i].name.lastIndexOf('.') + 1);
        // QList::value gives false past the end, so a short or omitted nullable list leaves the
        // remaining keys marked as not nullable.
        params << KeyParam{keys[i], QuoteName(NormalizeName(column, dialect), dialect), nullable.value(i)};
    }
    return params;
}

} // namespace

TEST(StatementTextTest, PartExamplesAreByteExact)
{
    // With no where to extend, the condition lands between the final \r and \n of the text.
    EXPECT_EQ(AddWhere("A = 1", "select * from T\r\n", 3), "select * from T\r where A = 1 \n");
    // The new condition goes straight after the existing keyword; the old one keeps its leading
    // space, hence the two spaces after AND.
    EXPECT_EQ(AddWhere("A = 1", "select * from T\r\nwhere B = 2\r\norder by ID\r\n", 3),
              "select * from T\r\nwhere A = 1 AND  B = 2\r\norder by ID\r\n");
    // Each key flips: NAME DESC becomes NAME, as ascending is left unwritten, and ID becomes ID
    // DESC. The line end after the old clause goes with it.
    EXPECT_EQ(ReverseOrderBy("select * from T\r\nORDER BY NAME DESC, ID\r\n",
                             ParseOrderBy("select * from T\r\nORDER BY NAME DESC, ID\r\n", 3), 3),
              "select * from T\r\norder by NAME, ID DESC");
    // The rows after a given one share its NAME and have a larger ID, or have a larger NAME.
    // Comparing each column on its own would lose a row with a larger NAME but a smaller ID.
    EXPECT_EQ(BuildKeyCondition(keyParams({{"NAME", false}, {"ID", false}}, 1), true),
              "(( NAME = :NAME AND ID > :ID) OR ( NAME > :NAME))");
    EXPECT_EQ(BuildKeyCondition({KeyParam{{"K", false}, "P", false}}, true), "( K > :P)");
    EXPECT_EQ(QuoteName("CARDS", 3), "\"CARDS\"");
    EXPECT_EQ(NormalizeName("\"CARDS\"", 3), "CARDS");
    EXPECT_EQ(NormalizeName("cards", 3), "CARDS");
    // Dialect 1 has no quoted identifiers, so the name is trimmed and put in upper case instead.
    EXPECT_EQ(QuoteName(" cards", 1), "CARDS");
    EXPECT_EQ(QuoteName("", 3), "\"\"");
    EXPECT_EQ(NormalizeName("\"a\"\"b\"", 3), "a\"b");
}

TEST(StatementTextTest, FindClauseSeesOnlyTopLevelClauses)
{
    // ORDER_NO and the subselect's own order by are decoys; lastIndexOf gives the position of the
    // outer clause, which runs to the end of the text, line end included.
    const QString text = "select ORDER_NO, (select first 1 X from U order by X) from T\r\norder by ORDER_NO\r\n";
    const Clause order = FindClause(text, "order", 3);
    EXPECT_EQ(order.start, text.lastIndexOf("order"));
    EXPECT_EQ(order.end, text.size());
    EXPECT_FALSE(FindClause("select ORDER_NO from T\r\n", "order", 3).found());
    EXPECT_FALSE(FindClause("select \"ORDER\" from T\r\n", "order", 3).found());
    // A column named ORDER is not ORDER BY.
    EXPECT_FALSE(FindClause("select ORDER from T\r\n", "order", 1).found());
    // The keyword matches in either case. A clause ends where the next one starts: "from T "
    // covers 9 to 15, and where begins at 16.
    const Clause from = FindClause("select A from T where B = 1 order by A\r\n", "FROM", 3);
    EXPECT_EQ(from.start, 9);
    EXPECT_EQ(from.end, 16);
}

TEST(StatementTextTest, LiteralsAndCommentsAreSingleTokens)
{
    // Each keyword inside the literal or a comment would be found first by a plain search. The '('
    // literal would make the real order by look nested if it were counted as a bracket.
    const QString text = "select * from T where A = ' where x order by y' -- order by z\r\n"
                         "/* where */ and B = '(' order by A\r\n";
    EXPECT_EQ(FindClause(text, "WHERE", 3).start, 16);
    EXPECT_EQ(ParseOrderBy(text, 3), (KeyList{{"A", false}}));
    // A doubled quote stands for one quote inside the literal and does not end it.
    EXPECT_EQ(NextToken("'it''s' x", 0, 3).text, "'it''s'");
    EXPECT_EQ(NextToken("  \"My Name\".X y", 0, 3).text, "\"My Name\".X");
    EXPECT_EQ(NextToken("\"A\" B", 0, 1).text, "\"A\"");
    // A Cyrillic letter is a token of its own.
    EXPECT_EQ(NextToken(QString::fromUtf8("Имя"), 0, 3).text, QString::fromUtf8("И"));
    const QString literalOrder = "select * from T where N = 'order by X' order by ID\r\n";
    EXPECT_EQ(AddWhere("ID > 1", literalOrder, 3),
              "select * from T where ID > 1 AND  N = 'order by X' order by ID\r\n");
}

TEST(StatementTextTest, OrderByPlanAndFirst)
{
    const QString text = "select * from T\r\nwhere A = 1\r\norder by C.NAME desc, ID asc\r\n";
    EXPECT_EQ(ParseOrderBy(text, 3), (KeyList{{"C.NAME", true}, {"ID", false}}));
    EXPECT_EQ(ReverseOrderBy(text, ParseOrderBy(text, 3), 3),
              "select * from T\r\nwhere A = 1\r\norder by C.NAME, ID DESC");
    EXPECT_TRUE(ParseOrderBy("select * from T\r\n", 3).isEmpty());
    EXPECT_EQ(AddFirstOne("select * from T\r\n", 3), "select FIRST 1 * from T\r\n");
    // A new plan goes in front of order by with a line end of its own.
    const QString planned = SetPlan(text, "PLAN (T ORDER T_NAME)", 3);
    EXPECT_EQ(planned, "select * from T\r\nwhere A = 1\r\nPLAN (T ORDER T_NAME)\r\norder by C.NAME desc, ID asc\r\n");
    // Replacing a plan also takes the line end that followed the old one, so order by comes right
    // after the new plan.
    EXPECT_EQ(SetPlan(planned, "PLAN (T NATURAL)", 3),
              "select * from T\r\nwhere A = 1\r\nPLAN (T NATURAL)order by C.NAME desc, ID asc\r\n");
    EXPECT_EQ(RemovePlan(planned, 3), text);
}

TEST(StatementTextTest, NullAwareKeyConditions)
{
    // K may be null and ID may not, so only K gets the longer comparisons.
    const QList<KeyParam> keys = keyParams({{"K", false}, {"ID", false}}, 3, {true, false});
    // NULL counts as lower than any value: going forward from a null K, every non-null K comes
    // later. IS NOT DISTINCT FROM matches two nulls, where = would yield unknown and lose the rows
    // that share a null K.
    EXPECT_EQ(BuildKeyCondition(keys, true),
              "(( K IS NOT DISTINCT FROM :\"K\" AND ID > :\"ID\") OR ( (K > :\"K\" OR K IS NOT NULL AND :\"K\" IS NULL)))");
    // Going backward, the null rows come last, and are reached only from a K that is not null.
    EXPECT_EQ(BuildKeyCondition(keys, false),
              "(( K IS NOT DISTINCT FROM :\"K\" AND ID < :\"ID\") OR ( (K < :\"K\" OR K IS NULL AND :\"K\" IS NOT NULL)))");
    // A first key that cannot be null bounds the range for the index.
    const QList<KeyParam> bounded = keyParams({{"D", false}, {"ID", true}}, 1, {false, false});
    // Both alternatives already imply D >= :D, so the outer bound changes no result. ID sorts
    // descending, so its later rows are the smaller ones.
    EXPECT_EQ(BuildBoundedKeyCondition(bounded, true), "(D >= :D AND (( D = :D AND ID < :ID) OR ( D > :D)))");
    EXPECT_EQ(BuildBoundedKeyCondition(bounded, false), "(D <= :D AND (( D = :D AND ID > :ID) OR ( D < :D)))");
    // A nullable first key gets the plain condition: K >= :K is unknown when either side is null
    // and would drop those rows.
    EXPECT_EQ(BuildBoundedKeyCondition(keys, true), BuildKeyCondition(keys, true));
    // Descending keys swap the operators.
    EXPECT_EQ(BuildKeyCondition(keyParams({{"ID", true}}, 1), true), "( ID < :ID)");
}

TEST(StatementTextTest, ReplaceNullComparisons)
{
    const auto oldNameIsNull = [](const QString &name) { return name == "OLD_NAME"; };
    // The callback gets the name without its colon. A comparison with = to a null is never true,
    // so the update would find no row; the operator and parameter give way to IS NULL.
    EXPECT_EQ(ReplaceNullComparisons("update T set A = 1 where ID = :OLD_ID AND NAME = :OLD_NAME\r\n",
                                     NullMode::Where, 3, oldNameIsNull),
              "update T set A = 1 where ID = :OLD_ID AND NAME  IS NULL\r\n");
    const auto isNull = [](const QString &name) { return name == "B"; };
    EXPECT_EQ(ReplaceNullComparisons("insert into T (A,B)\r\nvalues (:A,:B)\r\n", NullMode::Insert, 3, isNull),
              "insert into T (A)\r\nvalues (:A)\r\n");
    // When the first column goes, the comma after it goes too, while the space before A stays in
    // both lists.
    EXPECT_EQ(ReplaceNullComparisons("insert into T (B, A)\r\nvalues (:B, :A)\r\n", NullMode::Insert, 3, isNull),
              "insert into T ( A)\r\nvalues ( :A)\r\n");
    EXPECT_EQ(ReplaceNullComparisons("insert into T (B)\r\nvalues (:B)\r\n", NullMode::Insert, 3, isNull),
              "insert into T ()\r\nvalues ()\r\n");
    // The callback is asked for B, without the quotes the parameter has in the text.
    EXPECT_EQ(ReplaceNullComparisons("insert into T (\"A\",\"B\")\r\nvalues (:\"A\",:\"B\")\r\n", NullMode::Insert,
                                     3, isNull),
              "insert into T (\"A\")\r\nvalues (:\"A\")\r\n");
}

// Every statement the engine derives must be one the database accepts.
TEST(StatementTextTest, DerivedStatementsPrepare)
{
    TestDatabase test{TestDatabase::Empty};
    test.run({"create table T (ID integer not null primary key, K varchar(10), N integer)",
              "create index T_K on T (K)"});
    FBTransaction transaction(&test.db(), FBTransaction::readParams());
    // The selects cover a bare star, an alias beside an or, a line comment closing the where
    // clause, and a plan already present.
    const QStringList selects = {
        "select * from T\r\norder by ID\r\n",
        "select ID, K as KK from T\r\nwhere N > 0 or N is null\r\norder by K desc, ID\r\n",
        "select T.ID, T.K from T\r\nwhere T.K <> 'order by' -- where\r\norder by T.K, T.ID desc\r\n",
        "select * from T\r\nPLAN (T NATURAL)\r\norder by K, ID\r\n",
    };
    for (const QString &select : selects) {
        const KeyList keys = ParseOrderBy(select, 3);
        const QList<KeyParam> params = keyParams(keys, 3, {true, false});
        const QString reversed = ReverseOrderBy(select, keys, 3);
        // A backward condition is paired with the reversed select, though its operators come from
        // the original key directions. The bounded form is built without nullable flags, since a
        // nullable first key would only repeat the plain form.
        const QStringList derived = {
            reversed,
            AddWhere(BuildKeyCondition(params, true), select, 3),
            AddWhere(BuildKeyCondition(params, false), reversed, 3),
            AddWhere(BuildBoundedKeyCondition(keyParams(keys, 3), true), select, 3),
            AddFirstOne(RemovePlan(select, 3), 3),
            SetPlan(select, "PLAN (T NATURAL)", 3),
        };
        for (const QString &sql : derived) {
            FBStatement st(&test.db(), &transaction);
            st.setSQL(sql);
            // Preparing makes the database parse the text and resolve its names without running
            // it, so the parameters need no values.
            EXPECT_NO_THROW(st.prepare()) << qPrintable(sql);
        }
    }
}
