/*
 * Rights questions are settled by table name: ConfigTableRight tries the tables with rules of
 * their own first, then the master list, then the detail list, and refuses what is left. Whether
 * the operator holds a right is asked through the isRight callback, while the state of the form
 * comes in as TRightsContext, so no answer depends on an earlier call. The tree functions use a
 * separate list that ties a tree to its table and edit right.
 */
#include "ConfigRights.h"

#include <QHash>

namespace {

// Time zones, access and guard levels 1 and 2 are built-in defaults.
constexpr int lastDefaultId = 2;

// A master table with its own rights: RIGHT_<name>_NEW, _EDIT, _DEL.
struct Master
{
    // These point at string literals, which live as long as the program, so nobody has to own or
    // free them.
    const char *newRight, *editRight, *delRight;
    bool defaultsFixed;   // rows 1 and 2 cannot be deleted
    // Answers CopyDetails by itself; no right is asked for that action.
    bool copyDetails;
};

// Built on the first call and shared afterwards. The keys are exact, case-sensitive table names.
const QHash<QString, Master> &masters()
{
    static const QHash<QString, Master> list = {
        {"TableObjects", {"RIGHT_OBJECTS_NEW", "RIGHT_OBJECTS_EDIT", "RIGHT_OBJECTS_DEL", false, true}},
        {"TableTimeZones", {"RIGHT_TZONES_NEW", "RIGHT_TZONES_EDIT", "RIGHT_TZONES_DEL", true, true}},
        {"TableHolidays", {"RIGHT_HOLIDAYS_NEW", "RIGHT_HOLIDAYS_EDIT", "RIGHT_HOLIDAYS_DEL", false, false}},
        {"TableAccessLevels", {"RIGHT_ALEVELS_NEW", "RIGHT_ALEVELS_EDIT", "RIGHT_ALEVELS_DEL", true, true}},
        {"TableAccessZones", {"RIGHT_AZONES_NEW", "RIGHT_AZONES_EDIT", "RIGHT_AZONES_DEL", false, false}},
        {"TableAccessGroups", {"RIGHT_AGROUPS_NEW", "RIGHT_AGROUPS_EDIT", "RIGHT_AGROUPS_DEL", false, false}},
        {"TableGuardZones", {"RIGHT_GZONES_NEW", "RIGHT_GZONES_EDIT", "RIGHT_GZONES_DEL", false, false}},
        {"TableGuardGroups", {"RIGHT_GGROUPS_NEW", "RIGHT_GGROUPS_EDIT", "RIGHT_GGROUPS_DEL", false, false}},
        {"TableGuardLevels", {"RIGHT_GLEVELS_NEW", "RIGHT_GLEVELS_EDIT", "RIGHT_GLEVELS_DEL", true, true}},
        {"TableKeys", {"RIGHT_KEYS_NEW", "RIGHT_KEYS_EDIT", "RIGHT_KEYS_DEL", false, false}},
        {"TableObjectGroups", {"RIGHT_OGROUPS_NEW", "RIGHT_OGROUPS_EDIT", "RIGHT_OGROUPS_DEL", false, true}},
        {"TableActions", {"RIGHT_ACTIONS_NEW", "RIGHT_ACTIONS_EDIT", "RIGHT_ACTIONS_DEL", false, true}},
    };
    return list;
}

// A detail table: editable while its master is being edited, else with the
// master's edit right (and, for the defaults' details, not on rows 1 and 2).
struct Detail
{
    // This is the master's right, not one of the detail's own: TableALDevices asks for
    // RIGHT_ALEVELS_EDIT.
    const char *editRight;
    bool defaultsFixed;
    // Where set, Move is answered like the row actions; elsewhere it is refused.
    bool withMove;
};

const QHash<QString, Detail> &details()
{
    static const QHash<QString, Detail> list = {
        {"TableObjectImages", {"RIGHT_OBJECTS_EDIT", false, false}},
        {"TableALDevices", {"RIGHT_ALEVELS_EDIT", true, false}},
        {"TableAZInDevices", {"RIGHT_AZONES_EDIT", false, false}},
        {"TableAZOutDevices", {"RIGHT_AZONES_EDIT", false, false}},
        {"TableAZLimits", {"RIGHT_AZONES_EDIT", false, false}},
        {"TableAGZones", {"RIGHT_AGROUPS_EDIT", false, false}},
        {"TableGZDevices", {"RIGHT_GZONES_EDIT", false, false}},
        {"TableGGZones", {"RIGHT_GGROUPS_EDIT", false, false}},
        {"TableGLDevices", {"RIGHT_GLEVELS_EDIT", true, false}},
        {"TableOGObjects", {"RIGHT_OGROUPS_EDIT", false, true}},
        {"TableActionSteps", {"RIGHT_ACTIONS_EDIT", false, true}},
    };
    return list;
}

bool isHardware(const QString &table)
{
    return table == QLatin1String("TableControllers") || table == QLatin1String("TablePanels")
           || table == QLatin1String("TablePanelDevices");
}

bool isDeviceLink(const QString &table)
{
    // The prefix takes in the whole family, such as TablePanelConnectDevicesGuard.
    return table == QLatin1String("TablePanelConfirmDevices") || table.startsWith(QLatin1String("TablePanelConnectDevices"));
}

// Ids 1 and 2 are defaults, and 0, the context's initial value, counts as one too; 3 is the first
// to pass.
bool notDefault(const TRightsContext &c) { return c.masterId > lastDefaultId; }

bool masterRight(const Master &m, TTableAction action, const TRightsContext &c, const TIsRight &isRight)
{
    switch (action) {
    case TTableAction::New:
    // A copy makes a new row, so it takes the same right as New.
    case TTableAction::Copy: return isRight(m.newRight, false);
    case TTableAction::Edit: return isRight(m.editRight, false);
    // With the delete right held, access level 2 still stays while level 3 can go. Tables without
    // fixed defaults do not look at the id.
    case TTableAction::Delete: return isRight(m.delRight, false) && (!m.defaultsFixed || notDefault(c));
    case TTableAction::CopyDetails: return m.copyDetails;
    default: return false;
    }
}

bool detailRight(const QString &table, const Detail &d, TTableAction action, const TRightsContext &c,
                 const TIsRight &isRight)
{
    const bool rowAction = action == TTableAction::New || action == TTableAction::Edit || action == TTableAction::Copy
                           || action == TTableAction::Delete;
    const bool master = action == TTableAction::Master
                        && (table == QLatin1String("TableALDevices") || table == QLatin1String("TableOGObjects"));
    // The action is checked before the master's state, so one the table does not offer is refused
    // even while the master is being edited.
    if (!rowAction && !master && !(d.withMove && action == TTableAction::Move))
        return false;
    // An open edit of the master covers its details: neither the right nor the rule on default
    // rows is looked at.
    if (c.masterEditing)
        return true;
    // Outside a master edit both conditions count: the devices of access level 2 are refused even
    // to an operator with the edit right.
    if (!isRight(d.editRight, false) || (d.defaultsFixed && !notDefault(c)))
        return false;
    // The Master action on TableOGObjects needs its page in view as well; the other actions that
    // got this far pass.
    return !(master && table == QLatin1String("TableOGObjects")) || c.pathesPageShown;
}

// Intervals follow the pattern of the details, but a limit on their number applies too, so they
// have a method of their own.
bool timeZoneIntervalRight(TTableAction action, const TRightsContext &c, const TIsRight &isRight)
{
    if (c.masterEditing)
        return action != TTableAction::Move && action != TTableAction::Master && action != TTableAction::CopyDetails;
    const bool adds = action == TTableAction::New || action == TTableAction::Copy;
    const bool changes = action == TTableAction::Edit || action == TTableAction::Delete;
    if (!adds && !changes)
        return false;
    if (!isRight("RIGHT_TZONES_EDIT", false) || !notDefault(c))
        return false;
    // With a capacity of 8 and 8 intervals present, New and Copy are refused while Edit and Delete
    // pass; with 7 present one more fits.
    return changes || c.intervals < c.intervalCapacity;
}

// Tables whose four row rights are RIGHT_<prefix>_NEW, _EDIT, _DEL with the
// no-holder rule on the listed actions only.
bool holderTable(const char *prefix, TTableAction action, bool noHolderAll, const TRightsContext &c,
                 const TIsRight &isRight)
{
    // The right's name is joined for the call, as RIGHT_USERS and _DEL. The joined string is a
    // temporary that lives until isRight returns, so the callback must not keep the pointer.
    const QByteArray p(prefix);
    switch (action) {
    case TTableAction::New: return isRight((p + "_NEW").constData(), true);
    case TTableAction::Edit: return isRight((p + "_EDIT").constData(), true);
    // noHolderAll extends the no-holder rule to Copy and Delete; New and Edit ask with it in
    // either case.
    case TTableAction::Copy: return isRight((p + "_NEW").constData(), noHolderAll);
    case TTableAction::Delete: return isRight((p + "_DEL").constData(), noHolderAll) && !c.isDefaultDBUser;
    default: return false;
    }
}

} // namespace

