/*
 * Checks two rules of the configuration window against tables of cases: whether an operator may
 * perform an action on a table, and whether the check boxes of a tree are locked. A case gives the
 * rights the operator holds and the rights nobody holds, and the loop wraps both sets in the
 * callback that the tested function asks. Window state, such as the zone shown or the number of
 * rows, is passed in as plain values, so the tests open neither a database nor a window.
 */
#include "ConfigRights.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(ConfigRights, AnswersByRightTypeTableAndAction)
{
    using A = TTableAction;
    struct Case {
        QSet<QString> held;      // the operator's right type
        QSet<QString> unheldAnywhere; // rights no right type holds (no-holder rule)
        const char *table;
        A action;
        // Filled by position, so the field order of TRightsContext matters. In {false, 3, 0, 7, 8}
        // the zone is 3, and 7 intervals are in use of the 8 that fit, so one more may be added;
        // with 8 of 8 the answer turns to false.
        TRightsContext context;
        bool answer;
        const char *why;
    };
    const TRightsContext defaultZone{false, 2}, ownZone{false, 3};
    const Case cases[] = {
        {{"RIGHT_HARD_EDIT"}, {}, "TableControllers", A::Edit, {}, true, "hardware edit"},
        {{"RIGHT_HARD_NEW"}, {}, "TableControllers", A::New, {}, false, "hardware is added by its own actions"},
        {{"RIGHT_HARD_NEW"}, {}, "TablePanelConnectDevicesGuard", A::New, {}, true, "device links are added here"},
        {{"RIGHT_HARD_DEL"}, {}, "TableSystems", A::Delete, {}, false, "the site row is never deleted"},
        {{"RIGHT_PLANS_DEL"}, {}, "TablePlans", A::Delete, {false, 0, 1}, false, "the last plan stays"},
        {{"RIGHT_PLANS_DEL"}, {}, "TablePlans", A::Delete, {false, 0, 2}, true, "one of two plans"},
        {{"RIGHT_TZONES_DEL"}, {}, "TableTimeZones", A::Delete, defaultZone, false, "built-in zone"},
        {{"RIGHT_TZONES_DEL"}, {}, "TableTimeZones", A::Delete, ownZone, true, "own zone"},
        {{}, {}, "TableTimeZones", A::CopyDetails, {}, true, "details are copied with the zone"},
        {{"RIGHT_TZONES_EDIT"}, {}, "TableTZIntervals", A::New, {false, 3, 0, 7, 8}, true, "room for one more"},
        {{"RIGHT_TZONES_EDIT"}, {}, "TableTZIntervals", A::New, {false, 3, 0, 8, 8}, false, "controllers hold no more"},
        {{"RIGHT_TZONES_EDIT"}, {}, "TableTZIntervals", A::Edit, defaultZone, false, "built-in zone's intervals"},
        {{}, {}, "TableTZIntervals", A::Edit, {true, 1}, true, "while the zone is edited"},
        {{"RIGHT_ALEVELS_EDIT"}, {}, "TableALDevices", A::Master, ownZone, true, "level wizard on a detail"},
        {{"RIGHT_ALEVELS_EDIT"}, {}, "TableALDevices", A::Edit, defaultZone, false, "devices of a built-in level"},
        {{"RIGHT_KEYS_EDIT"}, {}, "TableKeys", A::Master, {}, false, "keys wizard only on its page"},
        {{"RIGHT_OGROUPS_EDIT"}, {}, "TableOGObjects", A::Move, {}, true, "members move"},
        {{}, {"RIGHT_USERS_NEW"}, "TableUsers", A::New, {}, true, "no holder yet"},
        {{}, {"RIGHT_USERS_NEW"}, "TableUsers", A::Copy, {}, false, "copy takes no no-holder rule"},
        {{}, {"RIGHT_USERS_DEL"}, "TableDBUsers", A::Delete, {}, true, "database users: no holder yet"},
        {{"RIGHT_USERS_DEL"}, {}, "TableDBUsers", A::Delete, {false, 0, 0, 0, 0, false, false, true}, false,
         "the connection's own user"},
        {{"RIGHT_EVNAMES_EDIT"}, {}, "TableEventNames", A::New, {}, false, "event names are only edited"},
        {{"RIGHT_HARD_EDIT"}, {}, "TableUnknown", A::Edit, {}, false, "unknown tables are refused"},
    };
    for (const Case &c : cases) {
        // A right counts as held when the operator has it, or when the caller passes noHolder and
        // nobody has it. With RIGHT_USERS_NEW held by nobody, New on TableUsers is allowed and
        // Copy is refused, because Copy must not ask with noHolder set.
        const TIsRight isRight = [&c](const char *right, bool noHolder) {
            const QString name = QString::fromLatin1(right);
            return c.held.contains(name) || (noHolder && c.unheldAnywhere.contains(name));
        };
        EXPECT_EQ(ConfigTableRight(QString::fromLatin1(c.table), c.action, c.context, isRight), c.answer) << c.why;
    }
}

TEST(ConfigRights, TreesLockTheirCheckBoxesUnlessTheirTableMayBeEdited)
{
    struct Case {
        const char *tree;
        // Editing the table opens its tree without any right: TreeViewRights with no rights at all
        // is locked while this is false and open once it is true.
        bool tableEditing;
        QSet<QString> held;
        QSet<QString> unheldAnywhere;
        bool locked;
        const char *why;
    };
    const Case cases[] = {
        {"TreeViewRights", false, {}, {}, true, "no right to edit right types"},
        {"TreeViewRights", true, {}, {}, false, "the right type is being edited"},
        {"TreeViewRights", false, {}, {"RIGHT_RIGHTS_EDIT"}, false, "no holder yet"},
        {"TreeViewKeyUses", false, {}, {"RIGHT_KEYS_EDIT"}, true, "key uses take no no-holder rule"},
        {"TreeViewPathUses", false, {"RIGHT_OGROUPS_EDIT"}, {}, false, "may edit routes"},
        {"TreeViewHard", false, {}, {}, false, "other trees are never locked"},
    };
    for (const Case &c : cases) {
        const TIsRight isRight = [&c](const char *right, bool noHolder) {
            const QString name = QString::fromLatin1(right);
            return c.held.contains(name) || (noHolder && c.unheldAnywhere.contains(name));
        };
        // The unheld RIGHT_RIGHTS_EDIT unlocks TreeViewRights, while the unheld RIGHT_KEYS_EDIT
        // leaves TreeViewKeyUses locked, so the two trees have to pass different noHolder values
        // to the callback.
        EXPECT_EQ(ConfigTreeLocked(QString::fromLatin1(c.tree), c.tableEditing, isRight), c.locked) << c.why;
    }
}
