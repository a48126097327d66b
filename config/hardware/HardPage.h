#pragma once
#include "HardwareTree.h"
#include "HardwareWriter.h"

#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;
class TDMTables;
class TFTable;

// The hardware page group: the tree of controllers, panels and devices on
// the left and, on the right, the page of the node chosen with the fields of
// its row; the actions that add controllers, panels and devices, move a
// panel to another controller and delete; the zone pickers of devices.
class THardPage : public QWidget
{
    Q_OBJECT
public:
    THardPage(TDM &dm, TDMTables &tables, QWidget *parent = nullptr);

    // Once the tables are open: the fields bound and the tree built.
    void AfterOpen();
    // Builds the tree again from the database, keeping the selection (or
    // selecting the pending node an add or move left).
    void RebuildHardTree();
    // Rights: editing the pages, adding, deleting.
    void SetRights(bool canEdit, bool canAdd, bool canDelete);

    QTreeWidget *TreeViewHard;
    QStackedWidget *PageControlHard;
    QToolBar *ToolBarHard;
    QAction *ActionAddHard, *ActionDeleteHard, *ActionMoveHard, *ActionDevices;
    QMenu *MenuAddHard, *MenuMoveHard;
    // The add actions by name (ActionControllerNC, ActionPanelQ5, ActionReader...).
    QHash<QString, QAction *> AddActions;
    QComboBox *ComboAZInR, *ComboAZOutR, *ComboGZIn, *ComboGZS;

    // The node shown, none when nothing is selected.
    const THardNode *CurrentNode() const;
    // Selects the node of the row (source, ID); false when the tree has none.
    bool SelectNode(THardSource source, int id);

private:
    void createActions();
    void createPages();
    QWidget *controllerPage(int ctype);
    QWidget *panelPage(int page);
    QWidget *devicePage(int dtype);
    // Binds the controls to their fields, or lets them go.
    void bindFields(bool bind);
    void fillItems(QTreeWidgetItem *parent, const std::vector<THardNode> &nodes);
    void TreeViewHardChange();
    void locateRows(const THardNode &node);
    void layoutDevicePage();
    void layoutPanelPage();
    void enableActions();
    void fillMoveTargets();
    void fillZoneLists();
    void showZones();
    void ActionControllerExecute(int ctype);
    void ActionPanelExecute(int ptype);
    void ActionDeviceExecute(int dtype);
    void ActionMoveHardExecute(int controllerId, const QString &caption);
    void ActionDeleteHardExecute();
    void zoneChosen(THardwareWriter::TZoneLink link, QComboBox *box);
    void zoneCleared(THardwareWriter::TZoneLink link, QComboBox *box);
    // Runs a write; its failure is shown and the tree rebuilt in any case.
    void write(const std::function<void()> &action);
    void refreshAfterWrite();
    int currentId(TFTable *table) const;
    int currentInt(TFTable *table, const char *field) const;

    TDM &m_dm;
    TDMTables &m_tables;
    THardwareWriter m_writer;
    std::vector<THardNode> m_roots;
    QHash<QTreeWidgetItem *, const THardNode *> m_nodes;
    // The node an add or move selects after the rebuild.
    std::optional<std::pair<THardSource, int>> m_pending;
    bool m_opened = false;
    bool m_canEdit = false;
    bool m_canDelete = false;
};