bool ConfigTableRight(const QString &table, TTableAction action, const TRightsContext &context,
                      const TIsRight &isRight)
{
    using A = TTableAction;
    // New is refused for these tables, and TableSystems refuses Delete as well.
    if (isHardware(table) || table == QLatin1String("TableSystems")) {
        if (action == A::Edit)
            return isRight("RIGHT_HARD_EDIT", false);
        return action == A::Delete && table != QLatin1String("TableSystems") && isRight("RIGHT_HARD_DEL", false);
    }
    if (isDeviceLink(table)) {
        switch (action) {
        case A::New: return isRight("RIGHT_HARD_NEW", false);
        case A::Edit: return isRight("RIGHT_HARD_EDIT", false);
        case A::Delete: return isRight("RIGHT_HARD_DEL", false);
        default: return false;
        }
    }
    if (table == QLatin1String("TablePlans")) {
        switch (action) {
        case A::New:
        case A::Copy: return isRight("RIGHT_PLANS_NEW", false);
        case A::Edit:
        case A::Move: return isRight("RIGHT_PLANS_EDIT", false);
        // The last plan stays: with one row Delete is refused, with two it passes.
        case A::Delete: return isRight("RIGHT_PLANS_DEL", false) && context.rowCount > 1;
        default: return false;
        }
    }
    if (table == QLatin1String("TablePlanObjects"))
        return action == A::Move && (context.masterEditing || isRight("RIGHT_PLANS_EDIT", false));
    if (table == QLatin1String("TableEventNames"))
        return action == A::Edit && isRight("RIGHT_EVNAMES_EDIT", false);
    if (table == QLatin1String("TableTZIntervals"))
        return timeZoneIntervalRight(action, context, isRight);
    // The empty context leaves isDefaultDBUser false, so the guard on deleting the default user
    // acts for TableDBUsers alone, which passes the real context.
    if (table == QLatin1String("TableUsers"))
        return holderTable("RIGHT_USERS", action, false, {}, isRight);
    if (table == QLatin1String("TableRightTypes"))
        return holderTable("RIGHT_RIGHTS", action, false, {}, isRight);
    if (table == QLatin1String("TableDBUsers"))
        return holderTable("RIGHT_USERS", action, true, context, isRight);
    if (table == QLatin1String("TableRepls"))
        return holderTable("RIGHT_REPLS", action, true, {}, isRight);
    if (const auto m = masters().constFind(table); m != masters().cend()) {
        // Master is answered before masterRight, which would refuse it. Three tables offer it,
        // each with a condition beyond the edit right: a row that is no default, or the right page
        // in view.
        if (action == A::Master) {
            if (table == QLatin1String("TableAccessLevels"))
                return isRight("RIGHT_ALEVELS_EDIT", false) && notDefault(context);
            if (table == QLatin1String("TableKeys"))
                return isRight("RIGHT_KEYS_EDIT", false) && context.keysPageShown;
            if (table == QLatin1String("TableObjectGroups"))
                return isRight("RIGHT_OGROUPS_EDIT", false) && context.pathesPageShown;
            return false;
        }
        return masterRight(*m, action, context, isRight);
    }
    if (const auto d = details().constFind(table); d != details().cend())
        return detailRight(table, *d, action, context, isRight);
    return false;
}

namespace {

// Ties a tree of check boxes to the table edited through it and to the right that unlocks it.
struct TreeLock
{
    const char *table;
    const char *editRight;
    bool noHolder;
};

const QHash<QString, TreeLock> &treeLocks()
{
    static const QHash<QString, TreeLock> list = {
        {"TreeViewRights", {"TableRightTypes", "RIGHT_RIGHTS_EDIT", true}},
        {"TreeViewKeyUses", {"TableKeys", "RIGHT_KEYS_EDIT", false}},
        {"TreeViewPathUses", {"TableObjectGroups", "RIGHT_OGROUPS_EDIT", false}},
    };
    return list;
}

} // namespace

bool ConfigTreeLocked(const QString &tree, bool tableEditing, const TIsRight &isRight)
{
    const auto lock = treeLocks().constFind(tree);
    if (lock == treeLocks().cend())
        return false;
    // Either an open edit or the right unlocks the tree; during an edit the right is not asked
    // for.
    return !tableEditing && !isRight(lock->editRight, lock->noHolder);
}

QString ConfigTreeTable(const QString &tree)
{
    const auto lock = treeLocks().constFind(tree);
    return lock == treeLocks().cend() ? QString() : QString::fromLatin1(lock->table);
}
