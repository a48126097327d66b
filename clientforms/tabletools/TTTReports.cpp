// The reports menu, and print and export of the current grid, handed to
// the program's report tools.
#include "TTT.h"

#include "AppState.h"
#include "CommaText.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "Hosting.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TableReportTools.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QWidget>

namespace {

// The report tools' settings live under this name.
const QString reportToolsName = QStringLiteral("FRT");

// The value sits in the action's data, and runReport reads it with toInt(). An action that carries
// no data therefore counts as tagPreview.
enum ReportTag { tagPreview = 0, tagPrint = 1, tagDesign = 3, tagCreate = 4 };

// Every ampersand goes, a doubled one too: "&Sales" gives "Sales".
QString withoutAccelerator(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Each report has its own key, ending in its caption. Print and export of a grid pass no caption
// and so share one key.
QString reportKey(const QString &caption = QString())
{
    return MakePath(AppRegKey, reportToolsName, caption, true, CurrentUserID);
}

// The sub-menu of that caption at a level, made when missing.
QMenu *subMenu(QMenu *level, const QString &caption)
{
    // Only actions that own a menu are compared, so a report with the same caption as a folder is
    // not mistaken for it. Two entries under "Sales\" end up in one sub-menu.
    for (QAction *action : level->actions())
        if (action->menu() && action->text() == caption)
            return action->menu();
    return level->addMenu(caption);
}

} // namespace

QString TTT::GridKey(const TDBGridEh *grid)
{
    const QString key = MakePath(AppRegKey, grid->window()->objectName(), grid->objectName(), true, CurrentUserID);
    // The leading backslash is added only when missing: "A\B" becomes "\A\B", while "\A\B" stays
    // as it is.
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

// ---- reports menu ----

void TTT::ActionReportsExecute(QObject *sender)
{
    // The items made by buildReportsMenu come back here as sender and are run. The two menu
    // actions, or no sender at all, lead to building the menu.
    auto *item = qobject_cast<QAction *>(sender);
    if (item && item != ActionReports && item != ActionDesignReports) {
        runReport(item);
        return;
    }
    // exec() below runs its own event loop, so another call can arrive while the menu is open.
    // Building again then would delete the actions on show.
    if (m_reportsMenuShown)
        return;
    buildReportsMenu(sender && sender == ActionDesignReports);
    // Without a sender the menu is only rebuilt, not shown, which gives runReportShortcut its
    // actions to search.
    if (!sender)
        return;
    m_reportsMenuShown = true;
    const auto shown = qScopeGuard([this] { m_reportsMenuShown = false; });
    PopupMenuReports->exec(QCursor::pos());
}

void TTT::buildReportsMenu(bool designMode)
{
    PopupMenuReports->clear();
    // clear() drops the actions but leaves the sub-menu objects, which would pile up with each
    // build. Deeper sub-menus are children of these and go with them.
    for (QMenu *old : PopupMenuReports->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    BeginWait();
    const auto wait = qScopeGuard([] { EndWait(); });
    // A design-mode build hides this action at its end, so its visibility is set afresh here
    // before it is tested below.
    ActionDesignReports->setVisible(ActionReports->isVisible());
    const QString folder = ReportsFolder;
    int shortcuts = 0;
    const QStringList entries = folder.isEmpty() ? QStringList() : FromCommaText(GetAppReports(folder));
    for (const QString &entry : entries) {
        if (entry == QLatin1String("-")) {
            PopupMenuReports->addSeparator();
            continue;
        }
        // Only templates are offered: no other file of the folder is ever
        // run or opened from the menu.
        const QString path = QDir(folder).filePath(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!IsFR(path))
            continue;
        QStringList parts = entry.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        // The last part is the file and the parts before it are menu levels: "Sales\Month\Total.x"
        // puts "Total" into Sales, then Month.
        const QString file = parts.takeLast();
        QMenu *level = PopupMenuReports;
        for (const QString &part : parts)
            level = subMenu(level, part);
        const QString caption = QFileInfo(file).completeBaseName();
        const QString name = ReportTools ? ReportTools->GetLodrinName(reportKey(caption), caption, path, m_statusBar)
                                         : caption;
        QAction *report = level->addAction(designMode ? ActionDesignReports->toolTip() + QLatin1Char(' ') + name : name);
        // The tool tip is more than a hint: runReport takes the template's path from it.
        report->setToolTip(path);
        report->setData(designMode ? tagDesign : tagPreview);
        report->setProperty("imageIndex", designMode ? 117 : 103);
        // The first nine reports get Ctrl+1 to Ctrl+9, counted across all sub-menus. Separators
        // and skipped files use up no number, and a tenth report gets no shortcut.
        if (shortcuts < 9)
            report->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + shortcuts++)));
        connect(report, &QAction::triggered, this, [this, report] { ActionReportsExecute(report); });
    }
    if (designMode) {
        ActionDesignReports->setVisible(false);
        PopupMenuReports->addSeparator();
        QAction *create = PopupMenuReports->addAction(ActionCreateReport->text());
        create->setToolTip(ActionCreateReport->toolTip());
        // This item's tool tip is no path, so its tag is what lets it past the template test in
        // runReport.
        create->setData(tagCreate);
        create->setProperty("imageIndex", 117);
        connect(create, &QAction::triggered, this, [this, create] { ActionReportsExecute(create); });
    } else if (ActionDesignReports->isVisible() && ActionDesignReports->isEnabled()) {
        PopupMenuReports->addSeparator();
        PopupMenuReports->addAction(ActionDesignReports);
    }
}

