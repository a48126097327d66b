#pragma once
#include <QList>
#include <QString>

class DataSet;
class FBDatabase;
class QTreeWidget;

// The tree of panels a key or a route may be used at: the site, folders of
// controllers named by the part of a controller's name before "|", the
// controllers of the given kinds and their panels that are not child
// panels. The stored text lists the unticked panels: one blank, then each
// panel's id and a blank; empty (stored as null) when none is unticked.
struct TUsesTreeKinds
{
    QList<int> controllerKinds;
    QString panelModels;   // PTYPE list of the panels shown, "0,1,2"
    int panelNodeType = 0; // object type of the panel nodes, the only stored ones
};

void BuildUsesTree(QTreeWidget *tree, FBDatabase &database, const QString &systemName, const TUsesTreeKinds &kinds);
void ShowUses(QTreeWidget *tree, const QString &uses, int panelNodeType);
QString UsesText(QTreeWidget *tree, int panelNodeType);
// Writes the text (null for none) into the row's column and the moment of
// the change into its stamp column, named "D" + column.
void StoreUses(DataSet &row, const QString &column, const QString &text);
