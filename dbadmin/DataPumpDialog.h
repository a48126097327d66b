#pragma once
#include "DataPump.h"

#include <QMessageBox>

#include <memory>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QSpinBox;

// The confirmation of a data transfer (Yes and No) with the options of the
// run under its text: the journal's period, the clearing of the tables, the
// groups of a selective run and, for a database file, the merge with its
// object number.
class TDataPumpDialog
{
public:
    TDataPumpDialog(TPumpKind kind, const QString &sourcePath, const QString &currentPath);
    ~TDataPumpDialog();

    QMessageBox &Box() { return *m_box; }
    // The options as the controls stand (the period as whole days).
    TDataPumpOptions Options() const;
    // Shows the box; on Yes the options and true.
    bool Ask(TDataPumpOptions &options);

    QCheckBox *Journal() const { return m_journal; }
    QCheckBox *Selective() const { return m_selective; }
    QListWidget *Groups() const { return m_groups; }
    QCheckBox *Merge() const { return m_merge; }   // null for a folder source
    QSpinBox *ObjectNumber() const { return m_objectNumber; } // null for a folder source

private:
    std::unique_ptr<QMessageBox> m_box;
    QCheckBox *m_journal = nullptr;
    QDateEdit *m_firstDay = nullptr;
    QDateEdit *m_lastDay = nullptr;
    QCheckBox *m_clearTables = nullptr;
    QCheckBox *m_selective = nullptr;
    QListWidget *m_groups = nullptr;
    QCheckBox *m_merge = nullptr;
    QSpinBox *m_objectNumber = nullptr;
};