namespace {

// Searches depth first in menu order, and the first match wins. Actions without a shortcut are
// passed over, so an empty key finds nothing.
QAction *reportOfShortcut(QMenu *menu, const QKeySequence &key)
{
    for (QAction *action : menu->actions()) {
        if (action->menu()) {
            if (QAction *found = reportOfShortcut(action->menu(), key))
                return found;
        } else if (!action->shortcut().isEmpty() && action->shortcut() == key) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

bool TTT::runReportShortcut(const QKeySequence &key)
{
    // The search covers the menu as last built. After a design-mode build the same keys open the
    // reports for design.
    QAction *report = reportOfShortcut(PopupMenuReports, key);
    if (report)
        report->trigger();
    return report;
}

void TTT::runReport(QAction *item)
{
    const int tag = item->data().toInt();
    const QString file = item->toolTip();
    if (tag != tagCreate && !IsFR(file))
        return;
    if (!ReportTools)
        return;
    BusyWait = true;
    BeginWait();
    ActionReports->setEnabled(false);
    // The guard undoes all three settings on every way out, including an exception from the report
    // tools.
    const auto restore = qScopeGuard([this] {
        ActionReports->setEnabled(true);
        EndWait();
        BusyWait = false;
    });
    const QString caption = withoutAccelerator(item->text());
    const QString key = reportKey(caption);
    switch (tag) {
    case tagPreview: ReportTools->ShowLodrin(key, caption, file, m_statusBar); break;
    case tagPrint: ReportTools->PrintLodrin(key, caption, file, m_statusBar); break;
    case tagDesign: ReportTools->DesignLodrin(key, caption, file, m_statusBar); break;
    // A new report has neither caption nor file yet, so both go empty; the key still holds the
    // menu item's own caption.
    case tagCreate: ReportTools->DesignLodrin(key, QString(), QString(), m_statusBar); break;
    default: break;
    }
}

// ---- print and export ----

QString TTT::gridTitle(TDBGridEh *grid)
{
    // The grid's tool tip comes first, then the name of its table. The host is asked last and
    // replaces the title only when it answers true.
    QString title = grid->toolTip();
    if (title.isEmpty() && grid->dataSource())
        title = GetTableNameW(grid->dataSource()->tag());
    if (TableToolsHost *host = MainHost()) {
        TTitle question(grid);
        question.Title = title;
        if (host->TitleQuestion(question))
            title = question.Title;
    }
    return title;
}

void TTT::ActionTablePrintExecute()
{
    printOrExport(false);
}

void TTT::ActionExportToExcelExecute()
{
    printOrExport(true);
}

void TTT::printOrExport(bool exporting)
{
    // PostTable stands last so that a pending edit is posted only when the other conditions hold.
    // If the post fails, nothing is printed.
    if (!ActionShowReport->isEnabled() || !m_grid || !m_dataSource || !PostTable(m_dataSource))
        return;
    // The column dialog takes the focus for a while: keep the grid at hand.
    const QPointer<TDBGridEh> grid = m_grid;
    const QPointer<StatusBarPanels> statusBar = m_statusBar;
    BusyWait = true;
    ActionShowReport->setEnabled(false);
    // Tells the guard whether a BeginWait is still open, as the guard is set up before the wait
    // starts.
    bool waiting = false;
    const auto restore = qScopeGuard([&] {
        ActionShowReport->setEnabled(true);
        BusyWait = false;
        SetStatusText(statusBar, QString(), 0);
        if (waiting)
            EndWait();
    });
    const QList<TColumnEh *> columns = ChoosePrintColumns ? ChoosePrintColumns(grid) : QList<TColumnEh *>();
    // No columns means that no dialog is set or none were chosen. The grid is tested again because
    // it may have been destroyed while the dialog was open.
    if (columns.isEmpty() || !grid)
        return;
    BeginWait();
    waiting = true;
    const QString title = gridTitle(grid);
    if (!exporting) {
        if (ReportTools)
            ReportTools->ShowReport(reportKey(), grid, title, statusBar, columns);
        return;
    }
    SetStatusText(statusBar, GetStr(9174), 0);
    if (!ReportTools || !ReportTools->ExportReport(reportKey(), grid, title, statusBar, columns)) {
        // The wait ends before the message box opens, and the flag is cleared so that the guard
        // does not end it a second time.
        EndWait();
        waiting = false;
        ShowMessageDlg(GetStr(9175), QMessageBox::Critical, QMessageBox::Ok);
    }
}
