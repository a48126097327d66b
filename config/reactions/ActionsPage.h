#pragma once
#include "TreeData.h"

#include <QWidget>

#include <functional>

class FBDatabase;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBComboBox;
class TDBGridEh;
class TDMTables;
struct TCellParams;

// The page of a reaction: its condition (event, comment type, object, key,
// age, card type, schedule, hot key, operator, computer, program), each
// cleared by its own button, and the grid of its steps, which the step
// editor edits.
class TActionsPage : public QWidget
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    // The page's look-up columns are added to ACTIONS before it opens; its
    // controls are bound once the tables are open (CreateControls).
    TActionsPage(FBDatabase &db, TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);
    void CreateControls();

    // The comment types of the chosen event fill their drop-down.
    void DBEditActionEventChange();
    // The step grid's value column shows the icon of the object class the
    // step's command or event names.
    static void DBGridActionStepsLObjectGetCellParams(TCellParams &params);
    // Opens the step editor on the current step row (new or stored).
    void EditStep();
    // The pickers of the reaction's object (of the kind the event's class
    // names) and key; a chosen one is stored.
    void DBLookupComboBoxActionObjectDropDown();
    void DBLookupComboBoxActionKeyDropDown();
    // The object picker of a kind, and the key picker: the chosen ID, 0 when
    // cancelled or unchanged. The main window gives them its trees and tools.
    std::function<TTreeData(QWidget *anchor, int current, int kind)> selectObject;
    std::function<int(QWidget *anchor, int current)> selectKey;

    TDBComboBox *DBComboBoxActionEvent = nullptr, *DBComboBoxActionCommentType = nullptr;
    TDBGridEh *DBGridActionSteps = nullptr;
    QLabel *LabelActionCommentType = nullptr;
    QLineEdit *EditActionObject = nullptr, *EditActionKey = nullptr;
    QPushButton *ButtonActionObject = nullptr, *ButtonActionKey = nullptr;

private:
    void addLookups();
    // The names of the reaction's object and key.
    void showObjectAndKey();
    // The row goes into edit and takes the value.
    void store(const char *column, int value);
    bool mayPick() const;

    FBDatabase &m_db;
    TDMTables &m_tables;
    IsRight m_isRight;
};
