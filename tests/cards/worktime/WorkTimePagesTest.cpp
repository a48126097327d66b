// The card file's work-time page on the demo site's database, offscreen:
// the shown person and period, the page groups and their rights, the report
// grids' filters, the days of a work graph's cycle and the decline editor.
#include "WorkTimePagesFixture.h"

#include "AppState.h"
#include "ClientDataSet.h"
#include "CommonNames.h"
#include "CommonTime.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DemoSite.h"
#include "Dialogs.h"
#include "FormCalendar.h"
#include "FormSelectObject.h"
#include "TFormTableCols.h"
#include "TableToolsHost.h"
#include "FormWDec.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TFRT.h"
#include "WorkTimeReportAccounting.h"
#include "TDBCheckBox.h"
#include "TDBEdit.h"
#include "TreeData.h"
#include "WorkGraphDays.h"
#include "WorkTimeDeclineRules.h"
#include "WorkTimeGrid.h"
#include "WorkTimePages.h"
#include "WorkTimeTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Every step goes through the same two inputs, showPerson and setPeriod, and reads the result from
// the planned-days table and from the month panels, so a change that refreshes just one of the two
// fails here.
TEST_F(WorkTimePages, ThePersonAndThePeriodAreComputedAndTheCalendarMarksTheDays)
{
    open();
    showPerson(ilya);
    EXPECT_EQ(page->ComputedPerson(), ilya);
    // The count follows from the period's ends, both included: 23 to 30 November give 8 days, 1
    // and 2 December give 2 more.
    EXPECT_EQ(graph()->recordCount(), 10) << "one planned day for each day of the period";
    ASSERT_TRUE(plannedDay(QDate(2026, 11, 27)));
    EXPECT_EQ(graph()->fieldByName("LDType")->asString(), "Отпуск");
    ASSERT_TRUE(plannedDay(QDate(2026, 11, 29)));
    EXPECT_EQ(graph()->fieldByName("CSmena")->displayText(), "") << "Sunday: no shift";

    // One month panel each for November and December; the days coloured by their plan.
    QFrame *november = monthPanel(QDate(2026, 11, 1));
    ASSERT_NE(november, nullptr);
    ASSERT_NE(monthPanel(QDate(2026, 12, 1)), nullptr);
    // Reads the colour from the cell's palette, which the page sets, so the check needs no
    // painting and works offscreen. CellOfDay has to find the day on the given panel: a November
    // day is looked up on the November panel.
    const auto cellColor = [](QFrame *panel, const QDate &day) {
        return TFormCalendar::CellOfDay(panel, day)->palette().color(QPalette::Window);
    };
    EXPECT_EQ(cellColor(november, QDate(2026, 11, 27)), StoredColor(ColorAbsence)) << "the vacation";
    EXPECT_EQ(cellColor(november, QDate(2026, 11, 26)), StoredColor(ColorWorkDay));
    EXPECT_EQ(cellColor(november, QDate(2026, 11, 29)), StoredColor(ColorDayOff));
    EXPECT_EQ(TFormCalendar::DayInfo(TFormCalendar::CellOfDay(november, QDate(2026, 11, 27)))->text(), "ОТ");
    QFrame *workDay = TFormCalendar::CellOfDay(november, QDate(2026, 11, 26));
    QLabel *shift = TFormCalendar::DayInfo(workDay);
    EXPECT_EQ(shift->text(), "09:00 18:00");
    // heightForWidth gives the height the wrapped text needs at the label's present width. If that
    // exceeds the label's own height, the second time would be cut off.
    EXPECT_LE(shift->heightForWidth(shift->width()), shift->height()) << "the shift's times show whole";
    EXPECT_GE(shift->y(), TFormCalendar::DayNumber(workDay)->fontMetrics().ascent()) << "below the day's number";

    // Another person: the tables hold his days and passages.
    showPerson(anna);
    EXPECT_EQ(page->ComputedPerson(), anna);
    ASSERT_TRUE(plannedDay(QDate(2026, 11, 27)));
    EXPECT_EQ(graph()->fieldByName("LDType")->asString(), "Сокращённый день") << "the group's decline";
    EXPECT_GT(page->Tables().TableWorkTime->recordCount(), 0);

    // A shorter period: fewer days, one month panel.
    setPeriod("01.12.2026", "02.12.2026");
    EXPECT_EQ(graph()->recordCount(), 2);
    EXPECT_EQ(monthPanel(QDate(2026, 11, 1)), nullptr);
    // A text that gives no date brings back the period last computed.
    setPeriod("45.13.2026", "02.12.2026");
    EXPECT_EQ(page->MaskEditDFrom->text(), "01.12.2026");
    EXPECT_EQ(graph()->recordCount(), 2);
}

// Follows the question about a long period through its three outcomes: refused, accepted, and not
// repeated for a period that is already computed.
TEST_F(WorkTimePages, ALongPeriodIsAskedForOnce)
{
    open();
    int asked = 0;
    bool answer = false;
    // The hook stands in for the message box, which would otherwise wait for an operator. It
    // captures answer by reference, so the test can change the reply from No to Yes without
    // installing it again.
    page->askLongPeriod = [&](const QString &question) {
        ++asked;
        EXPECT_TRUE(question.startsWith("Указан слишком большой период!"));
        return answer;
    };
    // Both ends count: 365 days of 2026 plus 1 and 2 January 2027 make 367.
    setPeriod("01.01.2026", "02.01.2027"); // 367 days
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page->MaskEditDFrom->text(), "23.11.2026") << "No: the previous dates come back";
    EXPECT_EQ(page->MaskEditDTo->text(), "02.12.2026");
    answer = true;
    setPeriod("01.01.2026", "02.01.2027");
    EXPECT_EQ(asked, 2);
    // The last row is enough to prove the new period: its day number can be 2 January 2027 only if
    // the days were computed up to the new end date.
    graph()->last();
    EXPECT_EQ(graph()->fieldByName("D")->asInteger(), GetDayNumber(QDate(2027, 1, 2))) << "the new period was computed";
    page->MaskEditDKeyPress(); // the same texts again
    EXPECT_EQ(asked, 2) << "computed once, not asked again";
}

