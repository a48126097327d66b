// The report generator's main window on a real database, offscreen.
#include "ReportsWindowFixture.h"

#include "AppState.h"
#include "CommonRights.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "ProgramEntry.h"
#include "ReportTrees.h"
#include "Reg.h"
#include "StartUp.h"
#include "CreateAddFields.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "StatusBarPanels.h"
#include "TFRT.h"
#include "Win1251.h"
#include "TPanelFFind.h"
#include "ToolBarOverflow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

TEST(ReportsFormMain, AnOperatorWithoutTheProgramsRightIsTurnedAwayAndJournaled)
{
    ReportsWindowFixture f;
    const int id = f.addOperator(QStringLiteral("Картотека"), {"RIGHT_CARDS"});
    f.create();
    f.logIn(id);
    EXPECT_FALSE(MayUseProgram(*f.dm));
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT PUSER FROM EVENTS WHERE EVENT=2 AND COMMENTTYPE=3")),
              QStringList{QString::number(id)});
}

TEST(ReportsFormMain, AnOperatorRestrictedToAFirmSeesNoneOfTheOthersOwners)
{
    ReportsWindowFixture f;
    const int reports = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_REPORTS"));
    // Firm 6 is held by another right type, so the no-holder rule does not grant it.
    f.db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Склад', ' %1/0/3 6/-6/2 ')").arg(reports),
              QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Вектор', ' %1/0/3 5/-6/2 ')").arg(reports),
              QStringLiteral("INSERT INTO USERS (NAME, PRIGHTTYPE) VALUES ('Вектор', 2)")});
    const int id = f.db.scalar(QStringLiteral("SELECT ID FROM USERS WHERE NAME='Вектор'")).toInt();
    f.seedSite(id);
    f.start(id);
    EXPECT_EQ(f.form->CFirmFilter, QStringLiteral("(not(((PFirm=6))))"));
    QList<int> owners;
    ForEachRecord(f.form->Tables().TableCards,
                  [&owners](DataSet &d) { owners << d.fieldByName(QStringLiteral("ID"))->asInteger(); });
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (QList<int>{101, 102}));
    EXPECT_EQ(ReportsWindowFixture::dump(f.form->TreeViewCards).filter(QStringLiteral("Орбита")), QStringList());

    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    f.form->ActionRunExecute();
    // Rows without an owner stay; the hidden firm's owner's row goes.
    EXPECT_EQ(f.shownHours(), (QList<int>{32, 13, 12, 10, 9, 8})) << "the owner condition reaches the journal";
}

TEST(ReportsFormMain, TreesShowTheSiteAsTheOperatorKnowsIt)
{
    ReportsWindowFixture f;
    f.startSeeded();
    const QString system = f.db.scalar(QStringLiteral("SELECT NAME FROM SYSTEMS ORDER BY ID")).toString();
    // Controllers named "group|name" share a group node; a sub-panel sits
    // under its parent panel; the device with PAR1 set is no filter object.
    EXPECT_EQ(ReportsWindowFixture::dump(f.form->TreeViewAllObjects),
              QStringList{system} + lines({"  Север", "    Ворота 1", "      Панель 11", "        Панель 12",
                                           "        Считыватель 21", "    Ворота 2", "  Склад", "    Панель 13",
                                           "      Считыватель 22", "  Офис", "  Холл"}));
    // On the plan: the kind 12 object is left out, the kind 24 object is a
    // device, and the device whose panel is on the plan sits under it.
    EXPECT_EQ(ReportsWindowFixture::dump(f.form->TreeViewObjects),
              QStringList{system} + lines({"  Этаж 1", "    Панель 11", "      Считыватель 21", "    Считыватель 22",
                                           "    Холл"}));
    QTreeWidgetItem *onPlan = ReportsWindowFixture::node(f.form->TreeViewObjects, QStringLiteral("Считыватель 22"));
    EXPECT_EQ(GetTreeData(onPlan).ObjectType, 1);
    EXPECT_EQ(GetTreeData(onPlan).PObject, -22);
    for (QTreeWidget *zones : {f.form->TreeViewAZones, f.form->TreeViewAZonesIn, f.form->TreeViewAZonesOut})
        EXPECT_EQ(ReportsWindowFixture::dump(zones), QStringList{zones->toolTip()} + lines({"  Офис", "  Холл"}));

    const QStringList events = ReportsWindowFixture::dump(f.form->TreeViewEvents);
    EXPECT_EQ(events.value(0), QStringLiteral("События"));
    QTreeWidgetItem *granted = nullptr;
    for (QTreeWidgetItemIterator it(f.form->TreeViewEvents); *it; ++it)
        if (GetTreeData(*it).ObjectType == rkEvent && GetTreeData(*it).PObject == -100)
            granted = *it;
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(granted->parent()->parent(), f.form->TreeViewEvents->topLevelItem(0)) << "events sit under their category";
    EXPECT_GT(granted->childCount(), 1) << "with the comment types that belong to the event";
    EXPECT_EQ(GetTreeData(granted->child(1)).ObjectType, 100);

    const QStringList systemTree = ReportsWindowFixture::dump(f.form->TreeViewSystems);
    EXPECT_TRUE(systemTree.contains(QStringLiteral("  Оператор")));
    EXPECT_TRUE(systemTree.contains(QStringLiteral("  ПК-1")));
    EXPECT_TRUE(systemTree.contains(QStringLiteral("  ") + GetAppNameW(6, 0)));
    EXPECT_FALSE(systemTree.contains(QStringLiteral("  ") + GetAppNameW(7, 0))) << "the shell is not among the programs";
}

