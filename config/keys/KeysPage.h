#pragma once
#include <QVariant>
#include <QWidget>

class QLabel;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class StatusBarPanels;
class TDBGridEh;
class TDM;
class TDMTables;
class TFTable;

// The keys page of the configuration: filter tabs over the key list, the
// grid, and the tree of panels where the current key may be used (the
// panels unticked there are stored in KEYS.KUSES). Sets the keys' defaults
// before each post.
class TKeysPage : public QWidget
{
    Q_OBJECT
public:
    TKeysPage(TDM &dm, TDMTables &tables, StatusBarPanels *statusBar, QWidget *parent = nullptr);

    QTabBar *PageControlKeys;
    TDBGridEh *DBGridKeys;
    QLabel *LabelKeyUses;
    QTreeWidget *TreeViewKeyUses;
    // The filter the keys wizard left, shown on the master tab.
    QString MasterFilterKeys;

    // Applies the filter of the tab shown.
    void PageControlKeysChange();
    // The key list for the page the configuration tree shows: the keys page
    // filters by its tab; the routes page lists the control points (keys of
    // use 4), and new keys there are points; any other page lists all keys.
    void ShowKeysFor(const QString &pageName);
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