TEST_F(WorkTimePages, PageGroupsFollowTheActionsAndTheRights)
{
    open();
    QTabWidget *tabs = page->PageControlWorkTime;
    // A hidden tab keeps its index in QTabWidget, so indexOf alone can't tell whether the operator
    // sees the page; isTabVisible has to be asked.
    const auto shown = [tabs](QWidget *tab) { return tabs->isTabVisible(tabs->indexOf(tab)); };
    EXPECT_EQ(tabs->currentWidget(), page->TabSheetWorkTimeReport);
    EXPECT_TRUE(shown(page->TabSheetWorkTimeReportOpozds));
    EXPECT_FALSE(shown(page->TabSheetWorkGraphics));
    // A page other than the group's first is chosen on purpose. If triggering the checked action
    // switched the group again, the current tab would jump back to the first page and the check
    // below would show it.
    tabs->setCurrentWidget(page->TabSheetWTReport);
    page->ActionWTReports->trigger(); // already checked: nothing happens
    EXPECT_TRUE(page->ActionWTReports->isChecked());
    EXPECT_EQ(tabs->currentWidget(), page->TabSheetWTReport);

    page->ActionWTGraphics->trigger();
    EXPECT_EQ(tabs->currentWidget(), page->TabSheetWorkGraphics);
    EXPECT_FALSE(shown(page->TabSheetWorkTimeReport));
    EXPECT_FALSE(shown(page->TabSheetWorkTimeReportOpozds));
    page->ActionWTDeclines->trigger();
    EXPECT_EQ(tabs->currentWidget(), page->TabSheetWGDeclines);
    EXPECT_TRUE(shown(page->TabSheetWGDecNames));
    // The three group actions exclude one another, so checking the declines must clear the mark of
    // the graphs.
    EXPECT_FALSE(page->ActionWTGraphics->isChecked());
}

// A plain TEST, because each case needs its own operator: the rights are given when the fixture
// starts, so the window is built anew inside the loop.
TEST(WorkTimePagesRights, DeclinePagesShowAsTheRightsAllow)
{
    // One set of added rights with the tabs it should leave visible. In these cases the declines
    // page shows when at least one of its inner pages, single or group, does; active is the object
    // name of the page that opens first.
    struct Case
    {
        QStringList rights;
        bool single, group, declines, decNames;
        const char *active;
    };
    // With the decline names alone, both inner pages are hidden and the outer declines page goes
    // with them, so the names page becomes the current one. In the other two cases the declines
    // page is visible and comes first.
    const Case cases[] = {
        {{"RIGHT_WDECNAMES", "RIGHT_WGDECLINES"}, false, true, true, true, "TabSheetWGDeclines"},
        {{"RIGHT_WDECNAMES"}, false, false, false, true, "TabSheetWGDecNames"},
        {{"RIGHT_WDECNAMES", "RIGHT_WDECLINES", "RIGHT_WGDECLINES"}, true, true, true, true, "TabSheetWGDeclines"},
    };
    for (const Case &c : cases) {
        CardsWindowFixture f;
        FillDemoSite(f.db.db());
        // The two base rights are joined to the case's own, so the work-time page opens in each
        // case and just the decline rights vary.
        f.start(f.addOperator(QStringLiteral("Оператор"), QStringList{"RIGHT_CARDS_OWNERS", "RIGHT_WORKTIME"} + c.rights));
        TWorkTimePages *page = f.form->WorkTime;
        f.form->ActionWorkTime->trigger();
        page->ActionWTDeclines->trigger();
        const auto shown = [](QTabWidget *tabs, QWidget *tab) { return tabs->isTabVisible(tabs->indexOf(tab)); };
        EXPECT_EQ(shown(page->PageControlDeclines, page->TabSheetWCardDeclines), c.single) << c.rights.join(' ').toStdString();
        EXPECT_EQ(shown(page->PageControlDeclines, page->TabSheetWGroupDeclines), c.group);
        EXPECT_EQ(shown(page->PageControlWorkTime, page->TabSheetWGDeclines), c.declines);
        EXPECT_EQ(shown(page->PageControlWorkTime, page->TabSheetWGDecNames), c.decNames);
        EXPECT_EQ(page->PageControlWorkTime->currentWidget()->objectName(), c.active);
    }
}

