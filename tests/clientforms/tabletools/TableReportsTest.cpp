/*
 * These tests trigger the table tools' own report, print and export actions and check what reaches
 * the report tools. The fixture plugs in a recorder and a scripted file chooser, then focuses the
 * grid; a test triggers an action and compares the recorded calls, the messages and the shared
 * BusyWait flag. Some tests replace the column choice with a lambda, and the last one puts a real
 * exporter in the recorder's place. Where a state guard is used, it is declared before the fixture
 * and so outlives it.
 */
#include "ToolsFixture.h"

#include "AppState.h"
#include "CommonTexts.h"
#include "PrivateSettings.h"
#include "ProgramReportTools.h"
#include "Reg.h"
#include "TFormTableCols.h"
#include "TestProgramState.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Report tools that only note what they were asked to do.
class RecordingReports : public TableReportTools
{
public:
    // One entry for each call, in call order, starting with a word for the method that was called.
    QStringList calls;
    // Columns and title are overwritten by each grid report or export, so they describe the latest
    // one only. The pointers are borrowed and nothing here deletes them.
    QList<TColumnEh *> columns;
    QString title;
    bool exportResult = true;

    void ShowLodrin(const QString &, const QString &title, const QString &file, StatusBarPanels *) override
    {
        // Only the file name is kept, because the folder is a temporary one whose path differs
        // from run to run.
        calls << "show " + title + " " + QFileInfo(file).fileName();
    }
    void PrintLodrin(const QString &, const QString &title, const QString &file, StatusBarPanels *) override
    {
        calls << "print " + title + " " + QFileInfo(file).fileName();
    }
    void DesignLodrin(const QString &, const QString &title, const QString &file, StatusBarPanels *) override
    {
        // The bar keeps title and file apart even when both are empty: a new template is recorded
        // as "design |".
        calls << "design " + title + "|" + file;
    }
    QString GetLodrinName(const QString &, const QString &title, const QString &, StatusBarPanels *) override
    {
        // The added word proves that the captions come from this method and not straight from the
        // file: "Журнал" is listed as "Отчёт Журнал".
        return "Отчёт " + title;
    }
    void ShowReport(const QString &, TDBGridEh *, const QString &t, StatusBarPanels *,
                    const QList<TColumnEh *> &c) override
    {
        calls << "grid";
        title = t;
        columns = c;
    }
    bool ExportReport(const QString &, TDBGridEh *, const QString &t, StatusBarPanels *,
                      const QList<TColumnEh *> &c, const QString &file) override
    {
        // Noted before the result is returned, so an export that is told to fail still leaves its
        // entry.
        calls << "export " + file;
        title = t;
        columns = c;
        return exportResult;
    }
};

// Makes an empty file together with its parent folders, so "Карты/Выдача.fr3" needs no separate
// step for "Карты". The content is irrelevant, as the recorder does not open it.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// The menu as text: items by caption, sub-menus in brackets, shortcuts after '@'.
QStringList menuText(QMenu *menu)
{
    QStringList items;
    for (QAction *action : menu->actions()) {
        // The order of the checks matters: a sub-menu is also an action with a caption, and
        // treated as a plain item it would hide the reports inside it.
        if (action->isSeparator())
            items << "-";
        else if (action->menu())
            items << "[" + action->text() + ": " + menuText(action->menu()).join(", ") + "]";
        else
            items << action->text() + (action->shortcut().isEmpty() ? "" : "@" + action->shortcut().toString());
    }
    return items;
}

// Gives field names rather than titles, so a test may change a title and still recognise the
// column.
QStringList captionsOf(const QList<TColumnEh *> &columns)
{
    QStringList captions;
    for (TColumnEh *column : columns)
        captions << column->fieldName();
    return captions;
}

class ReportsFixture : public ToolsFixture
{
public:
    ReportsFixture()
    {
        // The tools get the address of the member, not a copy, so a test reads exactly what they
        // called.
        tools.Reports().ReportTools = &reports;
        // The suggestion is noted before the answer is given. A test can thus tell a chooser that
        // was never asked from one that was cancelled.
        tools.Reports().ChooseExportFile = [this](QWidget *, const QString &suggested) {
            offered << suggested;
            return exportFile;
        };
        // The base fixture leaves the focus on another widget, and the tools work on the grid only
        // once it is current.
        focusGrid();
    }
    RecordingReports reports;
    QStringList offered;
    QString exportFile = QStringLiteral("/tmp/Строки.xlsx"); // what the user chooses; empty: cancels
};

} // namespace

// ---- reports menu ----

