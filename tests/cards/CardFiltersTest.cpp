// The filter texts of the owner and issued-card trees, run on a real
// database: each case ticks the trees as an operator would and checks the
// rows the text selects.
#include "CardsWindowFixture.h"

#include "CardFilters.h"
#include "CardTrees.h"
#include "DMTables.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Runs the window's filter texts as SQL and compares the ids that come back. ownerFilter and
// keyFilter read the trees as they are ticked at the moment of the call; owners and issues then
// put the resulting text behind a WHERE and return sorted ids as strings. Ticks therefore have to
// be set before a filter is built, and they stay in force for the rest of the case. Each case gets
// its own fixture, with a newly seeded site and window, so no ticks carry over to the next.
class CardFilters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.seedSite();
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    }

    // The owner ids the text selects.
    QStringList owners(const QString &text, const QString &view = QStringLiteral("VCARDS"))
    {
        // The brackets keep an OR inside the text from escaping the ID>0 condition, and an empty
        // text adds nothing, as "AND ()" would not parse. The two-argument arg() fills both places
        // in one pass, so a %1 inside the text is left alone. DISTINCT folds an owner the view
        // returns on several rows.
        return f.db.rows(QStringLiteral("SELECT DISTINCT ID FROM %1 WHERE ID>0%2 ORDER BY ID")
                             .arg(view, text.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(text)));
    }
    QStringList issues(const QString &text)
    {
        return f.db.rows(QStringLiteral("SELECT PKEY FROM VCKEYS%1 ORDER BY PKEY")
                             .arg(text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + text));
    }
    TOwnerFilter ownerFilter(TOwnerFilterChoice choice)
    {
        const TDMTables &t = f.form->Tables();
        return OwnerFilter(f.form->TreeViewCards,
                           {t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, t.TableWorkGraphics,
                            t.TableVFields},
                           choice, QString());
    }
    TCardKeyFilter keyFilter(TCardKeyFilterChoice choice)
    {
        const TDMTables &t = f.form->Tables();
        return CardKeyFilter(f.form->TreeViewCardKeys,
                             {t.TableCardTypes, t.TableAccessLevels, t.TableAccessZones, t.TableGuardLevels}, choice,
                             QString());
    }
    QTreeWidgetItem *ownerNode(DataSet *source, int id) { return f.node(f.form->TreeViewCards, source, id); }

    CardsWindowFixture f;
};

TEST_F(CardFilters, GroupsFirmsAndDepartmentsSelectTheTickedOwners)
{
    const TDMTables &t = f.form->Tables();
    TOwnerFilterChoice all;
    all.byGroup = all.byFirm = all.byDepartment = true;
    // Sections that take part are joined by AND: owner 104 has no group and drops out here, and
    // adding posts below leaves 101 alone.
    EXPECT_EQ(owners(ownerFilter(all).text), QStringList({"101", "102", "103"}))
        << "everything ticked: every owner with a group, firm and department";
    all.byPost = true;
    EXPECT_EQ(owners(ownerFilter(all).text), QStringList({"101"})) << "and with a post";

    // All groups unticked: only the owners without a group.
    TOwnerFilterChoice groups;
    groups.byGroup = true;
    f.tick(f.section(f.form->TreeViewCards, tkGroups), false);
    EXPECT_EQ(owners(ownerFilter(groups).text), QStringList({"104"}));
    f.tick(f.section(f.form->TreeViewCards, tkGroups), true);

    // Firm 5 with departments 7 and 8 ticked, nothing of firm 6.
    TOwnerFilterChoice firms;
    firms.byFirm = firms.byDepartment = true;
    f.tick(f.section(f.form->TreeViewCards, tkFirms), false);
    // Ticking the firm ticks its departments too, so the text can say PDEPARTMENT>=0 in place of
    // listing 7 and 8. Firm 6 is unticked but keeps a clause for its owners without a department;
    // 103 of firm 6 does not meet it.
    f.tick(ownerNode(t.TableFirms, 5), true);
    const TOwnerFilter firm5 = ownerFilter(firms);
    EXPECT_TRUE(firm5.text.contains(QStringLiteral("(PFIRM=5 and PDEPARTMENT>=0)"))) << firm5.text.toStdString();
    EXPECT_TRUE(firm5.text.contains(QStringLiteral("(PFIRM=6 and(PDEPARTMENT=0 or(PDEPARTMENT is Null)))")))
        << firm5.text.toStdString();
    EXPECT_EQ(owners(firm5.text), QStringList({"101", "102"}));
    f.tick(ownerNode(t.TableDeparts, 8), false);
    EXPECT_EQ(owners(ownerFilter(firms).text), QStringList({"101"})) << "department 8 unticked";

    // A section whose sub-action is off takes no part.
    firms.byFirm = firms.byDepartment = false;
    EXPECT_EQ(owners(ownerFilter(firms).text), QStringList({"101", "102", "103", "104"}));
}

