#pragma once
#include "RightsTree.h"

#include <QWidget>

class DataSet;
class QTreeWidget;
class TDMTables;

// The page of a right type: its rights as a tree with check marks. The
// current RTYPES row's text is shown as marks; a click on a mark puts the
// row into edit, and its post writes the marks back into RIGHTS with DRIGHTS.
class TRightTypesPage : public QWidget
{
    Q_OBJECT
public:
    TRightTypesPage(TDMTables &tables, bool hosted, QWidget *parent = nullptr);

    // The objects hung in the tree changed (one of their tables; none: all).
    // The tree is rebuilt now when the page shows and the rights have no
    // unsaved change, else when the page is next shown.
    void RebuildRightsTree(const DataSet *changed);
    // Before the page shows.
    void Prepare();
    // Shows the current right type's stored text.
    void DBEditDRightsChange();

    QTreeWidget *TreeViewRights;
    bool isNeedRefreshRights = true;

private:
    TRightObjects readObjects() const;
    void PostRightTypeRights(DataSet &rightTypes);

    TDMTables &m_tables;
    bool m_hosted;
    bool m_showing = false;  // marks being set from the stored text
    bool m_modified = false; // marks clicked since the row was loaded
};