// Only templates of the folder are offered: a script or a document beside
// them is never listed and never run.
TEST(TableReports, MenuListsOnlyTemplates)
{
    // Three templates and three other files. "Прочее" holds no template at all, so it must not
    // appear even as an empty sub-menu.
    QTemporaryDir folder;
    for (const char *name : {"Журнал.fr3", "Карты/Выдача.fr3", "Карты/Возврат.fr3", "run.sh", "notes.pdf",
                             "Прочее/readme.txt"})
        touch(folder.filePath(QString::fromUtf8(name)));
    const ProgramStateGuard programState({.reportsFolder = folder.path() + "/"});
    ReportsFixture f;
    // Without an action the slot fills the menu; the forged action below goes through the same
    // slot to ask for a report.
    f.tools.Reports().ActionReportsExecute(nullptr);
    // Numbering runs on into the sub-menu: the top report takes 1, then the two under "Карты" take
    // 2 and 3. These come in alphabetical order although they were created the other way round.
    EXPECT_EQ(menuText(f.tools.Reports().PopupMenuReports),
              QStringList({"Отчёт Журнал@Ctrl+1", "[Карты: Отчёт Возврат@Ctrl+2, Отчёт Выдача@Ctrl+3]", "-",
                           "Редактировать отчет..."}));

    QAction *journal = f.tools.Reports().PopupMenuReports->actions().first();
    EXPECT_EQ(journal->toolTip(), folder.filePath("Журнал.fr3"));
    journal->trigger();
    EXPECT_EQ(f.reports.calls, QStringList({"show Отчёт Журнал Журнал.fr3"}));

    // An item that names anything but a template does nothing.
    QAction forged("run");
    // The script really exists in the reports folder, so its existence and place are not enough to
    // have it run. The count stays at 1, the call made by the first item.
    forged.setToolTip(folder.filePath("run.sh"));
    forged.setData(0);
    f.tools.Reports().ActionReportsExecute(&forged);
    EXPECT_EQ(f.reports.calls.size(), 1);
}

