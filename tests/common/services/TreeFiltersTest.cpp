/*
 * Runs the tree filters against a real table: a test builds a small check tree, turns it into an
 * SQL condition and compares the IDs which that condition selects, so the wording of the SQL stays
 * free. The constructor creates and fills the table, build() replaces the tree, and ids() puts the
 * condition into a query ordered by ID. The expected rows therefore depend on the six rows
 * inserted by the fixture.
 */
#include "TreeFilters.h"

#include "TemplateDatabase.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// Object id of the child node that stands for rows with a kind but a null POBJ, such as row 5.
constexpr int noObject = std::numeric_limits<int>::min();

// Journal-like rows: the kind of object (OTYPE) and the object (POBJ).
class TreeFilters : public ::testing::Test
{
protected:
    TreeFilters()
    {
        test.run({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, OTYPE INTEGER, POBJ INTEGER)"});
        // Rows 1 and 2 have no object, one with a null kind and one with kind 0; the "none" root
        // must select both.
        test.run({"INSERT INTO T VALUES (1, NULL, NULL)", "INSERT INTO T VALUES (2, 0, NULL)",
                  "INSERT INTO T VALUES (3, 3, 5)", "INSERT INTO T VALUES (4, 3, 6)",
                  "INSERT INTO T VALUES (5, 3, NULL)", "INSERT INTO T VALUES (6, 4, 9)"});
    }

    void build(int noneState, int allState, int k3State, int o5, int o6, int none3, int k4State)
    {
        // buildTree() appends roots, so without this the nodes of the previous case would stay in
        // the tree.
        tree.clear();
        // Nodes hold the object id negated: o5 carries -5 and must select POBJ 5, which is row 3.
        buildTree(tree, {{"none", 0, 0, noneState, {}},
                         {"all", 0, 0, allState,
                          {{"K3", -3, 3, k3State, {{"o5", -5, 3, o5, {}}, {"o6", -6, 3, o6, {}},
                                                   {"n3", noObject, 3, none3, {}}}},
                           {"K4", -4, 4, k4State, {{"o9", -9, 4, k4State, {}}}}}}});
    }

    // An empty filter means no restriction, so it returns all six rows.
    QStringList ids(const QString &filter)
    {
        const QString where = filter.isEmpty() ? QString() : " WHERE " + filter;
        return test.rows("SELECT ID FROM T" + where + " ORDER BY ID");
    }

    TemplateDatabase test;
    QTreeWidget tree;
};

} // namespace

TEST_F(TreeFilters, ChecksSelectTheRowsOfTheTickedObjects)
{
    struct Case {
        int none, all, k3, o5, o6, n3, k4;
        QStringList rows;
        const char *why;
    };
    const int u = csUnchecked, c = csChecked, p = csPartly;
    const Case cases[] = {
        {c, c, c, c, c, c, c, {"1", "2", "3", "4", "5", "6"}, "everything: no restriction"},
        {u, c, c, c, c, c, c, {"3", "4", "5", "6"}, "every object"},
        {c, u, u, u, u, u, u, {"1", "2"}, "rows without an object"},
        {c, p, p, c, u, c, c, {"1", "2", "3", "5", "6"}, "single objects, the no-object child and a whole kind"},
        {u, p, p, u, c, u, u, {"4"}, "one object"},
    };
    for (const Case &k : cases) {
        build(k.none, k.all, k.k3, k.o5, k.o6, k.n3, k.k4);
        EXPECT_EQ(ids(GetTreeChecksFilter(&tree, "OTYPE", "POBJ")), k.rows) << k.why;
    }
    build(u, p, c, c, c, c, u);
    EXPECT_EQ(ids(GetTreeChecksFilter(&tree, "OTYPE", "")), QStringList({"3", "4", "5"})) << "kinds only";
}

TEST_F(TreeFilters, ASelectedNodeSelectsItsRows)
{
    build(csUnchecked, csPartly, csPartly, csChecked, csUnchecked, csUnchecked, csChecked);
    EXPECT_EQ(ids(GetTreeNodeFilter(node(tree, "o5"), "OTYPE", "POBJ")), QStringList({"3"}));
    EXPECT_EQ(ids(GetTreeNodeFilter(node(tree, "K4"), "OTYPE", "POBJ")), QStringList({"6"}));
    // Without an object column a partly ticked kind selects the whole kind, row 4 included
    // although o6 is unticked.
    EXPECT_EQ(ids(GetTreeNodeFilter(node(tree, "K3"), "OTYPE", "")), QStringList({"3", "4", "5"}));
    EXPECT_TRUE(GetTreeNodeFilter(node(tree, "o6"), "OTYPE", "POBJ").isEmpty()) << "an unticked node";
    EXPECT_TRUE(GetTreeNodeFilter(node(tree, "all"), "OTYPE", "POBJ").isEmpty()) << "a root";
    EXPECT_TRUE(GetTreeNodeFilter(nullptr, "OTYPE", "POBJ").isEmpty());
}

TEST_F(TreeFilters, ColumnNamesMustBeIdentifiers)
{
    build(csChecked, csChecked, csChecked, csChecked, csChecked, csChecked, csChecked);
    EXPECT_THROW(GetTreeChecksFilter(&tree, "OTYPE=0 or 1", ""), std::invalid_argument);
    EXPECT_THROW(GetTreeNodeFilter(node(tree, "o5"), "OTYPE", "POBJ;"), std::invalid_argument);
    EXPECT_NO_THROW(GetTreeChecksFilter(&tree, "E.OTYPE", ""));
}
