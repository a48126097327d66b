#pragma once
#include <QHash>
#include <QList>
#include <QSplitter>

#include <functional>

class DataSet;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDMTables;
class TFTable;

// The configuration page group: the tree of the site's configuration on the
// left (TreeViewConfig) and the page of the chosen node on the right
// (PageControlConfig). Branches follow the operator's rights; the root opens
// the system page, group nodes the page of their whole table and row nodes
// the page of their row. A change of a table rebuilds only its branches,
// keeping what was expanded and selected.
class TConfigTree : public QSplitter
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right, bool noHolder)>;
    // A page prepares itself for a node (its title, its lists) before it shows.
    using Prepare = std::function<void(QTreeWidgetItem *node)>;
    // A branch of the tree (the table of branches is in ConfigTree.cpp).
    struct Branch;

    TConfigTree(TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);

    // Pages are added by name ("TabSheetTimeZones") before the first rebuild.
    void AddPage(QWidget *page, Prepare prepare = {});
    QWidget *Page(const QString &name) const;
    QWidget *ShownPage() const;

    // Rebuilds the branches of the table (all for none).
    void RebuildConfigTree(DataSet *changed);
    // Selects the node and shows its page.
    void TreeViewConfigChange(QTreeWidgetItem *node);

    // The node that stands for a table's row, or a table's group node (id 0).
    QTreeWidgetItem *FindNode(const DataSet *table, int id) const;

    QTreeWidget *TreeViewConfig;
    QStackedWidget *PageControlConfig;
    QLabel *LabelTitle;
    // Whether the program is connected under the server's default user (the
    // database users and the replicator need it); none: never.
    std::function<bool()> IsDefaultUser;
    // Whether the portable reader is offered (its action shows): the pages
    // of its keys need it; none: never.
    std::function<bool()> PortableReaderShown;

signals:
    // The time-zone list changed (pickers of time zones refill).
    void timeZonesChanged();
    // A node was chosen: its page (none for a node without one) is about to show.
    void pagePreparing(QWidget *page);

private:
    void buildBranch(const Branch &branch, QTreeWidgetItem *parentNode);
    bool branchAllowed(const Branch &branch) const;
    QString pageOf(const QTreeWidgetItem *node) const;
    QString titleOf(QTreeWidgetItem *node) const;
    void hookRefreshes();

    TDMTables &m_tables;
    IsRight m_isRight;
    QHash<QString, Prepare> m_prepare;
    QTreeWidgetItem *m_root = nullptr;
};
