// The object filters built from the operator's rights on the demo site.
#include "VistorFilters.h"

#include "DemoSite.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct DemoSite
{
    DemoSite() { FillDemoSite(db.db()); }
    TemplateDatabase db;
};

// Rights granted as (id, right type) pairs.
TRightTest granting(std::set<std::pair<int, int>> rights)
{
    return [rights](int id, int type) { return rights.contains({id, type}); };
}

} // namespace

// An object group's events right shows the events of its panels and
// devices; together with the devices' own rights, every device counts.
TEST(VistorFiltersTest, AnObjectGroupsRightAllowsItsMembers)
{
    DemoSite site;
    const QStringList devices = site.db.rows(QStringLiteral("SELECT ID FROM PDEVICES WHERE ID>0 ORDER BY ID"));
    ASSERT_GT(devices.size(), 3);
    ASSERT_EQ(devices.mid(0, 2), QStringList({"1", "2"}));

    TVistorFilters filters;
    BuildObjectFilters(site.db.db(), granting({{1, -197}}), filters);
    EXPECT_EQ(filters.OGroupFilter, "(PObject=1)");
    EXPECT_EQ(filters.DevFilter, "(PObject=1)or(PObject=2)") << "the group's two doors";
    EXPECT_EQ(filters.PanelFilter, "PObject=-1");
    EXPECT_TRUE(IsInFilter(QStringLiteral("(PObject=2)"), filters.DevFilter));
    EXPECT_FALSE(IsInFilter(QStringLiteral("(PObject=3)"), filters.DevFilter));

    std::set<std::pair<int, int>> all{{1, -197}};
    for (const QString &id : devices.mid(2))
        all.insert({id.toInt(), -201});
    BuildObjectFilters(site.db.db(), granting(all), filters);
    EXPECT_EQ(filters.DevFilter, "PObject>0") << "the group's members count as allowed";

    BuildObjectFilters(site.db.db(), granting({}), filters);
    EXPECT_EQ(filters.OGroupFilter, "");
    EXPECT_EQ(filters.DevFilter, "PObject=-1");
}
