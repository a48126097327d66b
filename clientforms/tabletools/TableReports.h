#pragma once
#include "ProgramReportTools.h"

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QKeySequence;
class QMenu;
class TColumnEh;
class TDBGridEh;
class TTT;

// The reports menu of the table tools, and print and export of their
// current grid, handed to the report tools. The actions are the tools'
// (ActionReports, ActionDesignReports, ActionCreateReport, ActionShowReport);
// ActionReports' and ActionShowReport's Enabled flags keep a second report,
// print or export from starting while one runs.
class TableReports : public QObject
{
public:
    explicit TableReports(TTT &tools);
    ~TableReports() override;

    // The reports menu, rebuilt on every F12 (never incrementally).
    QMenu *PopupMenuReports;
    // The report tools the menu, print and export use (not owned); the
    // program's own (ProgramReportTools) unless a host or a test sets others.
    TableReportTools *ReportTools;
    // The columns to print or export (by default the column dialog in print
    // mode); none when the user cancelled.
    std::function<QList<TColumnEh *>(TDBGridEh *)> ChoosePrintColumns;
    // The file an export writes, offered the suggested one (by default a
    // save dialog); empty when the user cancelled.
    std::function<QString(QWidget *parent, const QString &suggested)> ChooseExportFile;

    // No sender: rebuild the reports menu; an action: rebuild and pop it
    // up; a menu item: run that report.
    void ActionReportsExecute(QObject *sender);
    void ActionTablePrintExecute();
    void ActionExportToExcelExecute();
    // Ctrl+1 .. Ctrl+9: runs the report item with that shortcut; false when none has it.
    bool RunReportShortcut(const QKeySequence &key);

private:
    void buildReportsMenu(bool designMode);
    void runReport(QAction *item);
    void printOrExport(bool exporting);
    static QString gridTitle(TDBGridEh *grid);

    TTT &m_tools;
    ProgramReportTools m_programReports;
    bool m_menuShown = false;
};