TEST(TableReports, NineShortcutsAndTheDesignMenu)
{
    QTemporaryDir folder;
    // The numbers are padded to two digits so that order by name equals order by number; unpadded,
    // R10 would come before R2.
    for (int i = 1; i <= 10; ++i)
        touch(folder.filePath(QStringLiteral("R%1.fr3").arg(i, 2, 10, QLatin1Char('0'))));
    const ProgramStateGuard programState({.reportsFolder = folder.path() + "/"});
    ReportsFixture f;
    f.tools.Reports().ActionReportsExecute(nullptr);
    const QStringList items = menuText(f.tools.Reports().PopupMenuReports);
    EXPECT_EQ(items[8], "Отчёт R09@Ctrl+9");
    EXPECT_EQ(items[9], "Отчёт R10"); // the tenth has no shortcut
    EXPECT_EQ(items.last(), "Редактировать отчет...");

    // Ctrl+2 runs the second report while the program is active.
    QTest::keyClick(f.grid, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(f.reports.calls, QStringList({"show Отчёт R02 R02.fr3"}));

    // Queued before the trigger: if the menu holds the trigger in an event loop of its own, the
    // close is delivered from that loop and the test goes on.
    QTimer::singleShot(0, f.tools.Reports().PopupMenuReports, &QMenu::close);
    f.tools.ActionDesignReports->trigger();
    const QStringList design = menuText(f.tools.Reports().PopupMenuReports);
    EXPECT_EQ(design.first(), "Редактировать Отчёт R01@Ctrl+1");
    EXPECT_EQ(design.mid(design.size() - 2), QStringList({"-", "Создать отчет..."}));
    f.tools.Reports().PopupMenuReports->actions().last()->trigger();
    EXPECT_EQ(f.reports.calls.last(), "design |"); // an empty template
}

// ---- print and export ----

// The stored choice decides: a column not to print, or with an empty
// title, is left out; the host may give the title.
TEST(TableReports, PrintTakesTheStoredColumnChoice)
{
    PrivateSettings settings;
    const ProgramStateGuard programState({.userId = 7, .appRegKey = "Software\\Gardix\\Test"});
    ReportsFixture f;
    TReg reg;
    // The choice is kept per grid and per field, so the key is the grid's own key followed by the
    // field name.
    ASSERT_TRUE(reg.OpenKey(ColumnCommands::GridKey(f.grid) + "\\NAME", true));
    reg.WriteBool("Print", false);
    // A single blank has to count as an empty title. Of the four columns NAME falls to the stored
    // choice and FLAG to its title, which leaves ID and N.
    f.grid->columnByField("FLAG")->setTitleCaption(" ");
    f.form.title = "Строки";
    // The column dialog opens in print mode with the stored ticks: OK.
    QTimer::singleShot(0, [] {
        // The cast leaves any other modal window alone. The click is queued beforehand because the
        // dialog blocks the trigger below until it is closed.
        if (auto *dialog = qobject_cast<TFormTableCols *>(QApplication::activeModalWidget()))
            dialog->ButtonOkClick(true);
    });
    f.tools.ActionTablePrint->trigger();
    EXPECT_EQ(f.reports.calls, QStringList({"grid"}));
    EXPECT_EQ(captionsOf(f.reports.columns), QStringList({"ID", "N"}));
    EXPECT_EQ(f.reports.title, "Строки");
    EXPECT_FALSE(BusyWait);
    EXPECT_TRUE(f.tools.ActionShowReport->isEnabled());
}

TEST(TableReports, NoColumnsNoReportAndAFailedExportIsTold)
{
    ReportsFixture f;
    f.tools.Reports().ChoosePrintColumns = [](TDBGridEh *) { return QList<TColumnEh *>(); }; // cancelled
    f.tools.ActionExportToExcel->trigger();
    EXPECT_TRUE(f.reports.calls.isEmpty());
    EXPECT_TRUE(f.offered.isEmpty()) << "no file is asked for without columns";
    EXPECT_FALSE(BusyWait);

    // The first attempt recorded nothing, so the single entry expected below belongs to this
    // second one.
    f.tools.Reports().ChoosePrintColumns = [](TDBGridEh *grid) { return grid->columns(); };
    f.reports.exportResult = false;
    f.tools.ActionExportToExcel->trigger();
    EXPECT_EQ(f.reports.calls, QStringList({"export /tmp/Строки.xlsx"}));
    EXPECT_EQ(f.messages, QStringList({GetStr(9175)}));
    // No status text may stay behind after the failure.
    EXPECT_TRUE(f.status->panelText(0).isEmpty());
}

// The export asks where the file goes, offering a new workbook named after
// the grid, and says where it went; a cancelled choice exports nothing.
TEST(TableReports, ExportAsksForTheFileAndSaysWhereItWent)
{
    PrivateSettings settings;
    ReportsFixture f;
    f.form.title = "Строки";
    f.tools.Reports().ChoosePrintColumns = [](TDBGridEh *grid) { return grid->columns(); };
    // An empty path cancels at the second step: the columns are already chosen, so the chooser is
    // asked once and the exporter is not reached.
    f.exportFile.clear();
    f.tools.ActionExportToExcel->trigger();
    ASSERT_EQ(f.offered.size(), 1);
    // Only the name is compared, since the suggested folder is not part of this rule.
    EXPECT_EQ(QFileInfo(f.offered[0]).fileName(), "Строки.xlsx");
    EXPECT_TRUE(f.reports.calls.isEmpty());
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_FALSE(BusyWait);

    f.exportFile = QStringLiteral("/tmp/Строки.xlsx");
    f.tools.ActionExportToExcel->trigger();
    EXPECT_EQ(f.reports.calls, QStringList({"export /tmp/Строки.xlsx"}));
    EXPECT_EQ(f.messages, QStringList({"Таблица сохранена в файл\n/tmp/Строки.xlsx"}));
    EXPECT_TRUE(f.tools.ActionShowReport->isEnabled());
}

// Through the real export library: the file holds the chosen columns only.
TEST(TableReports, ExportWritesOnlyTheChosenColumns)
{
    PrivateSettings settings;
    const ProgramStateGuard programState({.appRegKey = "Software\\Gardix\\Test"});
    ReportsFixture f;
    QTemporaryDir out;
    ProgramReportTools program;
    // The .csv name gives plain text, which the test can read back line by line.
    f.exportFile = out.filePath("rows.csv");
    f.tools.Reports().ReportTools = &program;
    f.tools.Reports().ChoosePrintColumns = [&](TDBGridEh *grid) {
        return QList<TColumnEh *>({grid->columnByField("NAME"), grid->columnByField("N")});
    };
    f.tools.ActionExportToExcel->trigger();
    QFile file(f.exportFile);
    // The collected messages are printed on failure, because a failed export gives its reason
    // there.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.messages.join("; ").toStdString();
    // The byte order mark is removed, or the first caption would not match. Skipping empty parts
    // drops the piece after the last line break.
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    // The heading uses the display labels set by the base fixture, and the rows follow the table's
    // index on N.
    EXPECT_EQ(lines, QStringList({"Название;Порядок", "Alpha;1", "Beta;2", "Gamma;3", "Delta;4"}));
}