TEST(ReportsFormMain, TickingAWholeTreeSwitchesItsFilterOffAndUntickingSwitchesItOn)
{
    ReportsWindowFixture f;
    f.startSeeded();
    QTreeWidget *tree = f.form->TreeViewEvents;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    tree->setCurrentItem(root);
    ReportsWindowFixture::tick(root, false);
    EXPECT_TRUE(f.form->ActionFilterEvent->isChecked());
    EXPECT_TRUE(f.form->ActionFilter->isChecked()) << "a member switched on checks its group";
    ReportsWindowFixture::tick(root, true);
    EXPECT_FALSE(f.form->ActionFilterEvent->isChecked()) << "everything ticked: no event filter";
    QTreeWidgetItem *one = root->child(0)->child(0);
    tree->setCurrentItem(one);
    ReportsWindowFixture::tick(one, false);
    EXPECT_TRUE(f.form->ActionFilterEvent->isChecked());
    EXPECT_EQ(f.form->PageControl->currentWidget(), f.form->TabSheetEvents);
}

// The menus show captions only: the dash that groups the table's moves is a
// separator line.
TEST(ReportsFormMain, MenusShowNoDashItems)
{
    ReportsWindowFixture f;
    f.startSeeded();
    for (QMenu *menu : {f.form->ActionMenuItemFile, f.form->ActionMenuItemTable, f.form->ActionMenuItemHelp})
        for (QAction *action : menu->actions())
            EXPECT_TRUE(action->isSeparator() || action->text() != QLatin1String("-"))
                << menu->title().toStdString() << " " << action->objectName().toStdString();
}

TEST(ReportsFormMain, TheJournalRunsInEitherOrderAndIsCounted)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    m.ComboBoxOrderBy->setCurrentIndex(1);
    m.ActionRunExecute();
    EXPECT_EQ(f.shownHours(), (QList<int>{8, 9, 10, 11, 12, 13, 32}));
    m.ComboBoxOrderBy->setCurrentIndex(0);
    m.ActionRunExecute();
    EXPECT_EQ(f.shownHours(), (QList<int>{32, 13, 12, 11, 10, 9, 8}));
    m.ActionEventCountExecute();
    EXPECT_EQ(m.ActionEventCount->text(), QStringLiteral("7"));

    // A condition over the owner's firm names a column of the view only: the
    // count over the bare table fails and the view's is shown.
    m.ActionFilterFirm->setChecked(true);
    {
        const QSignalBlocker quiet(m.TreeViewCards);
        ReportsWindowFixture::untickAll(m.TreeViewCards);
        ReportsWindowFixture::tick(ReportsWindowFixture::node(m.TreeViewCards, QStringLiteral("Орбита")), true);
    }
    m.TreeViewCardsClick();
    m.ActionRunExecute();
    EXPECT_EQ(m.ActionEventCount->text(), QStringLiteral("Всего событий")) << "a run resets the count";
    m.ActionEventCountExecute();
    EXPECT_EQ(m.ActionEventCount->text(), QStringLiteral("1"));

    TTitle title(m.DBGridEvents);
    title.Title = QStringLiteral("Журнал событий");
    EXPECT_TRUE(m.TitleQuestion(title));
    EXPECT_EQ(title.Title, QStringLiteral("Журнал событий с 10.03.2026 по 12.03.2026"));
}