TEST_F(CardFilters, ExtraFieldValuesAreJoinedByOrWithinAFieldAndByAndAcross)
{
    const TDMTables &t = f.form->Tables();
    TOwnerFilterChoice fields;
    fields.byFields = true;
    QTreeWidgetItem *section = f.section(f.form->TreeViewCards, tkFields);
    f.tick(section, false);
    QTreeWidgetItem *passport = nullptr, *colour = nullptr;
    // The iterator starts at the section but runs on to the end of the tree, so nodes of other
    // tables have to be skipped by their source, along with nodes whose PObject is not positive.
    for (QTreeWidgetItemIterator it(section); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        if (data.DataSource != t.TableVFields || data.PObject <= 0)
            continue;
        if (data.ObjectType == 10 && (*it)->text(0) == QStringLiteral("O'Brien"))
            passport = *it;
        if (data.ObjectType == 11)
            colour = *it;
    }
    ASSERT_TRUE(passport && colour);
    f.tick(passport, true);
    const TOwnerFilter apostrophe = ownerFilter(fields);
    EXPECT_EQ(owners(apostrophe.text), QStringList({"102"})) << "a value with an apostrophe stays one literal";
    EXPECT_EQ(apostrophe.text, '(' + apostrophe.fieldFilter + ')');

    f.tick(f.node(f.form->TreeViewCards, t.TableVFields, 1), true); // "AB 123" of field 10, first of id 1
    EXPECT_EQ(owners(ownerFilter(fields).text), QStringList({"101", "102"})) << "two values of one field: or";
    // Owner 101 matched through field 10 alone. With a value of field 11 ticked as well, an owner
    // needs one of the two field 10 values and the colour, which leaves 102.
    f.tick(colour, true);
    EXPECT_EQ(owners(ownerFilter(fields).text), QStringList({"102"})) << "values of two fields: and";
}

TEST_F(CardFilters, TabsSelectValidityKeysAndTheOwnersWithKeysView)
{
    struct Case
    {
        int validity, keys;
        QStringList expected;
        const char *view;
    };
    // Owner 104 is the fired one, and 101 and 102 hold keys. The last row also switches the view:
    // VCARDSKEYS must still return 103, who has no key, and not narrow the owners to key holders.
    const Case cases[] = {
        {vtValid, ktAll, {"101", "102", "103"}, "VCARDS"},
        {vtFired, ktAll, {"104"}, "VCARDS"},
        {vtAll, ktWithKeys, {"101", "102"}, "VCARDS"},
        {vtAll, ktWithoutKeys, {"103", "104"}, "VCARDS"},
        {vtValid, ktOwnersAndKeys, {"101", "102", "103"}, "VCARDSKEYS"},
    };
    for (const Case &c : cases) {
        TOwnerFilterChoice choice;
        choice.validityTab = c.validity;
        choice.keysTab = c.keys;
        const TOwnerFilter filter = ownerFilter(choice);
        EXPECT_EQ(filter.viewName, QString::fromLatin1(c.view));
        EXPECT_EQ(owners(filter.text, filter.viewName), c.expected) << filter.text.toStdString();
    }
    TOwnerFilterChoice workTime;
    workTime.validityTab = vtValid;
    // The same tab without a period gave 101 to 103 in the first row above; the start date brings
    // 104 back.
    workTime.periodStart = QDate(2026, 1, 1);
    EXPECT_EQ(owners(ownerFilter(workTime).text), QStringList({"101", "102", "103", "104"}))
        << "fired within the period: still counted on the work-time page";
}

TEST_F(CardFilters, VisibilityRestrictionsHideGroupsFirmsAndDepartments)
{
    EXPECT_EQ(GroupVisibilityFilter({}), QString());
    // The arguments name what is hidden. Hiding group 2 removes 103 but keeps 104, who has no
    // group; hiding firm 6 and department 8 of firm 5 removes 103 and 102.
    EXPECT_EQ(owners(GroupVisibilityFilter({2})), QStringList({"101", "102", "104"}));
    EXPECT_EQ(owners(FirmVisibilityFilter({6}, {{5, 8}})), QStringList({"101", "104"}));
}

TEST_F(CardFilters, IssuedCardsByTypeAntiPassbackAndTab)
{
    const TDMTables &t = f.form->Tables();
    QTreeWidget *tree = f.form->TreeViewCardKeys;
    TCardKeyFilterChoice choice;
    choice.byCardType = choice.byAntiPassback = true;
    EXPECT_EQ(issues(keyFilter(choice).text), QStringList({"201", "202", "203"})) << keyFilter(choice).text.toStdString();
    choice.byAccessLevel = true;
    EXPECT_EQ(issues(keyFilter(choice).text), QStringList({"201"})) << "every level ticked: keys with a level";
    choice.byAccessLevel = false;

    // Both anti-passback nodes ticked with card type 0 only: every key of type 0.
    f.tick(f.node(tree, t.TableCardTypes, 1), false);
    EXPECT_EQ(issues(keyFilter(choice).text), QStringList({"201", "203"}));
    f.tick(f.node(tree, t.TableAccessZones, -1), false);
    EXPECT_EQ(issues(keyFilter(choice).text), QStringList({"203"})) << "without anti-passback only";

    struct Tab
    {
        int tab;
        QStringList expected;
    };
    const Tab tabs[] = {{ckActive, {"201"}}, {ckInactive, {"202", "203"}}, {ckOverdue, {"203"}}};
    TCardKeyFilterChoice plain;
    plain.overdueText = QStringLiteral("01.06.2026 00:00:00");
    // The loop leaves plain on the tab of its last row, and the date checks after it need that to
    // be ckOverdue, so that row has to stay last.
    for (const Tab &tab : tabs) {
        plain.tab = tab.tab;
        const TCardKeyFilter filter = keyFilter(plain);
        EXPECT_EQ(issues(filter.text), tab.expected) << filter.text.toStdString();
    }
    EXPECT_EQ(keyFilter(plain).overdueApplied, QStringLiteral("01.06.2026"));

    plain.overdueText = QStringLiteral("31.02.2026' or 1=1 --");
    const TCardKeyFilter unreadable = keyFilter(plain);
    // An empty text selects all issued cards, just as no filter would, so this flag is what tells
    // a rejected date from a tab without a condition.
    EXPECT_TRUE(unreadable.overdueRejected);
    EXPECT_EQ(unreadable.text, QString()) << "no date condition, and nothing typed reaches the text";
}

} // namespace
