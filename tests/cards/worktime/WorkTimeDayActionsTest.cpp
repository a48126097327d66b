// The shown person's calendar days in the card file on the demo site: a
// day leads to its graph's day of the cycle or to its decline, and a day
// without a decline is offered one, single or group, as the rights allow.
#include "WorkTimePagesFixture.h"

#include "Shots.h"
#include "WaitUntil.h"
#include "Field.h"
#include "FormWDec.h"
#include "TDBEdit.h"
#include "OperatorQuestions.h"
#include "TDBGridEh.h"
#include "TreeData.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

struct DayActions : WorkTimePages
{
    QStringList asked;
    bool answer = true;
    // What the opened decline editor showed: its table and the row's days.
    QString shownTable;
    int shownFrom = 0, shownTo = 0;

    DayActions()
    {
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            asked << text;
            return answer;
        });
    }
    ~DayActions() override { SetOperatorQuestions({}); }

    // The decline editor, once shown, is read and closed without a change.
    void readDeclineEditor(const QString &shot = QString())
    {
        WhenModal<TFormWDec>([this, shot](TFormWDec &editor) {
            if (!shot.isEmpty())
                SaveShotOver(*f.form, editor, shot);
            const DataSet *table = editor.DBEditDFrom->field() ? editor.DBEditDFrom->field()->dataSet() : nullptr;
            shownTable = table ? table->objectName() : QString();
            shownFrom = table ? table->fieldByName(QStringLiteral("DFROM"))->asInteger() : 0;
            shownTo = table ? table->fieldByName(QStringLiteral("DTO"))->asInteger() : 0;
            editor.ButtonCancelClick();
        });
    }
    // A double click on the day's cell of the calendar, as the operator gives it.
    void doubleClickDay(const QDate &day)
    {
        QFrame *cell = TFormCalendar::CellOfDay(monthPanel(QDate(day.year(), day.month(), 1)), day);
        ASSERT_NE(cell, nullptr);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), cell->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &click);
    }
    // The calendar pop-up's action for the day.
    void popUp(QAction *action, const QDate &day)
    {
        page->Calendar->PopupMenu()->setProperty("Tag", GetDayNumber(day));
        action->trigger();
    }
    // Anna's calendar of December 2026, with every right of the work time.
    const QDate wednesday{2026, 12, 2}; // day 3 of her graph's cycle
    void showAnnasDecember()
    {
        open({"RIGHT_CARDS_OWNERS", "RIGHT_WORKTIME", "RIGHT_WGRAPHS", "RIGHT_WDECLINES", "RIGHT_WGDECLINES"});
        f.form->show();
        showPerson(anna);
    }
    // The times that her calendar shows on that Wednesday.
    QString shown()
    {
        return TFormCalendar::DayInfo(TFormCalendar::CellOfDay(monthPanel(QDate(2026, 12, 1)), wednesday))->text();
    }
    int wgdecs(const QString &where) { return f.db.scalar("SELECT COUNT(*) FROM WGDECS WHERE " + where).toInt(); }
};

TEST_F(DayActions, ADayWithoutDeclineLeadsToItsGraphsDayOfTheCycle)
{
    open({"RIGHT_CARDS_OWNERS", "RIGHT_WORKTIME", "RIGHT_WGRAPHS", "RIGHT_WDECLINES", "RIGHT_WGDECLINES"});
    showPerson(anna);
    doubleClickDay(QDate(2026, 12, 2)); // the block starts on Monday 23 November: Wednesday is day 3
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(page->ActionWTGraphics->isChecked());
    EXPECT_EQ(page->PageControlWorkTime->currentWidget(), page->TabSheetWorkGraphics);
    EXPECT_EQ(f.form->Tables().TableWorkGraphics->fieldByName("ID")->asInteger(), 1);
    EXPECT_EQ(f.form->Tables().TableWGDays->fieldByName("ID")->asInteger(), 3);
    ASSERT_NE(page->TreeViewWorkTimeCards->currentItem(), nullptr);
    EXPECT_EQ(GetTreeData(page->TreeViewWorkTimeCards->currentItem()).PObject, 1);
    EXPECT_EQ(page->ComputedPerson(), anna) << "the shown person is computed again";

    // The planned days' grid asks the same for its row.
    f.form->Tables().TableWGDays->first();
    ASSERT_TRUE(plannedDay(QDate(2026, 11, 24)));
    EXPECT_TRUE(f.form->OpenRowQuestion(graph()));
    EXPECT_EQ(f.form->Tables().TableWGDays->fieldByName("ID")->asInteger(), 2);
}