// The status bar counts the rows the run selected, each run anew, also past
// the query's window; a reversed period is told and selects none, rather
// than leaving the previous period's rows in the grid.
TEST(ReportsFormMain, TheStatusBarCountsEachRunAndAReversedPeriodShowsNoRows)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    // Shown, as the operator sees it: a run puts the focus in the journal's grid.
    m.show();
    m.activateWindow();
    const auto runShown = [&m] {
        m.ActionRunExecute();
        QApplication::processEvents();
    };
    const struct
    {
        const char *from, *to;
        int rows;
    } runs[] = {{"10.03.2026", "12.03.2026", 7}, {"10.03.2026", "10.03.2026", 6}, {"12.03.2026", "10.03.2026", 0},
                {"10.03.2026", "12.03.2026", 7}};
    for (const auto &run : runs) {
        SCOPED_TRACE(std::string(run.from) + " - " + run.to);
        f.messages.clear();
        f.setPeriod(QString::fromLatin1(run.from), QString::fromLatin1(run.to));
        runShown();
        EXPECT_EQ(f.shownHours().size(), run.rows);
        EXPECT_EQ(m.StatusBar->panelText(4), FormatStr(9301, {run.rows}));
        EXPECT_EQ(f.messages.size(), run.rows == 0 ? 1 : 0) << f.messages.join('\n').toStdString();
    }
    // Rows past the query's window are counted too.
    QStringList more;
    for (int i = 0; i < 250; ++i)
        more << QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (%1, %2, 100, 21)")
                    .arg(ReportsWindowFixture::firstDay() + 1)
                    .arg(3600000 * 14 + i * 1000);
    f.db.run(more);
    runShown();
    EXPECT_EQ(m.StatusBar->panelText(4), FormatStr(9301, {257}));
    // Back in the grid after another one, the count stays whole.
    m.DBGridCards->setFocus();
    QApplication::processEvents();
    m.DBGridEvents->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(m.StatusBar->panelText(4), FormatStr(9301, {257}));
}

// A template report asks the report tools for the program's selection: the
// journal's days and the filter pages as they are now; asking leaves the
// last run's condition, which the count uses, alone.
TEST(ReportsFormMain, TemplatesTakeTheJournalsPeriodAndFilter)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    TFRT &tools = *TFRT::Instance();
    f.setPeriod(QStringLiteral("10.03.2026 08:00:00"), QStringLiteral("12.03.2026"));
    m.ActionRunExecute();
    EXPECT_EQ(tools.answer('[', 0), GetDayNumber(QDate(2026, 3, 10)));
    EXPECT_EQ(tools.answer(']', 0), GetDayNumber(QDate(2026, 3, 12)));
    EXPECT_EQ(tools.answer('f', 0), 0) << "no page narrows the journal";

    const QString runCondition = m.FilterStr;
    m.ActionFilterFirm->setChecked(true);
    {
        const QSignalBlocker quiet(m.TreeViewCards);
        ReportsWindowFixture::untickAll(m.TreeViewCards);
        ReportsWindowFixture::tick(ReportsWindowFixture::node(m.TreeViewCards, QStringLiteral("Орбита")), true);
    }
    m.TreeViewCardsClick();
    const intptr_t filter = tools.answer('f', 0);
    ASSERT_NE(filter, 0);
    const QString filterText = fromWin1251(QByteArray(reinterpret_cast<const char *>(filter)));
    EXPECT_TRUE(filterText.contains(QStringLiteral("PFirm=6"), Qt::CaseInsensitive)) << filterText.toStdString();
    EXPECT_EQ(m.FilterStr, runCondition);

    f.setPeriod(QString(), QString());
    EXPECT_EQ(tools.answer('[', 0), 0) << "an open bound";
}

// The hour of the journal's current row, counted as the fixture names rows.
int currentHour(TFormMain &m)
{
    const DataSet *query = m.Tables().QueryEvents;
    return (query->fieldValue(QStringLiteral("D")).toInt() - ReportsWindowFixture::firstDay()) * 24
           + query->fieldValue(QStringLiteral("T")).toInt() / 3600000;
}

