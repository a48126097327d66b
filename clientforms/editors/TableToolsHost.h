#pragma once
#include <QObject>
#include <QString>

#include "Rights.h"

class DataSet;
class Field;
class QAction;
class QWidget;
class TPanelFFind;
class TTreeCols;

// The title a host may give a printed or exported grid.
class TTitle : public QObject
{
    Q_OBJECT
public:
    explicit TTitle(QWidget *control);
    QWidget *Control;
    QString Title; // starts as the control's hint
};

// What the table tools and their shared editors ask the program: its one
// channel to the host. The tools never decide rights or program matters
// themselves: they ask the main form (when it implements this interface and
// still takes questions; otherwise no row command is ever offered) or the
// form that holds the current grid or tree. Every default answer is "no,
// not handled", so a host overrides only the questions it cares about.
class TableToolsHost
{
public:
    virtual ~TableToolsHost() = default;

    // Main form. Rights: may the user do rights.action() on rights.origin()
    // (the current dataset, or for a tick in a tree the tree)?
    // For the sort action true means "offer no sort items" (a host may add
    // index definitions first and answer false); for the table properties
    // action true hides the properties items; for the copy-details action
    // true copies the detail rows too; for the edit action with a tree as
    // Sender true means the host handled a check-box click itself.
    virtual bool RightsQuestion(const TRights &rights) { Q_UNUSED(rights); return false; }
    // True when the host has refreshed the current table itself.
    virtual bool RefreshQuestion(QAction *action) { Q_UNUSED(action); return false; }
    // The processing wizard for the current table (the host runs its own).
    virtual void MasterQuestion(QAction *action) { Q_UNUSED(action); }
    // True to print or export under title.Title.
    virtual bool TitleQuestion(TTitle &title) { Q_UNUSED(title); return false; }
    // Value picker on a lookup field: true when the user chose a row of the
    // lookup dataset (its keys then go into the field's row).
    virtual bool LookupQuestion(DataSet *lookup) { Q_UNUSED(lookup); return false; }
    // Value picker on a field that has no picker of its own: the host may
    // offer its own choice of value.
    virtual void FieldQuestion(Field *field) { Q_UNUSED(field); }
    // Column dialog, once per listed column: true when the host placed the
    // column's node itself (question.NewNode; none leaves the column out).
    virtual bool TreeColsQuestion(TTreeCols &question) { Q_UNUSED(question); return false; }
    // Fast search over a column the panel cannot read: true when the host
    // has searched itself and set the panel's isFind. isEnd: the search
    // runs on from the current row.
    virtual bool FastSearchQuestion(TPanelFFind &panel, bool isEnd)
    {
        Q_UNUSED(panel);
        Q_UNUSED(isEnd);
        return false;
    }

    // Form of the current grid or tree. True when the form has opened (new,
    // edit, copy, cut, paste, double-click, Enter), respectively deleted,
    // the row itself: the tools then do nothing more.
    virtual bool OpenRowQuestion(DataSet *dataSource) { Q_UNUSED(dataSource); return false; }
    virtual bool DeleteRowQuestion(DataSet *dataSource) { Q_UNUSED(dataSource); return false; }
};

// The host interface of a form; none when it does not implement it.
TableToolsHost *HostOf(QWidget *form);
// The main form's, while it exists and still takes questions (the program
// is not ending); else none.
TableToolsHost *MainHost();
