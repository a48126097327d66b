#pragma once
#include "TableReportTools.h"

// The table tools' report tools in a program: the program's TFRT instance
// (made on first use), which binds the report and export libraries.
class ProgramReportTools : public TableReportTools
{
public:
    // Frees the program's TFRT instance when no call is in progress.
    static void FreeIfIdle();

    void ShowLodrin(const QString &rKey, const QString &title, const QString &fileName,
                    StatusBarPanels *statusBar) override;
    void PrintLodrin(const QString &rKey, const QString &title, const QString &fileName,
                     StatusBarPanels *statusBar) override;
    void DesignLodrin(const QString &rKey, const QString &title, const QString &fileName,
                      StatusBarPanels *statusBar) override;
    QString GetLodrinName(const QString &rKey, const QString &title, const QString &fileName,
                          StatusBarPanels *statusBar) override;
    void ShowReport(const QString &rKey, TDBGridEh *grid, const QString &title, StatusBarPanels *statusBar,
                    const QList<TColumnEh *> &columns) override;
    bool ExportReport(const QString &rKey, TDBGridEh *grid, const QString &title, StatusBarPanels *statusBar,
                      const QList<TColumnEh *> &columns, const QString &fileName) override;
};
