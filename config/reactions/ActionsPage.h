#pragma once
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class TDBComboBox;
class TDBGridEh;
class TDMTables;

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
    TActionsPage(TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);
    void CreateControls();

    // The comment types of the chosen event fill their drop-down.
    void DBEditActionEventChange();
    // Opens the step editor on the current step row (new or stored).
    void EditStep();

    TDBComboBox *DBComboBoxActionEvent = nullptr, *DBComboBoxActionCommentType = nullptr;
    TDBGridEh *DBGridActionSteps = nullptr;
    QLabel *LabelActionCommentType = nullptr;

private:
    void addLookups();

    TDMTables &m_tables;
    IsRight m_isRight;
};