// Works through the three things that shape the filters: the current report page, the ticks in the
// tree, and the choice in the declines combo box. All of them act on tables filled by a single
// run, so no report is formed again between the steps.
TEST_F(WorkTimePages, ReportGridsAreFilteredByThePageAndTheTree)
{
    open();
    page->ActionReport->trigger();
    TClientDataSet *report = page->Tables().TableWTReport;
    ASSERT_GT(report->recordCount(), 0);
    EXPECT_TRUE(page->ActionPrintTabel->isEnabled());

    // The latecomers: only days with a value in a shown date-time column.
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeReportOpozds);
    TClientDataSet *days = page->Tables().TableWTRDays;
    EXPECT_TRUE(days->filter().contains("(not LInT is Null)")) << days->filter().toStdString();
    // Without this the loop below would pass on an empty table, where there is no day to check.
    ASSERT_GT(days->recordCount(), 0);
    for (days->first(); !days->eof(); days->next()) {
        // The filter joins its conditions by "or", so one filled column is enough to keep a day. A
        // day late only from a break, for example, has LInT empty and still belongs to the page.
        bool some = false;
        for (const char *column : {"LInT", "LInTFrom", "LInTDinTo", "LInTFromIn", "LInTFromOut"})
            some = some || !days->fieldByName(column)->isNull();
        EXPECT_TRUE(some) << "day " << days->fieldByName("D")->asInteger();
    }
    // The detailed page shows the empty days again.
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeReportDays);
    // The same table serves both pages, so the latecomers' condition has to be taken off when the
    // page changes; otherwise the detailed page would hide days without lateness.
    EXPECT_FALSE(days->filter().contains("is Null")) << days->filter().toStdString();

    // Unticking a graph in the tree drops its persons from the grid.
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeReport);
    QTreeWidgetItem *graphNode = f.node(page->TreeViewWorkTimeCards, f.form->Tables().TableWorkGraphics, 1);
    ASSERT_NE(graphNode, nullptr);
    f.tick(graphNode, false);
    // The filter is rebuilt by the click handler, so it has to run after the tick has changed and
    // before the filter is read.
    page->TreeViewWorkTimeClick();
    EXPECT_TRUE(report->filter().contains("PWGRAPH")) << report->filter().toStdString();
    // Rows with PCard 0 belong to no person and pass the graph filter, so the table needn't be
    // empty after the graph is unticked.
    for (report->first(); !report->eof(); report->next())
        EXPECT_EQ(report->fieldByName("PCard")->asInteger(), 0) << "only the summary rows are left";

    // The declines page on "По человеку": the person's own declines and the group's.
    f.tick(graphNode, true);
    showPerson(ilya);
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeDeclines);
    page->ComboBoxPDeclines->setCurrentIndex(1);
    // The handler is told that the combo box, not the tree, asked for the change. The index has to
    // be set before the call, as the handler works from the current choice.
    page->TreeViewWorkTimeClick(page->ComboBoxPDeclines);
    TClientDataSet *declines = page->Tables().TableWTRDeclines;
    ASSERT_GT(declines->recordCount(), 0);
    for (declines->first(); !declines->eof(); declines->next()) {
        // Here a PCard of 0 marks a group decline, which concerns the person without naming him,
        // so it must stay beside the rows that carry his own number.
        const int card = declines->fieldByName("PCard")->asInteger();
        EXPECT_TRUE(card == ilya || card == 0) << card;
    }
}

// The run for the current person, repeated by the refresh, and a run the
// operator stops.
TEST_F(WorkTimePages, TheRunTakesTheListOrTheCurrentPersonAndAStopLeavesNothing)
{
    open();
    EXPECT_FALSE(page->ActionRepRefresh->isEnabled()) << "no run yet";
    EXPECT_FALSE(page->ActionReportGroup->isVisible());
    TClientDataSet *report = page->Tables().TableWTReport;
    // Lists the persons in the report, leaving out summary rows with PCard 0. The numbers are
    // sorted, so the expected lists are written in ascending order and don't depend on the grid's
    // sorting. Reading moves the table's cursor to its end.
    const auto persons = [report] {
        QList<int> cards;
        for (report->first(); !report->eof(); report->next())
            if (const int card = report->fieldByName("PCard")->asInteger(); card != 0)
                cards << card;
        std::sort(cards.begin(), cards.end());
        return cards;
    };
    // Counting this message tells runs the operator starts from repeated ones: 1 after the list, 2
    // after the current person, still 2 after the refresh, 3 after the next run of the current
    // person, and 3 to the end, through the repeated run and the stopped one.
    const QString done = "Формирование УРВ успешно завершено.";

    page->ActionReportAll->trigger();
    EXPECT_EQ(persons(), QList<int>({anna, ilya}));
    EXPECT_EQ(messages.count(done), 1);
    EXPECT_EQ(page->StrWTRCaption, "с 23.11.2026 по 02.12.2026");
    // Printed report grids are titled by their report and the run's period.
    TTitle title(page->DBGridWTReportOpozds);
    ASSERT_TRUE(f.form->TitleQuestion(title));
    EXPECT_EQ(title.Title, "Отчет по опоздавшим с 23.11.2026 по 02.12.2026");

    showPerson(ilya);
    page->ActionReportCur->trigger();
    EXPECT_EQ(persons(), QList<int>({ilya}));
    EXPECT_EQ(messages.count(done), 2);
    ASSERT_TRUE(page->ActionRepRefresh->isEnabled());
    // Changing the person between the run and its refresh separates the two things a refresh might
    // repeat, the mode or the person. Only the mode is kept, so the report now holds the newly
    // shown person.
    showPerson(anna);
    page->ActionRepRefresh->trigger();
    EXPECT_EQ(persons(), QList<int>({anna})) << "the refresh keeps the mode: the current person";
    EXPECT_EQ(messages.count(done), 2) << "the refresh tells nothing";
    EXPECT_EQ(page->ComputedPerson(), anna) << "the shown person is computed again";

    // The table tools' refresh on the page repeats the run over what the journal holds now.
    TClientDataSet *days = page->Tables().TableWTRDays;
    // Reads the person's absence total from his row with D equal to 0, which stands for the whole
    // period and not for a day. Without such a row it gives "-", so a missing total can't be
    // mistaken for an empty one.
    const auto truancy = [days](int card) {
        for (days->first(); !days->eof(); days->next())
            if (days->fieldByName("PCard")->asInteger() == card && days->fieldByName("D")->asInteger() == 0)
                return days->fieldByName("LAbsentT")->asString();
        return QString("-");
    };
    showPerson(ilya);
    page->ActionReportCur->trigger();
    // The text is taken before the journal changes, because the repeated run overwrites the same
    // table.
    const QString before = truancy(ilya); // Wednesday 2 December among his truant days
    // The rows go straight into the database, past the datasets already open, so only a run that
    // reads the journal again can see them. One row names the zone entered and the other the zone
    // left, which makes a closed stay on that day.
    f.db.run({"INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) "
              "VALUES (739952, 32400000, 2, 3, 100, 1, 2, 3, 1)",
              "INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) "
              "VALUES (739952, 64800000, 2, 3, 100, 2, 2, 3, 1)"});
    f.form->show();
    f.form->activateWindow();
    QApplication::processEvents();
    // The refresh question is put to the active window, so the form is shown, activated and given
    // its events first. If the platform doesn't grant activation, the test ends here with a clear
    // cause.
    ASSERT_TRUE(f.form->isActiveWindow());
    f.form->RefreshQuestion(nullptr);
    // The total is a fraction of a day: eight worked hours lower it by 8/24, about 0.3333. The
    // tolerance of 0.000001 day is under a tenth of a second and only absorbs rounding in the
    // text.
    EXPECT_NEAR(before.toDouble() - truancy(ilya).toDouble(), 8 / 24.0, 1e-6) << "Wednesday is worked now";
    EXPECT_EQ(messages.count(done), 3) << "a repeated run tells nothing";

    // Esc during the run, then the stop confirmed (the hook answers OK).
    QTimer::singleShot(0, [] { BusyWait = false; });
    page->ActionReport->trigger();
    EXPECT_EQ(report->recordCount(), 0);
    EXPECT_EQ(days->recordCount(), 0);
    EXPECT_EQ(messages.count(done), 3);
    // With the tables emptied there is nothing to print or repeat, so these actions go back to the
    // state they had before the first run.
    for (QAction *action : {page->ActionRepRefresh, page->ActionPrintWT, page->ActionPrintTabel})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_EQ(page->ComboBoxPDeclines->count(), 2);
}

