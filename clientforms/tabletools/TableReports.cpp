// The reports menu, and print and export of the current grid, handed to
// the program's report tools.
#include "TableReports.h"

#include "TTT.h"

#include "AppState.h"
#include "CellEditors.h"
#include "CommaText.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ExportFileName.h"
#include "Hosting.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TableReportTools.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The report tools' settings live under this name.
const QString reportToolsName = QStringLiteral("FRT");

// Stored in an item's data() when the menu is built and read back by runReport with toInt(). An
// item without data reads as 0, which is tagPreview.
enum ReportTag { tagPreview = 0, tagPrint = 1, tagDesign = 3, tagCreate = 4 };

// Removes every ampersand, so "&Sales" becomes "Sales" before the text serves as a title and as
// part of a settings key.
QString withoutAccelerator(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Print and export pass no caption and so share one key; a menu report adds its caption. The
// template's folder is not part of the key.
QString reportKey(const QString &caption = QString())
{
    return MakePath(AppRegKey, reportToolsName, caption, true, CurrentUserID);
}

// The sub-menu of that caption at a level, made when missing.
QMenu *subMenu(QMenu *level, const QString &caption)
{
    // Only actions that carry a menu are compared, so a report with the same caption as a folder
    // is not mistaken for it.
    for (QAction *action : level->actions())
        if (action->menu() && action->text() == caption)
            return action->menu();
    return level->addMenu(caption);
}

// A new workbook named after the grid, in the documents folder when there
// is one (merely offering a name makes no folder), else in the home folder.
QString suggestedExportPath(const QString &title)
{
    // An empty documents location is not a directory either, so that case also falls through to
    // the home folder.
    if (QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).isDir())
        return defaultExportPath(title);
    return QDir::home().filePath(safeFileName(title) + QStringLiteral(".xlsx"));
}

QString chooseExportFileInDialog(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Экспорт таблицы"), suggested,
                       QStringLiteral("Книга Excel (*.xlsx);;Текст CSV (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without a suffix: "sales" becomes "sales.xlsx".
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().constFirst();
    // The export writes only these two formats: any other name becomes a workbook.
    return exportFormatOf(file) ? file : file + QStringLiteral(".xlsx");
}

} // namespace

TableReports::TableReports(TTT &tools) : m_tools(tools)
{
    ReportTools = &m_programReports;
    ChoosePrintColumns = ChoosePrintColumnsInDialog;
    ChooseExportFile = chooseExportFileInDialog;
    // The menu has no parent, so the destructor must delete it.
    PopupMenuReports = new QMenu;
    PopupMenuReports->setObjectName(QStringLiteral("PopupMenuReports"));
}

TableReports::~TableReports()
{
    delete PopupMenuReports;
}

// ---- reports menu ----

void TableReports::ActionReportsExecute(QObject *sender)
{
    // A sender that is not a QAction gives null here and is treated as a request for the menu.
    // Items are dispatched before m_menuShown is tested, because a chosen item fires while exec()
    // below is still running.
    auto *item = qobject_cast<QAction *>(sender);
    if (item && item != m_tools.ActionReports && item != m_tools.ActionDesignReports) {
        runReport(item);
        return;
    }
    // exec() runs its own event loop, so a second request can arrive while the menu is open.
    // Rebuilding then would delete the items on display.
    if (m_menuShown)
        return;
    buildReportsMenu(sender && sender == m_tools.ActionDesignReports);
    // Without a sender the menu is only filled, which is enough for RunReportShortcut to find its
    // items.
    if (!sender)
        return;
    m_menuShown = true;
    const auto shown = qScopeGuard([this] { m_menuShown = false; });
    PopupMenuReports->exec(QCursor::pos());
}

void TableReports::buildReportsMenu(bool designMode)
{
    PopupMenuReports->clear();
    // clear() drops the entries of sub-menus but not the QMenu objects, which are children of this
    // menu. Only direct children are deleted here, since each takes its nested menus with it.
    for (QMenu *old : PopupMenuReports->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    BeginWait();
    const auto wait = qScopeGuard([] { EndWait(); });
    QAction *design = m_tools.ActionDesignReports;
    // Set again on every build, because design mode hides this action further down.
    design->setVisible(m_tools.ActionReports->isVisible());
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
        // The folders of an entry become nested sub-menus: "Sales\Month\Totals.ext" gives Sales,
        // then Month, with the item Totals inside.
        QStringList parts = entry.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        const QString file = parts.takeLast();
        QMenu *level = PopupMenuReports;
        for (const QString &part : parts)
            level = subMenu(level, part);
        const QString caption = QFileInfo(file).completeBaseName();
        const QString name = ReportTools ? ReportTools->GetLodrinName(reportKey(caption), caption, path,
                                                                      m_tools.curStatusBar())
                                         : caption;
        QAction *report = level->addAction(designMode ? design->toolTip() + QLatin1Char(' ') + name : name);
        // The tool tip carries the template's path; runReport reads the file from there, so it
        // must stay a plain path.
        report->setToolTip(path);
        report->setData(designMode ? tagDesign : tagPreview);
        report->setProperty("imageIndex", designMode ? 117 : 103);
        // Numbering runs through all sub-menus in entry order: the first report gets Ctrl+1, the
        // ninth Ctrl+9, later ones none.
        if (shortcuts < 9)
            report->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + shortcuts++)));
        connect(report, &QAction::triggered, this, [this, report] { ActionReportsExecute(report); });
    }
    if (designMode) {
        design->setVisible(false);
        PopupMenuReports->addSeparator();
        QAction *create = PopupMenuReports->addAction(m_tools.ActionCreateReport->text());
        create->setToolTip(m_tools.ActionCreateReport->toolTip());
        create->setData(tagCreate);
        create->setProperty("imageIndex", 117);
        connect(create, &QAction::triggered, this, [this, create] { ActionReportsExecute(create); });
    } else if (design->isVisible() && design->isEnabled()) {
        PopupMenuReports->addSeparator();
        // This is the tools' own action, not a copy. The menu does not own it, so clear() removes
        // it without deleting it.
        PopupMenuReports->addAction(design);
    }
}

