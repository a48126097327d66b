#pragma once
#include "FormSettings.h"
#include "KeysWizard.h"

#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class StatusBarPanels;
class TDBGridEh;
class TDM;
class TDMTables;
class TFTable;

// The use (KEYS.USE) of the keys a configuration page lists: control points
// (4) on the points and the routes pages, program-book entries (5) on the
// program book page; null on any other page.
QVariant PortableKeysUse(const QString &pageName);

// The keys page of the configuration: filter tabs over the key list, the
// grid, and the tree of panels where the current key may be used (the
// panels unticked there are stored in KEYS.KUSES). Sets the keys' defaults
// before each post.
class TKeysPage : public QWidget, public StoredLayout
{
    Q_OBJECT
public:
    TKeysPage(TDM &dm, TDMTables &tables, StatusBarPanels *statusBar, QWidget *parent = nullptr);

    QTabBar *PageControlKeys;
    TDBGridEh *DBGridKeys;
    QLabel *LabelKeyUses;
    QTreeWidget *TreeViewKeyUses;
    // The filter the keys wizard left, shown on the master tab. The criteria
    // it was built from are kept with the window's settings, so that the
    // tab shows the same keys after a restart; the filter text itself is
    // never read back, as the list runs it as SQL.
    QString MasterFilterKeys;
    // Raises std::invalid_argument as BuildKeysCondition does.
    void SetMasterCriteria(const TKeysWizardCriteria &criteria);
    void LoadLayout(const QString &formKey, TReg &reg) override;
    void SaveLayout(const QString &formKey, TReg &reg) override;

    // Applies the filter of the tab shown.
    void PageControlKeysChange();
    // The key list for the page the configuration tree shows: the keys page
    // filters by its tab; the pages of the portable reader's keys (see
    // PortableKeysUse) list the keys of their use, and new keys there get
    // it; any other page lists all keys.
    void ShowKeysFor(const QString &pageName);
    // The pages of the portable reader's keys: the control points
    // (TabSheetPoints) and the program book (TabSheetPrBook), each a grid
    // over the key list; the configuration tree hosts them.
    QWidget *PointsPage;
    QWidget *PrBookPage;
    // Rebuilds the tree of panels (unless the current key's uses are unsaved).
    void RebuildKeyUses();
    // Shows the current key's KUSES in the tree.
    void DBEditDKeyUsesChange();
    // KUSES from the tree: one blank, then every unticked panel's id and a blank; null for none.
    QString KeyUsesText() const;
    // Chains the page's handlers to the keys table's, once the data module
    // has set its own (after the tables opened).
    void HookKeys();

private:
    std::optional<TKeysWizardCriteria> m_masterCriteria;
    void addKeyColumns();
    void PostKey(TFTable &keys);
    void KeysAfterInsert(TFTable &keys);
    void tabChanging(int index);
    bool ownerStored() const;

    TDM &m_dm;
    TDMTables &m_tables;
    StatusBarPanels *m_statusBar;
    int m_tab = 0;
    bool m_showingUses = false;
    bool m_usesModified = false;
    QVariant m_useDefault; // KEYS.USE of new keys; null: none
};