TEST_F(DayActions, ADaysDeclineOpensOnItsPageAndAMissingOneIsOfferedForTheDay)
{
    open({"RIGHT_CARDS_OWNERS", "RIGHT_WORKTIME", "RIGHT_WDECLINES", "RIGHT_WDECLINES_NEW", "RIGHT_WGDECLINES",
          "RIGHT_WGDECLINES_NEW"});
    const int friday = GetDayNumber(QDate(2026, 11, 27)), monday = GetDayNumber(QDate(2026, 11, 30));
    showPerson(ilya);
    readDeclineEditor();
    doubleClickDay(QDate(2026, 11, 27)); // his own vacation
    EXPECT_EQ(shownTable, f.form->Tables().TableWGDeclines->objectName());
    EXPECT_EQ(shownFrom, friday);
    EXPECT_EQ(page->PageControlDeclines->currentWidget(), page->TabSheetWCardDeclines);

    showPerson(anna);
    readDeclineEditor();
    popUp(page->ActionDecDay, QDate(2026, 11, 27)); // the group's shortened day
    EXPECT_EQ(shownTable, f.form->Tables().TableWGroupDeclines->objectName());
    EXPECT_EQ(page->PageControlDeclines->currentWidget(), page->TabSheetWGroupDeclines);
    EXPECT_TRUE(asked.isEmpty());

    // No decline on Monday: asked first, No leaves everything as it was.
    answer = false;
    popUp(page->ActionDecDay, QDate(2026, 11, 30));
    EXPECT_EQ(asked.value(0), QStringLiteral("Ввести отклонение для Соколова Анна Петровна на 30.11.2026 ?"));
    EXPECT_FALSE(IsEditing(f.form->Tables().TableWGDeclines));
    answer = true;
    f.form->resize(1400, 900);
    f.form->show();
    readDeclineEditor(QStringLiteral("DeclineCreatedFromCalendarDay"));
    popUp(page->ActionDecDay, QDate(2026, 11, 30));
    EXPECT_EQ(shownTable, f.form->Tables().TableWGDeclines->objectName());
    EXPECT_EQ(shownFrom, monday);
    EXPECT_EQ(shownTo, monday);
    EXPECT_EQ(wgdecs("PCARD = 1"), 0) << "the editor was closed without saving";
}

// Who may create which decline: the single one comes first, the group one
// without it; without either right nothing is asked.
struct RightsCase
{
    QStringList rights;
    QString question;
};

struct DayActionsRights : DayActions, ::testing::WithParamInterface<RightsCase>
{
};

TEST_P(DayActionsRights, AMissingDeclineIsOfferedAsTheRightsAllow)
{
    answer = false;
    open(QStringList{"RIGHT_CARDS_OWNERS", "RIGHT_WORKTIME"} + GetParam().rights);
    showPerson(anna);
    EXPECT_TRUE(page->ActionDecDay->isEnabled());
    EXPECT_FALSE(page->ActionGraphDay->isEnabled()) << "no right to the work graphs";
    popUp(page->ActionDecDay, QDate(2026, 11, 30));
    EXPECT_EQ(asked.value(0), GetParam().question);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, DayActionsRights,
    ::testing::Values(RightsCase{{"RIGHT_WDECLINES", "RIGHT_WGDECLINES", "RIGHT_WGDECLINES_NEW"},
                                 QStringLiteral("Ввести групповое отклонение на 30.11.2026 ?")},
                      RightsCase{{"RIGHT_WDECLINES", "RIGHT_WDECLINES_NEW"},
                                 QStringLiteral("Ввести отклонение для Соколова Анна Петровна на 30.11.2026 ?")},
                      RightsCase{{"RIGHT_WDECLINES", "RIGHT_WGDECLINES"}, QString()}));

} // namespace

// A day of the cycle changed on the graphs page and posted there shows its
// new times in the shown person's calendar at once, with no refresh asked.
TEST_F(DayActions, ADayOfTheCyclePostedOnTheGraphsPageShowsInTheCalendarAtOnce)
{
    showAnnasDecember();
    const QString before = shown();
    ASSERT_TRUE(before.startsWith("09:00")) << before.toStdString();
    doubleClickDay(wednesday); // to day 3 of the cycle on the graphs page
    TFTable *days = f.form->Tables().TableWGDays;
    ASSERT_EQ(days->fieldByName("ID")->asInteger(), 3);
    page->DBGridWGDays->setFocus();
    QApplication::processEvents();
    days->edit();
    days->fieldByName("TFROM")->setValue(QTime(10, 30));
    f.form->findChild<QAction *>(QStringLiteral("ActionPostRec"))->trigger();
    ASSERT_FALSE(IsEditing(days)) << "posted";
    EXPECT_EQ(f.db.scalar("SELECT CAST(TFROM AS VARCHAR(13)) FROM WGDAYS WHERE PWDATE = 1 AND ID = 3").toString().left(5),
              "10:30");
    EXPECT_EQ(shown(), "10:30" + before.mid(5));
}

// A day of the cycle that another program changes shows its new times in
// the shown person's calendar once the change reaches this one, with no
// refresh asked.
TEST_F(DayActions, ADayOfTheCycleChangedByAnotherProgramShowsInTheCalendar)
{
    showAnnasDecember();
    const QString before = shown();
    ASSERT_TRUE(before.startsWith("09:00")) << before.toStdString();
    constexpr int workGraphDaysTable = 35; // WGDAYS on the refresh bus
    f.db.run({QStringLiteral("UPDATE WGDAYS SET TFROM = '10:30' WHERE PWDATE = 1 AND ID = 3"),
              QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(workGraphDaysTable)});
    // The other program's notice of its change, then the refresh bus's ticks.
    f.dm->TimerRefreshTablesTimer(nullptr);
    f.dm->TimerRefreshTables.start();
    EXPECT_TRUE(waitUntil([&] { return shown() == "10:30" + before.mid(5); }, 15000)) << shown().toStdString();
}