// An extra-field column of the journal is searched through the owners'
// FIELDS text: a row whose text merely contains the typed value ("50" for
// "5") is passed over unless the panel's mode accepts it.
TEST(ReportsFormMain, TheFastSearchFindsExtraFieldValuesThroughTheOwnersFieldsText)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    m.ComboBoxOrderBy->setCurrentIndex(1);
    m.ActionRunExecute();
    TColumnEh *column = m.DBGridEvents->columnByField(AddFieldName(10));
    ASSERT_NE(column, nullptr);
    column->setVisible(true);
    m.DBGridEvents->setSelectedColumn(column);
    QPointer<TPanelFFind> panel =
        new TPanelFFind(&m, m.DBGridEvents->visualRect(m.DBGridEvents->currentIndex()), m.DBGridEvents, QChar('5'), nullptr);
    panel->SpeedButtonEqual->click();
    const struct
    {
        Qt::KeyboardModifiers keys;
        int hour;
    } equal[] = {{Qt::NoModifier, 8}, {Qt::NoModifier, 10}, {Qt::NoModifier, 10}, {Qt::ShiftModifier, 8}};
    for (const auto &step : equal) {
        QTest::keyClick(panel, Qt::Key_F3, step.keys);
        EXPECT_EQ(currentHour(m), step.hour) << "Петров's 50 is not 5";
    }
    EXPECT_TRUE(m.FastSearchQuestion(*panel, false)) << "the report generator searches extra fields itself";
    panel->SpeedButtonStarting->click();
    QTest::keyClick(panel, Qt::Key_F3);
    EXPECT_EQ(currentHour(m), 8) << "a new mode keeps a row that matches";
    QTest::keyClick(panel, Qt::Key_F3);
    EXPECT_EQ(currentHour(m), 9) << "50 starts with 5";
    panel->curField = m.Tables().QueryEvents->findField(QStringLiteral("CFIO"));
    EXPECT_FALSE(m.FastSearchQuestion(*panel, false)) << "other columns are the panel's own";
    TPanelFFind::closeOn(&m);
}

// A dismissed owner is grey and struck out in the owners grid of the filter.
TEST(ReportsFormMain, DismissedOwnersAreStruckOutInTheOwnersGrid)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.db.run({"UPDATE CARDS SET DDIVORCE=CURRENT_TIMESTAMP WHERE ID=103"});
    m.Tables().TableCards->refresh();
    for (const auto &[owner, struck] : {std::pair{101, false}, std::pair{103, true}}) {
        ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), owner));
        TCellParams params;
        params.dataSet = m.Tables().TableCards;
        m.DBGridCards->onGetCellParams(*m.DBGridCards, params);
        EXPECT_EQ(params.font.strikeOut(), struck) << owner;
    }
}

TEST(ReportsFormMain, StoredPageAndOrderOutOfRangeFallBackAndThePeriodIsThisMonth)
{
    ReportsWindowFixture f;
    const int id = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_REPORTS"});
    f.create();
    f.logIn(id);
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, id), true));
        reg.WriteInteger(QStringLiteral("FilterPageIndex"), 9);
        reg.WriteInteger(QStringLiteral("OrderBy"), 5);
    }
    f.form->AfterLogin();
    EXPECT_EQ(f.form->PageControl->currentIndex(), 0);
    EXPECT_EQ(f.form->ComboBoxOrderBy->currentIndex(), 0);
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // Midnight is written as the date alone.
    EXPECT_EQ(TypedMoment(f.form->MaskEditDFrom->text()), first.startOfDay());
    EXPECT_EQ(TypedMoment(f.form->MaskEditDTo->text()), first.addMonths(1).addDays(-1).startOfDay());
    EXPECT_FALSE(f.form->MaskEditDTo->text().contains(QStringLiteral("00:00")));

    // Kept per operator when the window closes.
    f.form->PageControl->setCurrentWidget(f.form->TabSheetSystem);
    f.form->ComboBoxOrderBy->setCurrentIndex(1);
    bool canClose = false;
    f.form->FormCloseQuery(qApp, canClose);
    TReg reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, id)));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("FilterPageIndex")), 6);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("OrderBy")), 1);
}

} // namespace