// The column dialog files the report columns under their work-time
// categories; its change of the shown columns re-filters the page.
// The grids name their columns as the operator knows them.
TEST_F(WorkTimePages, GridsShowTheCountsZonesAndFactByTheirNames)
{
    open();
    page->ActionReport->trigger();
    // Fields are found by their database names and compared by caption. The captions are Cyrillic
    // and so read as UTF-8, while the field names are plain Latin.
    const struct
    {
        TDBGridEh *grid;
        const char *field, *caption;
    } cases[] = {{page->DBGridWTReport, "LInC", "Кол-во опозд."},
                 {page->DBGridWTReport, "UpWorkC", "Кол-во переработок"},
                 {page->DBGridWTReportDays, "EOutC", "Кол-во ран. уход."},
                 {page->DBGridWGZones, "LAZONE", "Рабочая зона"}};
    for (const auto &c : cases) {
        const TColumnEh *column = c.grid->columnByField(QString::fromLatin1(c.field));
        ASSERT_NE(column, nullptr) << c.field;
        EXPECT_EQ(column->titleCaption(), QString::fromUtf8(c.caption));
    }
    // This caption belongs to the dataset's field and not to a grid column, so it is checked at
    // the table.
    EXPECT_EQ(f.form->Tables().TableWDecNames->fieldByName("RES3")->displayLabel(), "Учитывать факт");
}

