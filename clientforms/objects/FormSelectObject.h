#pragma once
#include "TreeData.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TDMTables;

// The small modal window through which an operator picks one object of a
// kind: a device, controller, zone, group, level, time zone, reaction, key,
// card owner, card layout or extra-field value. Its tree is copied from a
// tree the host shows (hardware or configuration) or built from the data
// module's tables; the chosen node's data is the answer. Its placement is
// kept per object kind.
class TFormSelectObject : public QDialog
{
    Q_OBJECT
public:
    // The tables the picker reads for keys, card owners and the hardware.
    static void SetTables(TDMTables *tables);
    // The host's question for each node of its tree: true lets the node be
    // considered (without a question every node is).
    using NodeQuestion = std::function<bool(QTreeWidgetItem *node)>;
    static void SetNodeQuestion(NodeQuestion question);

    // Runs the picker for the kind, selecting pObj at start; objectAssign is
    // the host's tree (or, for extra-field values, the label of their combo
    // box). expandLevel: the depth expanded when no state was saved (-1 all).
    // All zero when the operator cancels.
    static TTreeData SelectObject(QWidget *curObject, int pObj, QWidget *objectAssign, int objectType,
                                  int expandLevel, bool readOnly);
    // Chooses the host tree, read-only state and depth by kind; a choice of
    // the object already set comes back with PObject 0 (nothing changed).
    static TTreeData SelectObjectEx(QWidget *curObject, int pObj, QWidget *objectAssignHard,
                                    QWidget *objectAssignConfig, int objectType);

    // The first open picker of the kind fills its tree again from objectAssign,
    // with nothing preselected (after the host's table of that kind changed).
    static void RefillOpen(int objectType, QWidget *objectAssign);

    explicit TFormSelectObject(QWidget *parent = nullptr);
    ~TFormSelectObject() override;

    // Fills the tree for the kind and selects pObj's node.
    void CreateObjects(int pObj, QWidget *objectAssign, int objectType, int expandLevel);
    // OK: only with a selected node that can be chosen and names an object.
    void ActionOkExecute();
    void ActionCancelExecute();

    QTreeWidget *TreeViewObjects() const { return m_tree; }
    int kind() const { return m_kind; }
    // Where the placement of a kind is kept.
    static QString SettingsKey(int objectType);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void copyHostTree(QTreeWidget *source, int pObj);
    void fillKeys(int pObj);
    void fillCards(int pObj);
    void fillFieldValues(int pObj, QLabel *label);
    void fillHardware(int pObj);
    void addPanels(QTreeWidgetItem *controller, int controllerId, int pObj);
    void gatherUnderFirst();
    void gatherUnderRoot(const QString &text);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, TNodeTypes types, DataSet *dataSource,
                             int objectType, int pObject, int image);
    void offerSelection(QTreeWidgetItem *node, int pObj);

    QTreeWidget *m_tree;
    int m_kind = 0;
    QTreeWidgetItem *m_selection = nullptr;
};
