#pragma once
#include "AccessLevelContent.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The access-level wizard: readers ticked in the site's hardware tree, one
// time zone and the PIN option describe a level, which is found among the
// existing ones or written (Cards appends a new level, Config rewrites the
// level shown).
class TFormSelectAccessLevels : public QDialog
{
    Q_OBJECT
public:
    // The hardware tree built from the database, or copied from a host tree
    // (its nodes carry the shared tree data).
    TFormSelectAccessLevels(const TAccessLevelTables &tables, QWidget *parent = nullptr);
    ~TFormSelectAccessLevels() override;

    // Shows the window modally; the level chosen (ResolveAccessLevel), 0 when
    // cancelled.
    int SelectAccessLevel(int obj, QTreeWidget *treeViewAssign, bool doAppend);

    // The choice the ticks and controls describe now.
    TAccessLevelChoice Choice() const;
    // Puts the ticks and controls of a level (as the window does on showing).
    void ShowLevel(int obj);
    void BuildTree(QTreeWidget *treeViewAssign);
    QTreeWidgetItem *ReaderNode(int device) const;

    QTreeWidget *TreeViewHard;
    QComboBox *DBLookupComboBoxTimeZones;
    QCheckBox *CheckBoxIsPIN;

private:
    void buildFromDatabase();
    void copyHostTree(QTreeWidget *host);
    QTreeWidgetItem *root() const;

    TAccessLevelTables m_tables;
    QStringList AccessLevelsList;
};
