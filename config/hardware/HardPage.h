#pragma once
#include "HardwareTree.h"
#include "HardwareWriter.h"

#include <QHash>
#include <QWidget>

class QAction;
class QIcon;
class QComboBox;
class QMenu;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class DataSet;
class TDM;
class TDMTables;
class TDBGridEh;
class TFTable;
struct TLinkSource;
struct TLinkSources;

// The hardware page group: the tree of controllers, panels and devices on
// the left and, on the right, the page of the node chosen with the fields of
// its row; the actions that add controllers, panels and devices, move a
// panel to another controller and delete; the zone pickers of devices.
class TTT;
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
    // Adds the sound pictures to the tree's drawing, kept for the rest (once
    // the table tools have given the tree theirs).
    void WrapTreeDrawing();
    // The controller and panel the service last reported working on (0: none), shown in bold.
    void SetWorkingOn(int controllerId, int panelId);
    // The identity of the portable reader a server reported on this computer's
    // base (empty: none there), which the reader's page offers to take over.
    void SetReaderIdentity(const QString &identity);
    // Selects the node the service works on and brings it into view.
    void ShowWorkingNode();
    // The portable reader base's development panel (full reset of a reader):
    // shown only in development mode.
    void ShowDevelopment(bool on);
    // Rights: editing the pages, adding, deleting.
    void SetRights(bool canEdit, bool canAdd, bool canDelete);

    QTreeWidget *TreeViewHard;
    QStackedWidget *PageControlHard;
    QToolBar *ToolBarHard;
    QAction *ActionAddHard, *ActionDeleteHard, *ActionMoveHard, *ActionDevices;
    QMenu *MenuAddHard, *MenuMoveHard;
    // ActionMoveHard1 .. ActionMoveHard16 of the menu (hidden when no target),
    // and the tree's pop-up of every target.
    QList<QAction *> ActionMoveHardN;
    QMenu *PopupMenuItemMoveHard;
    // The add actions by name (ActionControllerNC, ActionPanelQ5, ActionReader...).
    QHash<QString, QAction *> AddActions;
    // The groups of the add menu by name (ActionController, ActionPanel, ActionKR...).
    QHash<QString, QAction *> GroupActions;
    // The add actions' captions and visibility by the kinds and models the
    // Common library names; hosted by the portable-reader shell, only its groups.
    void ShowKinds(bool hosted);
    QComboBox *ComboAZInR, *ComboAZOutR, *ComboGZIn, *ComboGZS;
    // Shown alone when set (the portable reader's controllers in its shell);
    // their panels and devices come with them.
    std::optional<int> OnlyControllerKind;
    // The configuration tree the zone boxes' picker offers zones from (the main window's).
    QTreeWidget *ConfigTree = nullptr;
    // The table tools, whose delete removes the selected node's row.
    TTT *Tools = nullptr;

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
    void refuseTakenAddress(DataSet &panels) const;
    void fillItems(QTreeWidgetItem *parent, const std::vector<THardNode> &nodes);
    void markWorkingOn(QTreeWidgetItem *item, const THardNode &node) const;
    QTreeWidgetItem *findNode(THardSource source, int id) const;
    void TreeViewHardChange();
    void NodeChosen(QTreeWidgetItem *previous);
    // What is typed in the shown page's edits goes into its row; a value
    // that cannot stand raises.
    void writeTypedText();
    void locateRows(const THardNode &node);
    void fillLists();
    void setList(const QString &name, const QStringList &texts);
    void layoutDevicePage();
    void layoutPanelPage();
    void enableActions();
    void fillMoveTargets();
    void fillZoneLists();
    void showZones();
    void ActionControllerExecute(int ctype);
    void ActionPanelExecute(int ptype);
    void ActionDeviceExecute(int dtype);
    // The sender's data is the target controller's ID, its hint the target's caption.
    void ActionMoveHardExecute(const QAction *sender);
    QIcon findTargetIcon(int controllerId) const;
    void ActionDeleteHardExecute();
    void zoneDropDown(THardwareWriter::TZoneLink link, QComboBox *box);
    void zoneChosen(THardwareWriter::TZoneLink link, int device, int zone);
    void zoneCleared(THardwareWriter::TZoneLink link, QComboBox *box);
    // Runs a write; its failure is shown and the tree rebuilt in any case.
    void write(const std::function<void()> &action);
    void refreshAfterWrite();
    int currentId(TFTable *table) const;
    int currentInt(TFTable *table, const char *field) const;

    // A link grid whose MODE column offers the modes that suit the device a
    // row links to: the linked device's kind, a fixed kind (cameras, scales),
    // or the keypad's fixed list of output modes.
    struct TModeGrid
    {
        enum Source { LinkedDevice, FixedKind, Keypad };
        TDBGridEh *grid;
        Source source;
        int linkedKind;
    };
    QList<TModeGrid> m_modeGrids;
    void fillModeList(const TModeGrid &links);
    void hookModeLists();
    void nameLinkedDevices();
    QList<TFTable *> linkTables() const;
    void narrowLinkSources(const TLinkSources &sources);
    bool narrowLinkSource(TFTable *table, const TLinkSource &source);
    QHash<const TFTable *, QString> m_linkSourcesShown; // the range and filter each lookup list has
    void arrangeLinkColumns(TDBGridEh *grid);

    TDM &m_dm;
    TDMTables &m_tables;
    THardwareWriter m_writer;
    std::vector<THardNode> m_roots;
    QHash<QTreeWidgetItem *, const THardNode *> m_nodes;
    bool m_deleting = false; // the table tools delete the selected node's row
    // The node an add or move selects after the rebuild.
    std::optional<std::pair<THardSource, int>> m_pending;
    bool m_opened = false;
    bool m_canEdit = false;
    bool m_canDelete = false;
    int m_workingController = 0, m_workingPanel = 0;
};