TEST_F(WorkTimePages, TheColumnDialogGroupsTheColumnsAndThePageFollowsItsChange)
{
    open();
    page->ActionReport->trigger();
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeReportOpozds);
    TClientDataSet *days = page->Tables().TableWTRDays;
    ASSERT_TRUE(days->filter().contains("(not LInT is Null)")) << days->filter().toStdString();
    // ShowProperty doesn't return until the dialog is closed, so the work on it is queued
    // beforehand and runs inside the dialog's own event loop. Each act must therefore end by
    // pressing a button, or the test would hang.
    const auto show = [](TDBGridEh *grid, const std::function<void(TFormTableCols &)> &act) {
        TFormTableCols dialog(grid->window());
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        dialog.ShowProperty(grid);
    };
    // Gives the caption of the node a column is filed under, searching at all depths. A column
    // that isn't found or stands at the top level gives "-", which matches no expected group.
    const auto parentOf = [](TFormTableCols &dialog, const QString &title) {
        const QList<QTreeWidgetItem *> found = dialog.TreeViewCols->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() || !found[0]->parent() ? QString("-") : found[0]->parent()->text(0);
    };
    show(page->DBGridWTReportOpozds, [&](TFormTableCols &dialog) {
        struct Case
        {
            const char *column, *group;
        };
        // An empty group stands for the first top-level node, whose caption is read from the tree
        // itself: a column outside the work-time categories, such as the name, is filed there.
        for (const Case &c : {Case{"Сум. время опозд.", "Опоздания"}, {"Опозд. с перерывов", "Опоздания"},
                              {"Ран. уход с работы", "Ранние уходы"}, {"Сум. время прогулов", "Прогулы"},
                              {"Отсут. на работе", "Отсутствия"}, {"Сумма вечерних часов", "Вечерние часы"},
                              {"ФИО", ""}})
            EXPECT_EQ(parentOf(dialog, c.column), *c.group ? QString(c.group) : dialog.TreeViewCols->topLevelItem(0)->text(0))
                << c.column;
        const QList<QTreeWidgetItem *> late = dialog.TreeViewCols->findItems("Сум. время опозд.", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(late.size(), 1);
        // Unticking the lateness total and pressing OK hides the LInT column. The page must then
        // drop LInT from its filter and keep LInTFrom, whose column is still shown.
        SetNodeState(late[0], csUnchecked);
        dialog.ButtonOk->click();
    });
    EXPECT_FALSE(page->DBGridWTReportOpozds->columnByField("LInT")->isVisible());
    EXPECT_FALSE(days->filter().contains("(not LInT is Null)")) << "the page filters by the shown columns again";
    EXPECT_TRUE(days->filter().contains("(not LInTFrom is Null)")) << days->filter().toStdString();

    // Another grid lists its columns plainly.
    show(page->DBGridWTRWorkTime, [&](TFormTableCols &dialog) {
        EXPECT_TRUE(dialog.TreeViewCols->findItems("Отработанное время", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
        dialog.ButtonCancel->click();
    });
}

// A work-graph picker open while the graphs change shows them as they are.
TEST_F(WorkTimePages, AnOpenGraphPickerFollowsTheGraphs)
{
    open();
    // The picker is built beside the page's tree and stays open while the table changes; the test
    // doesn't call it again, so it has to follow the table by itself.
    TFormSelectObject picker;
    picker.CreateObjects(1, page->TreeViewWorkTimeCards, -16, -1);
    picker.show();
    // Walks the whole tree and not just its top level, since the graphs may stand under a parent
    // node.
    const auto names = [&picker] {
        QStringList list;
        for (QTreeWidgetItemIterator it(picker.TreeViewObjects()); *it; ++it)
            list << (*it)->text(0);
        return list;
    };
    ASSERT_FALSE(names().contains("Ночной"));
    // The insert alone changes only the database. The picker can follow once RefreshDataSet has
    // made the open table read the new row.
    f.db.run({"INSERT INTO WGRAPHS (NAME) VALUES ('Ночной')"});
    RefreshDataSet(f.form->Tables().TableWorkGraphics);
    EXPECT_TRUE(names().contains("Ночной")) << names().join(", ").toStdString();
    ASSERT_NE(picker.TreeViewObjects()->currentItem(), nullptr);
    // The current item is asked for again after the refresh, because the rebuilt tree may hold new
    // items; the choice is compared by the object's number, which outlives them.
    EXPECT_EQ(GetTreeData(picker.TreeViewObjects()->currentItem()).PObject, 1) << "the chosen graph stays chosen";
}

TEST_F(WorkTimePages, TheTimeSheetGoesToTheReportToolsAndTheShownPersonComesBack)
{
    open();
    // The empty folder is a local, so it exists until the end of the test and is then deleted.
    const QTemporaryDir noLibraries; // the report library is missing: the sheet tells why and shows nothing
    TFRT::SetInstanceFolder(noLibraries.path());
    showPerson(ilya);
    page->ActionReport->trigger();
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWTReport);
    page->ActionPrintTabel->trigger();
    // Printing starts from another page and must bring the operator back to the main report, even
    // though the sheet itself can't be shown.
    EXPECT_EQ(page->PageControlWorkTime->currentWidget(), page->TabSheetWorkTimeReport);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(TFRT::LodrinFile)) << messages.last().toStdString();
    // The number of the shown person alone wouldn't prove much: the planned days must be his as
    // well, hence the look at his vacation below.
    EXPECT_EQ(page->ComputedPerson(), ilya);
    ASSERT_TRUE(plannedDay(QDate(2026, 11, 27)));
    EXPECT_EQ(graph()->fieldByName("LDType")->asString(), "Отпуск") << "the shown person's days again";
    EXPECT_EQ(page->Accounting().WTRDFrom(), QDate(2026, 11, 23)) << "the sheet's period is the run's";
    // The folder is static, shared by the whole process, so it is reset here for the tests that
    // run after this one.
    TFRT::SetInstanceFolder(QString());
}

// Adds to the page's fixture a view of one block of cycle days. Results are read from the
// database, not from the grid's table, so the tests see what was really stored.
struct GraphDays : WorkTimePages
{
    TFTable *days() const { return f.form->Tables().TableWGDays; }
    // The block's days by id: their TFROM as text ("" for none).
    QStringList starts()
    {
        // A time is cut to its first five characters, so 09:00 stands for a start at nine.
        // COALESCE turns a missing start into "", which keeps a new, empty day apart from a day
        // off stored as 00:00. Ordering by ID gives the order of the cycle.
        QStringList list;
        for (const QString &row : f.db.rows("SELECT COALESCE(CAST(TFROM AS VARCHAR(13)), '') FROM WGDAYS "
                                            "WHERE PWDATE = 1 ORDER BY ID"))
            list << row.left(5);
        return list;
    }
    void insertAt(int position)
    {
        // Position counts from zero. The grid must have the focus when the action runs, since the
        // action does nothing otherwise, and processEvents lets the change of focus settle first.
        days()->first();
        days()->moveBy(position);
        page->DBGridWGDays->setFocus();
        QApplication::processEvents();
        page->ActionInsertDayExecute();
    }
};

