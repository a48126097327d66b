#pragma once
#include <QObject>

#include <functional>

class QLabel;
class QTreeWidget;
class QWidget;
class TDBGridEh;
class TDM;
class TDMTables;
class TFTable;
class DataSet;

// The object group page (TabSheetObjectGroups: the group's members) and the
// route page (TabSheetPathes: schedule, duration and period with their
// tolerances, the portable readers the route is kept from, and its control
// points). Members are edited in the member editor; a new member sorts
// after all others; a route's excluded readers are stored in PUSES.
class TObjectGroupPages : public QObject
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    TObjectGroupPages(TDM &dm, TDMTables &tables, IsRight isRight, QObject *parent = nullptr);

    QWidget *GroupsPage() const { return m_groupsPage; }
    QWidget *PathesPage() const { return m_pathesPage; }
    // The controls bound to columns, once the tables are open.
    void CreateControls();
    // Chains the pages' handlers to the tables' (after the data module's own).
    void HookTables();
    // The page of a group node (routes: true) prepares the defaults of new rows.
    void PrepareDefaults(bool routes);
    // The route's labels from its columns.
    void DBEditPathDurationChange();
    void DBEditPathPeriodChange();
    void DBEditPathPeriodTypeChange();
    // The readers' tree and the route's PUSES.
    void RebuildPathUses();
    void DBEditDPathUsesChange();
    QString PathUsesText() const;
    // Opens the member editor on the current member row (new or stored).
    void EditMember(QWidget *hardTree, QWidget *configTree);
    // The key picker the member editor offers control points through.
    std::function<int(QWidget *anchor, int current)> selectControlPoint;

    QLabel *LabelPathDuration = nullptr, *LabelPathPeriod = nullptr, *LabelPathPeriodType = nullptr;
    QWidget *PanelPathPeriodType = nullptr;
    QTreeWidget *TreeViewPathUses = nullptr;
    TDBGridEh *DBGridOGObjects = nullptr, *DBGridPathPoints = nullptr;

private:
    void PostObjectGroup(DataSet &groups);
    QWidget *pathForm();

    TDM &m_dm;
    TDMTables &m_tables;
    IsRight m_isRight;
    QWidget *m_groupsPage, *m_pathesPage;
    bool m_showingUses = false;
    bool m_usesModified = false;
    bool m_routes = false; // the routes page is the one shown
};

// Before each post of OGOBJS: a new member gets N one above the largest N of
// all members, so that it sorts last in its group.
void PostGroupMember(DataSet &members);
