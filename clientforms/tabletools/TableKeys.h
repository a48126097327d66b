#pragma once
#include <QObject>

class Field;
class QEvent;
class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBComboBox;
class TDBGridEh;
class TTT;

// Keys and mouse of the table tools: Enter as Tab on the attached forms,
// the wheel on steppers, F4 and Shift+F4, the arrows in masked edits, Enter
// that posts a DB edit's row; the keys of the current grid (Escape, Tab,
// Enter, Space on check boxes, typing that opens the fast search) and of
// the current tree (Enter, Space and clicks on node check boxes). The key
// handlers return true when they handled (swallowed) the key.
class TableKeys : public QObject
{
public:
    explicit TableKeys(TTT &tools) : m_tools(tools) {}

    // Enter (not in a form with a default button) moves the focus to the
    // next control, Shift+Enter to the previous one.
    bool FormKeyDown(QWidget *form, QKeyEvent *event);
    // A wheel turn (delta > 0 up) steps the up-down after the current
    // data-aware control, or the date or time edit that has the focus.
    bool FormMouseWheel(QWidget *form, int delta);
    // F4 and Shift+F4, the arrows in masked edits, Enter in a combo box,
    // F4 that drops a lookup list; for a grid in editor mode F4 and Shift+F4
    // on the selected field.
    bool DBControlKeyDown(QWidget *control, QKeyEvent *event);
    // Enter in the current data-aware control posts the row (beeps when
    // nothing is edited), unless the form has a default button.
    bool DBControlKeyPress(QWidget *control, QKeyEvent *event);
    // As plain F4.
    void DBControlDblClick(QWidget *control);
    // A DB combo box's text goes through its field's set-text handler at
    // once while the row is edited, so that typed values convert as they
    // change.
    void DBControlChange(QWidget *control);
    // A control's own keys first, then Enter that posts.
    bool ControlKeyPress(QWidget *control, QKeyEvent *event);
    // The DB combo boxes' change and the lookup lists' drop-down handlers;
    // the picker buttons and up-downs beside masked edits.
    void HookDBControls(QWidget *form);

    bool GridKeyPress(TDBGridEh *grid, QKeyEvent *event);
    // A click on the centre square of a check-box cell toggles it like Space.
    bool GridMouseRelease(TDBGridEh *grid, QEvent *event);
    // A key went up on the current grid, or another grid became current.
    void KeyReleased() { m_keyDowns = 0; }
    bool TreeKeyPress(QTreeWidget *tree, QKeyEvent *event);
    bool TreeMousePress(QTreeWidget *tree, QEvent *event);
    // The current tree expanded or collapsed a node: a click right after it
    // ticks no check box.
    void NodeExpanded();

private:
    bool gridEditorKey(TDBGridEh *grid, QKeyEvent *event);
    void gridTextTyped(TDBGridEh *grid, QKeyEvent *event);
    bool pressF4(QWidget *control);
    bool dbComboKey(TDBComboBox *combo, QKeyEvent *event);
    void clearField(Field *field);
    void toggleNode(QTreeWidget *tree, QTreeWidgetItem *node);

    TTT &m_tools;
    int m_keyDowns = 0;      // key-downs on the current grid since the last key-up
    qint64 m_lastExpand = 0; // when the current tree last expanded or collapsed
};