TEST_F(GraphDays, InsertingADayMovesTheFollowingDaysDownTheCycle)
{
    open();
    page->ActionWTGraphics->trigger();
    f.form->show();
    const QStringList before = starts(); // five working days and a weekend
    ASSERT_EQ(before, QStringList({"09:00", "09:00", "09:00", "09:00", "09:00", "00:00", "00:00"}));

    // The focus elsewhere: nothing changes.
    page->DBGridWGDates->setFocus();
    QApplication::processEvents();
    page->ActionInsertDayExecute();
    EXPECT_EQ(starts(), before);

    // The row at index 5 is the Saturday. The new day takes its place without a plan, and the two
    // days off move one place down, so 7 days become 8.
    insertAt(5); // before the Saturday
    EXPECT_EQ(starts(), QStringList({"09:00", "09:00", "09:00", "09:00", "09:00", "", "00:00", "00:00"}));
    EXPECT_EQ(page->RecNoWGDays().size(), 8) << "the day names follow at once";

    insertAt(7); // on the last day: only its plan moves to the new row
    EXPECT_EQ(starts(), QStringList({"09:00", "09:00", "09:00", "09:00", "09:00", "", "00:00", "", "00:00"}));

    // Inserting at the start moves each plan by one place, the longest shift possible. The empty
    // days left by the two earlier inserts must travel along in their order.
    insertAt(0); // on the first day: every day moves
    EXPECT_EQ(starts(),
              QStringList({"", "09:00", "09:00", "09:00", "09:00", "09:00", "", "00:00", "", "00:00"}));
}