namespace {

// Searches depth first and returns the first match. Items without a shortcut are skipped, so an
// empty key finds nothing.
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

// Looks in the menu as last built, so before the first build it returns false. trigger() takes the
// same path as a click on the item.
bool TableReports::RunReportShortcut(const QKeySequence &key)
{
    QAction *report = reportOfShortcut(PopupMenuReports, key);
    if (report)
        report->trigger();
    return report;
}

void TableReports::runReport(QAction *item)
{
    const int tag = item->data().toInt();
    const QString file = item->toolTip();
    // The path is tested again at the moment of running. A new template has no file yet and skips
    // the test.
    if (tag != tagCreate && !IsFR(file))
        return;
    if (!ReportTools)
        return;
    BusyWait = true;
    BeginWait();
    m_tools.ActionReports->setEnabled(false);
    // Undoes the three settings above on every way out, including an exception from the report
    // tools.
    const auto restore = qScopeGuard([this] {
        m_tools.ActionReports->setEnabled(true);
        EndWait();
        BusyWait = false;
    });
    const QString caption = withoutAccelerator(item->text());
    const QString key = reportKey(caption);
    StatusBarPanels *statusBar = m_tools.curStatusBar();
    switch (tag) {
    case tagPreview: ReportTools->ShowLodrin(key, caption, file, statusBar); break;
    case tagPrint: ReportTools->PrintLodrin(key, caption, file, statusBar); break;
    case tagDesign: ReportTools->DesignLodrin(key, caption, file, statusBar); break;
    case tagCreate: ReportTools->DesignLodrin(key, QString(), QString(), statusBar); break;
    default: break;
    }
}

// ---- print and export ----

QString TableReports::gridTitle(TDBGridEh *grid)
{
    // The grid's tool tip comes first, then the table name found by the data source's tag. The
    // host sees that result and replaces it only when TitleQuestion returns true.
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

void TableReports::ActionTablePrintExecute()
{
    printOrExport(false);
}

void TableReports::ActionExportToExcelExecute()
{
    printOrExport(true);
}

void TableReports::printOrExport(bool exporting)
{
    QAction *busy = m_tools.ActionShowReport;
    DataSet *data = m_tools.curDataSource();
    // A disabled ActionShowReport means a print or export is already running. When PostTable
    // returns false nothing is started.
    if (!busy->isEnabled() || !m_tools.curDBGrid() || !data || !PostTable(data))
        return;
    // The column dialog takes the focus for a while: keep the grid at hand.
    const QPointer<TDBGridEh> grid = m_tools.curDBGrid();
    const QPointer<StatusBarPanels> statusBar = m_tools.curStatusBar();
    BusyWait = true;
    busy->setEnabled(false);
    // Tells the guard whether an EndWait is still owed. Waiting begins only after the column and
    // file dialogs, so leaving at either of them must not end a wait that never began.
    bool waiting = false;
    const auto restore = qScopeGuard([&] {
        busy->setEnabled(true);
        BusyWait = false;
        SetStatusText(statusBar, QString(), 0);
        if (waiting)
            EndWait();
    });
    const QList<TColumnEh *> columns = ChoosePrintColumns ? ChoosePrintColumns(grid) : QList<TColumnEh *>();
    // The grid may have been destroyed while the dialog was open; the QPointer is then null, and
    // gridTitle must not be reached.
    if (columns.isEmpty() || !grid)
        return;
    const QString title = gridTitle(grid);
    // Printing leaves the name empty. An export without a ChooseExportFile handler also gets an
    // empty name and stops like a cancelled one.
    const QString file = exporting && ChooseExportFile ? ChooseExportFile(grid, suggestedExportPath(title)) : QString();
    if (exporting && file.isEmpty())
        return;
    BeginWait();
    waiting = true;
    if (!exporting) {
        if (ReportTools)
            ReportTools->ShowReport(reportKey(), grid, title, statusBar, columns);
        return;
    }
    SetStatusText(statusBar, GetStr(9174), 0);
    // Without report tools this is false, so the user gets the failure message.
    const bool written = ReportTools && ReportTools->ExportReport(reportKey(), grid, title, statusBar, columns, file);
    // Ended before the message appears, and the flag is cleared so that the guard does not end the
    // wait twice. ActionShowReport stays disabled until the message call returns.
    EndWait();
    waiting = false;
    if (written)
        ShowMessageDlg(QStringLiteral("Таблица сохранена в файл\n%1").arg(QDir::toNativeSeparators(file)),
                       QMessageBox::Information, QMessageBox::Ok);
    else
        ShowMessageDlg(GetStr(9175), QMessageBox::Critical, QMessageBox::Ok);
}
