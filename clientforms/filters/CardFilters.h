#pragma once
#include <functional>
// The filter texts of the card file's owner and issued-card pages: ticks in
// the filter trees, the checked auto-filter sections, the tabs under the
// grids and the operator's visibility restrictions give one SQL condition,
// the extra filter of the page's dataset. Values enter the text only as
// numbers, dates the program writes itself, or value texts with every
// apostrophe doubled.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class DataSet;
class QTreeWidget;

// The operator's hidden card groups as "(not((PGroup=1)or(PGroup=2)))"; empty when none.
QString GroupVisibilityFilter(const QList<int> &hiddenGroups);
// Hidden firms and hidden departments (firm, department) in one condition.
QString FirmVisibilityFilter(const QList<int> &hiddenFirms, const QList<QPair<int, int>> &hiddenDepartments);

// The tables the owner tree's nodes stand for.
struct TOwnerTreeSources
{
    DataSet *groups = nullptr;
    DataSet *firms = nullptr;
    DataSet *departments = nullptr;
    DataSet *posts = nullptr;
    DataSet *graphs = nullptr;      // the work-time page's work graphs
    DataSet *fieldValues = nullptr; // VFIELDS
};

enum TValidityTab { vtAll = 0, vtValid = 1, vtFired = 2 };
enum TKeysTab { ktAll = 0, ktWithKeys = 1, ktWithoutKeys = 2, ktOwnersAndKeys = 3 };

// What the owner page asks besides the tree's ticks.
struct TOwnerFilterChoice
{
    bool byGroup = false, byFirm = false, byDepartment = false, byPost = false, byGraph = false, byFields = false;
    int validityTab = vtAll;
    int keysTab = ktAll;
    // On the work-time page: the period's first day (an owner fired on or
    // after it still counts as valid); invalid on the owner page.
    QDate periodStart;
};

struct TOwnerFilter
{
    QString text;        // the extra filter of the owners dataset
    QString fieldFilter; // the extra-field part alone (CFieldFilter)
    QString viewName;    // "VCARDS", or "VCARDSKEYS" for owners with their keys
};

TOwnerFilter OwnerFilter(QTreeWidget *tree, const TOwnerTreeSources &sources, const TOwnerFilterChoice &choice,
                         const QString &visibility);

// The tables of the issued-card tree.
struct TCardKeyTreeSources
{
    DataSet *cardTypes = nullptr;
    DataSet *accessLevels = nullptr;
    DataSet *accessZones = nullptr; // the anti-passback nodes
    DataSet *guardLevels = nullptr;
};

enum TCardKeysTab { ckAll = 0, ckActive = 1, ckInactive = 2, ckGuard = 3, ckNotReturned = 4, ckOverdue = 5 };

struct TCardKeyFilterChoice
{
    bool byCardType = false, byAccessLevel = false, byAntiPassback = false, byGuardLevel = false;
    int tab = ckAll;
    QString overdueText; // the overdue date edit's text, on the overdue tab
};

struct TCardKeyFilter
{
    QString text;
    // The overdue date applied, in the program's form; empty for none.
    QString overdueApplied;
    // The overdue text did not read as a date: no date condition, the edit
    // gets its last applied text back.
    bool overdueRejected = false;
};

TCardKeyFilter CardKeyFilter(QTreeWidget *tree, const TCardKeyTreeSources &sources, const TCardKeyFilterChoice &choice,
                             const QString &visibility);

// The program's text of an overdue moment typed as "dd.MM.yyyy" with an
// optional time; a midnight moment shows the date alone. Empty when the
// text is no moment.
QString OverdueMomentText(const QString &typed);

// Changes the owners' filter: under the wait cursor, with the table's controls
// off and the status text shown (none when empty), all restored afterwards,
// also when the change throws.
void RunOwnerFilterChange(DataSet *cards, QWidget *statusBar, const QString &status,
                          const std::function<void()> &change);
