#pragma once
#include "CellEditors.h"
#include "ColumnCommands.h"
#include "DataSet.h"
#include "RowCommands.h"
#include "RowMoves.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TableDrawing.h"
#include "TableKeys.h"
#include "TableReports.h"
#include "TableToolsHost.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class Field;
class QAction;
class QKeyEvent;
class QMenu;
class QTreeWidgetItem;
class ToolsDataLink;

// The table tools: one instance per client program, made by the main form,
// kept for the program's life and handed to whoever needs them. They carry
// the actions that every grid and tree of the program shares (row commands,
// sort, move, print, export, refresh, reports), their pop-up menu and the
// shortcuts a hosted program forwards to its host. CreateTableTools attaches
// a form: its grids and trees report when they become current, so that the
// actions always work on the current grid or tree and its dataset, and the
// actions' enabled state follows it. The work is done by parts, each with
// its own state: row commands, order and moves, column commands, reports
// and export, drawing, keys and controls, and the in-grid editors. Every
// question that depends on the program goes to the host (TableToolsHost).
// A grid or tree whose "readOnly" property is set offers no row commands. A
// form whose "ownKeyDown" property is set keeps its own Enter key (it may
// call TableKeys::FormKeyDown itself); on the others Enter moves on like Tab.
class TDBEdit;

class TTT : public QObject
{
    Q_OBJECT
public:
    explicit TTT(QObject *parent = nullptr);
    ~TTT() override;

    // ---- actions (ActionListTable) ----
    QAction *ActionNewRec, *ActionEditRec, *ActionCopyRec, *ActionCopyDetails, *ActionDelRec, *ActionPostRec,
        *ActionCancelRec;
    QAction *ActionSortBy;
    QList<QAction *> ActionSortByItems; // ActionSortBy1 .. ActionSortBy10
    QAction *ActionMoveRec, *ActionMoveUp, *ActionMoveDown, *ActionMoveFirst, *ActionMoveLast;
    QAction *ActionEmptyTable;
    QAction *ActionTableDefault, *ActionDefaultWidth, *ActionDefaultColor, *ActionDefaultFont, *ActionDefaultTitle;
    QAction *ActionTableProperty, *ActionTablePrint, *ActionExportToExcel, *ActionRefresh;
    QAction *ActionCut, *ActionCopy, *ActionPaste;
    QAction *ActionReports, *ActionShowReport, *ActionDesignReports, *ActionCreateReport;
    QAction *ActionMaster, *ActionSpeedButton, *ActionRename;
    QList<QAction *> ActionListTable() const { return m_actions; }

    QMenu *PopupMenuTable;

    // ---- attachment and state ----
    void CreateTableTools(QWidget *formTo);
    void EnableTableButtons();
    // Whether asking the delete question again would change ActionDelRec;
    // false for any data source but the current one.
    bool EnableTableDelButton(DataSet *dataSource);
    // Makes the controls inside sender (a form: all of them; an edit: only
    // it) read-only and coloured when !isRight, editable otherwise.
    void EnableTableControls(QWidget *sender, bool isRight, const QColor &readOnlyColor, bool skipComboBox,
                             bool skipEdit, bool skipMemo);

    // A data-aware control becomes, respectively stops being, the current
    // control (installed by CreateTableTools; hosts also call them for
    // controls they create themselves).
    void DBControlEnter(QWidget *control);
    void DBControlExit(QWidget *control);

    // ---- parts ----
    TableDrawing &Drawing() { return m_drawing; }
    TableReports &Reports() { return m_reports; }
    RowCommands &Rows() { return m_rows; }
    RowMoves &Moves() { return m_moves; }
    CellEditors &Editors() { return m_editors; }
    TableKeys &Keys() { return m_keys; }
    ColumnCommands &Columns() { return m_columns; }

    TDBGridEh *curDBGrid() const { return m_grid; }
    QTreeWidget *curTreeView() const { return m_tree; }
    QWidget *curDBControl() const { return m_control; }
    // The current DB edit while it holds a text its field does not (a value
    // refused, kept for the operator to mend): cancelling takes it back,
    // even though its row is not edited.
    TDBEdit *TypedControl() const;
    DataSet *curDataSource() const { return m_dataSource; }
    StatusBarPanels *curStatusBar() const { return m_statusBar; }
    Field *FieldID = nullptr, *FieldName = nullptr, *FieldN = nullptr;
    int curRecNo = 0;
    int curRecCount = 0;
    int curX = 0, curY = 0; // last mouse-down point in a tree
    int MindX, MindY;       // drag thresholds, for the layout designers
    bool isMouseDown = false, isMouseMove = false, isMouseScroll = false;

    // ---- what the parts ask of the attachment ----
    // The form of the current grid or tree, else the active window, else the main form.
    QWidget *currentForm() const;
    void closeFastSearch();
    // The main form's answer to a rights question; false without a host.
    bool askRights(QAction *action, QObject *sender);
    // May the current tree select this node (positions its dataset); the
    // tree's new node becomes current.
    bool treeChanging(QTreeWidgetItem *node);
    void treeChange(QTreeWidgetItem *node);
    // The tree becomes the current control.
    void treeEnter(QTreeWidget *tree);
    // Marks a control as hooked; false when it was already.
    static bool firstHook(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Current control (TTT.cpp).
    void leaveCurrent();
    void gridEnter(TDBGridEh *grid);
    void gridExit(TDBGridEh *grid);
    void treeExit(QTreeWidget *tree);
    void setDataSource(DataSet *dataSource);
    void tidyMenuBar();
    void findKeyFields(bool readOnly);
    void hookDataSet();
    void unhookDataSet();
    void formActivate(QWidget *form);
    void formDeactivate(QWidget *form);
    bool isReadOnlyControl() const;
    void disableAll();
    void dataChanged();
    void stateChanged();

    // Status bar (TTTGrid.cpp).
    void updateStatusBar();
    static StatusBarPanels *firstStatusBar(QWidget *form);

    // Event handling (TTT.cpp).
    void focusEntered(QObject *watched);
    void focusLeft(QObject *watched, Qt::FocusReason reason);
    bool keyPressed(QObject *watched, QKeyEvent *event);

    // Hosted shortcuts (TTT.cpp).
    bool shortcutOverride(QKeyEvent *event);

    void createActions();
    QAction *addAction(const QString &name, const QString &caption, const QString &shortcut, int image, int tag,
                       const QString &hint = QString());
    void buildPopupMenu();

    QList<QAction *> m_actions;
    // The parts, each with its own state; they keep a reference to the tools.
    TableDrawing m_drawing{*this};
    TableReports m_reports{*this};
    RowCommands m_rows{*this};
    RowMoves m_moves{*this};
    CellEditors m_editors{*this};
    TableKeys m_keys{*this};
    ColumnCommands m_columns{*this};
    // Tells the tools when the current data source's record or state changes.
    std::unique_ptr<ToolsDataLink> m_link;
    QPointer<TDBGridEh> m_grid;
    QPointer<QTreeWidget> m_tree;
    QPointer<QWidget> m_control;
    QPointer<DataSet> m_dataSource;
    QPointer<StatusBarPanels> m_statusBar;
    // Counts the hookings of data sources; a hook acts only in its own.
    int m_hookSession = 0;
};