TEST_F(GraphDays, DaysAreNamedByTheirPlaceAndColouredByTheirPlan)
{
    open();
    page->ActionWTGraphics->trigger();
    // Ids out of the order of insertion: the cycle follows the ids.
    f.db.run({"UPDATE WGDAYS SET ID = 20 WHERE PWDATE = 1 AND ID = 1"});
    RefreshDataSet(days());
    page->WGDaysAfterRefresh();
    const int monday = GetDayNumber(QDate(2026, 11, 23));
    // The cycle starts on a Monday, so its day 1 is a Monday, number 2 in a week counted from
    // Sunday as 1. Day 7 is then the Sunday, number 1. An id outside the list gives an empty name.
    EXPECT_EQ(WGDayName(page->RecNoWGDays(), 2, monday), "1 (" + GetDayOfWeekName(2) + ")");
    EXPECT_EQ(WGDayName(page->RecNoWGDays(), 20, monday), "7 (" + GetDayOfWeekName(1) + ")");
    EXPECT_EQ(WGDayName(page->RecNoWGDays(), 99, monday), "");
    ASSERT_TRUE(days()->locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(days()->fieldByName("CDay")->displayText(), "1 (" + GetDayOfWeekName(2) + ")");

    // Four missing times and four midnights must both count as a day off, since a newly inserted
    // day has no times while the stored weekend has 00:00.
    EXPECT_EQ(WGDayColor(QVariant(), QVariant(), QVariant(), QVariant()), ColorWGDayOff) << "all empty";
    EXPECT_EQ(WGDayColor(QTime(0, 0), QTime(0, 0), QTime(0, 0), QTime(0, 0)), ColorWGDayOff);
    EXPECT_EQ(WGDayColor(QTime(9, 0), QTime(18, 0), QTime(13, 0), QTime(14, 0)), ColorWGWorkDay);
}

// Holds one decline dialog at a time over the page's own tables, so a test can save a filter, open
// the dialog again and compare the trees with the stored text.
struct DeclineEditor : WorkTimePages
{
    std::unique_ptr<TFormWDec> editor;
    TFTable *groups() const { return f.form->Tables().TableWGroupDeclines; }

    void edit(TFTable *table)
    {
        // The old dialog has to go before the new one is built. Assigning straight away would
        // construct the new one first, and the old one's destructor would then put its saved
        // handler over the new one's.
        editor.reset(); // one editor at a time: the last one gives the table's handler back
        editor = std::make_unique<TFormWDec>(table, page->DeclineEditorHost());
        editor->show();
    }
    // Finds the first node with this exact text at any depth, or gives null, so a caption used
    // twice yields the upper one.
    QTreeWidgetItem *item(QTreeWidget *tree, const QString &text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // Reads the filter of the demo's group decline; PCARD 0 marks it as belonging to no single
    // person. A missing value also comes back as an empty text.
    QString stored() { return f.db.scalar("SELECT CAST(PARAMS AS VARCHAR(1000)) FROM WGDECS WHERE PCARD = 0 AND DTYPE = 2").toString(); }
};

TEST_F(DeclineEditor, AGroupFilterIsStoredAndReadBackIntoTheTrees)
{
    open({"RIGHT_CARDS"}, {"INSERT INTO CGROUPS (NAME) VALUES ('Гости')"}); // group 1 is then not all groups
    ASSERT_TRUE(HasRecords(groups()));
    edit(groups());
    QTreeWidget *byGroup = editor->Trees[gfGroups];
    QTreeWidgetItem *staff = item(byGroup, "Сотрудники");
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(GetNodeState(staff), csChecked) << "the demo's decline holds group 1";
    EXPECT_EQ(editor->PageControl->currentWidget(), editor->TabSheetGroup);

    // Graphs: only "Без графика"; groups as they were.
    groups()->edit();
    editor->CheckBoxGroup[gfGraphs]->click();
    SetNodeState(editor->Trees[gfGraphs]->topLevelItem(0), csChecked);
    editor->ButtonOkClick();
    // "Без графика" covers both a zero and a missing graph number. The two parts are joined by
    // "and", so a card has to meet the graph part and the group part; the group part came through
    // unchanged though only the graphs were touched.
    EXPECT_EQ(stored(), "((PWGraph=0 or(PWGraph is Null)))and((PGroup=1))");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    RefreshDataSet(groups());
    // The grid's text is worked out from the stored filter: a single choice of no graph is named,
    // while the ticked group is summed up as a selection.
    EXPECT_EQ(groups()->fieldByName("PARAMS")->displayText(), "По графикам: Без графика; По группам: Выборочно");

    edit(groups()); // reopened: the same checks
    EXPECT_EQ(editor->FilterProblem(), "");
    EXPECT_EQ(GetNodeState(editor->Trees[gfGraphs]->topLevelItem(0)), csChecked);
    EXPECT_EQ(GetNodeState(editor->Trees[gfGraphs]->topLevelItem(1)), csUnchecked);
    EXPECT_EQ(GetNodeState(item(editor->Trees[gfGroups], "Сотрудники")), csChecked);
    EXPECT_EQ(GetNodeState(item(editor->Trees[gfGroups], "Гости")), csUnchecked);
}

TEST_F(DeclineEditor, AFirmCheckedWholeIsStoredAsTheFirmAndReadBackWithItsDepartments)
{
    open({"RIGHT_CARDS"}, {"INSERT INTO FIRMS (NAME) VALUES ('Я-Подрядчик')"}); // sorted after the demo's firm
    edit(groups());
    groups()->edit();
    editor->CheckBoxGroup[gfGroups]->click(); // off
    editor->CheckBoxGroup[gfFirms]->click();  // on
    QTreeWidget *firms = editor->Trees[gfFirms];
    // The firms hang under the second top-level node in order of name. The added firm begins with
    // the last letter of the alphabet, so the demo's firm stays at index 0 and the other at index
    // 1.
    QTreeWidgetItem *firm = firms->topLevelItem(1)->child(0);
    ASSERT_NE(firm, nullptr);
    f.tick(firm, true);
    editor->ButtonOkClick();
    const int firmId = f.db.scalar("SELECT MIN(ID) FROM FIRMS WHERE ID > 0").toInt();
    // Ticking the firm also covers its departments, yet none of them is listed: a firm checked
    // whole is stored as one condition.
    EXPECT_EQ(stored(), QStringLiteral("((PFirm=%1))").arg(firmId));

    edit(groups());
    // Opening the editor again destroyed the former dialog with its trees, so both pointers must
    // be fetched anew before use.
    firms = editor->Trees[gfFirms];
    firm = firms->topLevelItem(1)->child(0);
    EXPECT_EQ(GetNodeState(firm), csChecked);
    QTreeWidgetItem *departments = firm->child(0); // the firm's departments node
    ASSERT_NE(departments, nullptr);
    ASSERT_EQ(departments->childCount(), 2);
    // The stored text names no department, so these ticks can come only from spreading the firm's
    // own tick down the tree on reading.
    for (int i = 0; i < departments->childCount(); ++i)
        EXPECT_EQ(GetNodeState(departments->child(i)), csChecked) << departments->child(i)->text(0).toStdString();
    EXPECT_EQ(GetNodeState(firms->topLevelItem(1)->child(1)), csUnchecked) << "the other firm";
}

TEST_F(DeclineEditor, AnUnreadableStoredFilterIsToldAndNothingIsChecked)
{
    open();
    // The first half alone would be a valid group condition. The whole text must still be
    // rejected: keeping just the readable part would apply the decline to other people than the
    // stored filter says.
    f.db.run({"UPDATE WGDECS SET PARAMS = '((PGroup=1) or (NAME1 = ''x''))' WHERE PCARD = 0"});
    RefreshDataSet(groups());
    EXPECT_EQ(groups()->fieldByName("PARAMS")->displayText(), "Фильтр не читается: отклонение не действует");
    edit(groups());
    EXPECT_NE(editor->FilterProblem(), "");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Фильтр группового отклонения не читается")) << messages.last().toStdString();
    for (QTreeWidget *tree : editor->Trees)
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            EXPECT_EQ(GetNodeState(*it), csUnchecked) << (*it)->text(0).toStdString();
    // Saving writes a filter the reader takes: here none, for everyone.
    groups()->edit();
    editor->CheckBoxGroup[gfGroups]->click(); // off
    editor->ButtonOkClick();
    // An empty filter and an unreadable one mean opposite things: the empty one applies the
    // decline to everyone, the unreadable one to nobody. The display text checked below has to
    // keep them apart.
    EXPECT_EQ(stored(), "");
    RefreshDataSet(groups());
    EXPECT_EQ(groups()->fieldByName("PARAMS")->displayText(), "Для всех");
}

TEST_F(DeclineEditor, ANewSingleDeclineIsCheckedBeforeItIsStored)
{
    open();
    showPerson(anna);
    TFTable *own = f.form->Tables().TableWGDeclines;
    // The row is inserted before the dialog opens, so the editor starts on a new record, and the
    // checks below find today's dates and the shown person already in it.
    own->insert();
    edit(own);
    const int today = GetDayNumber(QDate::currentDate());
    EXPECT_EQ(own->fieldByName("DFROM")->asInteger(), today);
    EXPECT_EQ(own->fieldByName("DTO")->asInteger(), today);
    EXPECT_EQ(own->fieldByName("PCARD")->asInteger(), anna);
    EXPECT_EQ(editor->PageControl->currentWidget(), editor->TabSheetSingle);

    // Enter moves on between the fields while the menu item is on.
    editor->ActionSelectNext->setChecked(true);
    editor->DBEditDFrom->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the dialog itself and not to the focused field, because moving on with Enter
    // is the dialog's work. If the OK button were the default one, the same key would press it and
    // close the dialog.
    QApplication::sendEvent(editor.get(), &enter);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget *>(editor->DBEditDFrom));
    EXPECT_FALSE(editor->ButtonOk->isDefault());

    // The type is checked before the period, so the tries go in that order: no type, then an end
    // one day before the start, then an end two days after it, which is accepted. Each refusal
    // leaves the row in edit.
    editor->ButtonOkClick(); // no type
    EXPECT_EQ(messages.value(messages.size() - 1), "Не указан тип отклонения!");
    EXPECT_TRUE(IsEditing(own)) << "the dialog stays with the row in edit";
    own->fieldByName("DTYPE")->setValue(1);
    own->fieldByName("DTO")->setValue(today - 1);
    editor->ButtonOkClick();
    EXPECT_EQ(messages.value(messages.size() - 1), "Неверно указан период отклонения!");
    own->fieldByName("DTO")->setValue(today + 2);
    editor->ButtonOkClick();
    EXPECT_FALSE(IsEditing(own));
    // Exactly one row shows that the two refused attempts stored nothing and the accepted one was
    // stored once.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM WGDECS WHERE PCARD = %1 AND DFROM = %2").arg(anna).arg(today))
                  .toInt(),
              1);
}

