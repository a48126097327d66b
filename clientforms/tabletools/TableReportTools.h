#pragma once
#include <QList>
#include <QString>

class StatusBarPanels;
class TColumnEh;
class TDBGridEh;

// What the table tools hand to the report tools: templates to preview,
// print or design, and a grid (with the columns chosen) to print or export.
// The program gives the tools its report tools (TableReports::ReportTools); without
// them the report commands do nothing and export reports failure.
class TableReportTools
{
public:
    virtual ~TableReportTools() = default;

    virtual void ShowLodrin(const QString &rKey, const QString &title, const QString &fileName,
                            StatusBarPanels *statusBar) = 0;
    virtual void PrintLodrin(const QString &rKey, const QString &title, const QString &fileName,
                             StatusBarPanels *statusBar) = 0;
    // Empty title and file name: a new template.
    virtual void DesignLodrin(const QString &rKey, const QString &title, const QString &fileName,
                              StatusBarPanels *statusBar) = 0;
    // The report's name as the template stores it (the title when it has none).
    virtual QString GetLodrinName(const QString &rKey, const QString &title, const QString &fileName,
                                  StatusBarPanels *statusBar) = 0;
    virtual void ShowReport(const QString &rKey, TDBGridEh *grid, const QString &title, StatusBarPanels *statusBar,
                            const QList<TColumnEh *> &columns) = 0;
    // Writes the grid to fileName (".xlsx" or ".csv"); false when the
    // export library is missing or the export failed.
    virtual bool ExportReport(const QString &rKey, TDBGridEh *grid, const QString &title,
                              StatusBarPanels *statusBar, const QList<TColumnEh *> &columns,
                              const QString &fileName) = 0;
};
