/*
 * Passes the table tools' report calls on to the single TFRT instance and keeps no state of its
 * own. Each call asks for the instance afresh, so no pointer is held here that would dangle once
 * FreeIfIdle has released it.
 */
#include "ProgramReportTools.h"

#include "StatusBarPanels.h"
#include "TFRT.h"

void ProgramReportTools::FreeIfIdle()
{
    // Exists is asked first, so without an instance there is no call to free one.
    if (TFRT::Exists())
        TFRT::FreeIfIdle();
}

void ProgramReportTools::ShowLodrin(const QString &rKey, const QString &title, const QString &fileName,
                                    StatusBarPanels *statusBar)
{
    TFRT::Instance()->ShowLodrin(rKey, title, fileName, statusBar);
}

void ProgramReportTools::PrintLodrin(const QString &rKey, const QString &title, const QString &fileName,
                                     StatusBarPanels *statusBar)
{
    TFRT::Instance()->PrintLodrin(rKey, title, fileName, statusBar);
}

void ProgramReportTools::DesignLodrin(const QString &rKey, const QString &title, const QString &fileName,
                                      StatusBarPanels *statusBar)
{
    TFRT::Instance()->DesignLodrin(rKey, title, fileName, statusBar);
}

QString ProgramReportTools::GetLodrinName(const QString &rKey, const QString &title, const QString &fileName,
                                          StatusBarPanels *)
{
    // The status bar is dropped, as this TFRT call is given none.
    return TFRT::Instance()->GetLodrinName(rKey, title, fileName);
}

void ProgramReportTools::ShowReport(const QString &rKey, TDBGridEh *grid, const QString &title,
                                    StatusBarPanels *statusBar, const QList<TColumnEh *> &columns)
{
    // TFRT gets the address of the caller's own list, so an empty list arrives as a pointer to an
    // empty list, not as null.
    TFRT::Instance()->ShowReport(rKey, grid, title, statusBar, &columns);
}

bool ProgramReportTools::ExportReport(const QString &rKey, TDBGridEh *grid, const QString &title,
                                      StatusBarPanels *statusBar, const QList<TColumnEh *> &columns,
                                      const QString &fileName)
{
    return TFRT::Instance()->ExportReport(rKey, grid, title, statusBar, &columns, fileName);
}