// The splitter dragged as far left as it goes (or a narrow stored layout):
// the period's dates still show whole and a month's seven day columns fit
// the calendar, at the window widths of the screens in use.
TEST_F(WorkTimePages, ThePeriodAndAWholeWeekShowWithTheSplitterDraggedLeft)
{
    open();
    showPerson(ilya);
    f.form->show();
    auto *split = page->findChild<QSplitter *>(QStringLiteral("SplitterWorkTime"));
    ASSERT_NE(split, nullptr);
    for (const QSize size : {QSize(1400, 900), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        f.form->resize(size);
        QApplication::processEvents();
        // The first pane is asked for no width at all, the furthest a drag can go. The checks that
        // follow then need the date fields and the calendar to have kept enough room.
        split->setSizes({0, size.width()});
        QApplication::processEvents();
        for (QLineEdit *edit : {page->MaskEditDFrom, page->MaskEditDTo}) {
            const int text = edit->fontMetrics().horizontalAdvance(edit->displayText());
            // The text's own width isn't enough, since the field needs some room around it; 4
            // pixels are the least asked for here.
            EXPECT_GE(edit->width(), text + 4) << edit->objectName().toStdString() << " cuts its date";
        }
        QScrollArea *calendar = page->ScrollBoxGraph;
        // The viewport is measured, not the scroll area, because a vertical scroll bar and the
        // frame take their width from the area and could hide the seventh column.
        EXPECT_GE(calendar->viewport()->width(), 7 * TFormCalendar::CellWidth) << "a week shows whole";
    }
}

// Pictures of the page and the editor for a look by eye: only when
// GARDIX_SHOTS names a folder.
TEST_F(WorkTimePages, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    open();
    f.form->resize(1400, 900);
    f.form->show();
    showPerson(ilya);
    page->ActionReport->trigger();
    const auto shot = [&](const QString &name) {
        // One pass can queue further events, such as a repaint after rows are read, so several
        // passes are made before the picture is taken.
        for (int i = 0; i < 5; ++i) // shown grids read their rows
            QApplication::processEvents();
        f.form->grab().save(QDir(folder).filePath(name + ".png"));
    };
    for (QWidget *tab : {page->TabSheetWorkTimeReport, page->TabSheetWorkTimeReportDays, page->TabSheetWorkTimeReportProguls,
                         page->TabSheetWorkTimeReportOpozds, page->TabSheetWorkTimeReportRanoUshs, page->TabSheetWTReport,
                         page->TabSheetWorkTimeFILO, page->TabSheetWorkTimeDeclines}) {
        page->PageControlWorkTime->setCurrentWidget(tab);
        shot(tab->objectName());
    }
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWorkTimeReportOpozds);
    {
        TFormTableCols dialog(f.form.get());
        // As in the column test, the work is queued before ShowProperty blocks. The dialog is
        // rejected after its picture, so the grid's columns stay as they were for the later ones.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.TreeViewCols->expandAll();
            QApplication::processEvents();
            dialog.grab().save(QDir(folder).filePath("FormTableColsOpozds.png"));
            dialog.reject();
        });
        dialog.ShowProperty(page->DBGridWTReportOpozds);
    }
    for (int i = 0; i < page->PageControlPerson->count(); ++i) {
        page->PageControlPerson->setCurrentIndex(i);
        shot(QStringLiteral("Person%1").arg(i));
    }
    page->ActionWTGraphics->trigger();
    shot("TabSheetWorkGraphics");
    page->ActionWTDeclines->trigger();
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWGDecNames);
    shot("TabSheetWGDecNames");
    page->PageControlWorkTime->setCurrentWidget(page->TabSheetWGDeclines);
    page->PageControlDeclines->setCurrentWidget(page->TabSheetWGroupDeclines);
    shot("TabSheetWGroupDeclines");
    // The dialog is local to the loop, so the first is destroyed before the second opens on the
    // other table. The table's name goes into the file name, which keeps the two pictures apart.
    for (TFTable *table : {f.form->Tables().TableWGroupDeclines, f.form->Tables().TableWGDeclines}) {
        TFormWDec editor(table, page->DeclineEditorHost());
        editor.resize(720, 620);
        editor.show();
        QApplication::processEvents();
        editor.grab().save(QDir(folder).filePath("FormWDec" + table->objectName() + ".png"));
    }
}

} // namespace
