#pragma once
#include <QString>

#include <functional>

// The configurator's answers to the table tools' rights questions: may the
// operator run this action on this table? Tables are named by their dataset
// role in the data module ("TableTimeZones"); an action or table not listed
// is refused.

enum class TTableAction { New, Edit, Copy, Delete, Move, CopyDetails, Master };

// What an answer may depend on besides the operator's rights.
struct TRightsContext
{
    bool masterEditing = false;  // the master table (or one of its details) is in edit or insert
    int masterId = 0;            // ID of the current master row (time zone, level)
    int rowCount = 0;            // rows of the table asked about (plans)
    int intervals = 0;           // intervals of the current time zone
    int intervalCapacity = 0;    // time-zone intervals a controller of type 0 holds
    bool keysPageShown = false;  // the keys page with its wizard tab is showing
    bool pathesPageShown = false;
    bool isDefaultDBUser = false;  // the selected database user is the connection's default one
};

// isRight(name, noHolder): whether the operator holds the right of that name.
using TIsRight = std::function<bool(const char *right, bool noHolder)>;

bool ConfigTableRight(const QString &table, TTableAction action, const TRightsContext &context,
                      const TIsRight &isRight);

// Whether the check boxes of a tree (by its name: "TreeViewRights",
// "TreeViewKeyUses", "TreeViewPathUses") are locked against a click: unless
// the table behind the tree is being edited or the operator may edit it.
// Other trees are never locked.
bool ConfigTreeLocked(const QString &tree, bool tableEditing, const TIsRight &isRight);
// The table whose editing unlocks the tree; empty for other trees.
QString ConfigTreeTable(const QString &tree);