namespace {

TEST(ReportsEventTree, EventAndCommentNodesTakeTheirJournalColours)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    ASSERT_GT(EventTables.colors.size(), 100);
    EventTables.colors[100] = QColor(Qt::yellow);
    m.BuildTrees();
    int painted = 0;
    for (QTreeWidgetItemIterator it(m.TreeViewEvents); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        const bool ofEvent100 = (data.ObjectType == rkEvent && data.PObject == -100) || data.ObjectType == 100;
        if (!ofEvent100)
            continue;
        ++painted;
        const int comment = data.ObjectType == rkEvent ? 0 : -data.PObject;
        EXPECT_EQ((*it)->background(0).color(), GetJournalRowColor(100, comment)) << (*it)->text(0).toStdString();
    }
    EXPECT_GT(painted, 1);
    EventTables.colors[100] = QColor();
}

// A long journal in the report program's grid: Ctrl+End shows the last
// row at the foot of a full grid (not alone at the top of an empty one),
// Ctrl+Home the first at the top.
TEST(ReportsFormMain, CtrlEndInTheJournalFillsTheGridUpToTheLastRow)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.db.run({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 600) DO BEGIN "
                             "INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT) "
                             "VALUES (%1, :I * 1000, 3, 100, 1); I = I + 1; END END")
                  .arg(GetDayNumber(QDate(2026, 3, 11)))});
    ShowAtWidth(m);
    f.setPeriod(QStringLiteral("11.03.2026"), QStringLiteral("12.03.2026"));
    m.ActionRunExecute();
    TDBGridEh &grid = *m.DBGridEvents;
    ASSERT_GT(grid.model()->rowCount(), 0);
    grid.setFocus();
    QApplication::processEvents();
    const auto bottomRow = [&grid] { return grid.rowAt(grid.viewport()->height() - grid.rowHeight(0) / 2); };
    const int rowsInView = bottomRow() + 1;
    ASSERT_GT(rowsInView, 10);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const int last = grid.model()->rowCount() - 1;
    EXPECT_EQ(grid.currentIndex().row(), last) << "the last row is current";
    EXPECT_EQ(bottomRow(), last) << "at the foot of the grid";
    EXPECT_EQ(grid.rowAt(0), last + 1 - rowsInView) << "with the rows before it above";
    SaveToolBarShot(m, QStringLiteral("reports-ctrl-end"));
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.rowAt(0), 0);
}

// At 1600 px the window shows all the buttons of its tool bars, the
// filter switches of every page of the filter panel too (an owners' switch
// out of sight made unticking a department seem to do nothing).
TEST(ReportsFormMain, EveryToolBarButtonShowsAt1600Pixels)
{
    ReportsWindowFixture f;
    f.startSeeded();
    EXPECT_EQ(ToolBarOverflowAt1600(*f.form, QStringLiteral("reports-toolbars")), "");
    for (int page = 0; page < f.form->PageControl->count(); ++page) {
        f.form->PageControl->setCurrentIndex(page);
        SCOPED_TRACE(f.form->PageControl->tabText(page).toStdString());
        EXPECT_EQ(ToolBarOverflowAt1600(*f.form, QStringLiteral("reports-filter-page-%1").arg(page)), "");
    }
}

} // namespace
namespace {

// The journal's columns fit their texts, and an object's or a key's icon
// before them: "Считыватель 21" shows whole, not "Считывател…".
TEST(ReportsFormMain, TheJournalsColumnsShowTheirTextsWholeBesideTheirIcons)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    m.resize(1600, 1000);
    m.show();
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    m.ActionRunExecute();
    QApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
        m.grab().save(QDir(folder).filePath(QStringLiteral("ReportsJournalColumns.png")));
    TDBGridEh &grid = *m.DBGridEvents;
    TColumnEh *objects = grid.columnByField(QStringLiteral("LOBJECT"));
    ASSERT_NE(objects, nullptr);
    QFont bold = objects->font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Считыватель 21"));
    const int iconAtLeast = 16;
    EXPECT_GE(objects->width(), text + iconAtLeast) << "the reader's name beside its icon";
    int total = 0;
    for (TColumnEh *column : grid.columns())
        total += column->isVisible() ? column->width() : 0;
    EXPECT_LT(total, grid.viewport()->width()) << "the columns fit the window";
}

} // namespace
