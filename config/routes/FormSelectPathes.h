#pragma once
#include <QDialog>

class FBDatabase;
class QAction;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TDMTables;

// The route wizard ("Мастер маршрута"): the control points (keys of use 4)
// as a tree to tick and order, one expected time between points and one
// tolerance for all of them. OK stores the ticked points as the route's
// members unless another route already stores exactly these, whose ID is
// then the answer. The route can also be built from a portable reader's
// last round.
class TFormSelectPathes : public QDialog
{
    Q_OBJECT
public:
    TFormSelectPathes(FBDatabase &database, TDMTables &tables, QWidget *parent = nullptr);

    // Fills the tree for the route, shows the wizard and returns the ID of the
    // route that now holds the chosen points (0 when nothing was chosen or
    // saved). With append a new route takes the points.
    int SelectPath(int route, bool doAppend);
    // The same without showing the wizard: what OK gives for the ticks as they are.
    void FillTree(int route);
    int AcceptChoice();

    // Actions on the selected node: copy (a point visited again), and moves
    // among its siblings (Tag 1 up, 2 down, 3 first, 4 last).
    void ActionCopyRecExecute();
    void ActionMoveExecute(int tag);
    void ActionCreatePathExecute();
    void TreeViewConfigChange();
    void MaskEditOGObjectDurationChange();

    QTreeWidget *TreeViewConfig;
    QLineEdit *MaskEditOGObjectDuration, *MaskEditOGObjectDurationDelta;
    QLabel *LabelOGObjectDuration;
    QAction *ActionCreatePath, *ActionCopyRec, *ActionMoveUp, *ActionMoveDown, *ActionMoveFirst, *ActionMoveLast;

private:
    QTreeWidgetItem *root() const;
    QTreeWidgetItem *copyNode(QTreeWidgetItem *node);

    FBDatabase &m_database;
    TDMTables &m_tables;
    int m_route = 0;
    bool m_append = false;
};

// A duration edit's text ("hh:mm:ss") in milliseconds; 0 for a text that is no time.
int DurationEditMs(const QString &text);
