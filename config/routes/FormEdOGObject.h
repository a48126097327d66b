#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBComboBox;
class TDBNavigator;
class TDMTables;

// What the member editor may do and where its object picker copies its trees from.
struct TEdOGObjectContext
{
    bool mayEdit = false;
    bool keysRight = false; // control points are keys: picking one needs the keys' right
    QWidget *hardTree = nullptr;
    QWidget *configTree = nullptr;
    // The key picker over the control points, at the current key; KEYS.ID or 0.
    std::function<int(QWidget *anchor, int current)> selectControlPoint;
};

// The member editor ("Объект") over the current OGOBJS row, new or stored:
// the member's kind and object, for a control point the time from the
// previous point and its tolerance, else whether it starts a new line.
// OK posts (refused without an object); Cancel drops the row's edits. The
// navigator goes to the group's previous or next member.
class TFormEdOGObject : public QDialog
{
    Q_OBJECT
public:
    TFormEdOGObject(TDMTables &tables, const TEdOGObjectContext &context, QWidget *parent = nullptr);

    void DBEditObjectTypeChange();
    void DBEditOGObjectDurationChange();
    // Opens the picker of the kind's objects; a chosen object is stored in POBJECT.
    void DBLookupComboBoxOGObjectDropDown();
    // False (the window stays) without an object or when the post failed.
    bool ButtonOkClick();
    void ButtonCancelClick();

    TDBComboBox *DBComboBoxObjectType;
    QLineEdit *EditObject;
    QPushButton *ButtonObject;
    QWidget *PanelPointKey, *PanelNewLine;
    QLabel *LabelOGObjectDuration;
    TDBNavigator *DBNavigator;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Leaving a row in edit asks whether to keep it: Yes posts (false when
    // that failed), No drops the edits, Cancel stays (false).
    bool mayLeaveRow();
    // The controls follow the member now current.
    void memberChanged();

    TDMTables &m_tables;
    TEdOGObjectContext m_context;
    // The member's object when the window was shown.
    QVariant curPObject;
};
