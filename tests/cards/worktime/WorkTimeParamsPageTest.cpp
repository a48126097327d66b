// The page "Параметры расчета" in the card file on the demo site: each
// value set there changes what it is meant to change at the next
// computation, cancel leaves the values, and applied values outlive a
// restart of the program.
#include "WorkTimePagesFixture.h"

#include "Shots.h"
#include "WorkTimeParamsPage.h"
#include "WorkTimeReportAccounting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

struct ParamsPage : WorkTimePages
{
    TWorkTimeParamsPage *params() const { return page->TabSheetWTParams; }
    TClientDataSet *report() const { return page->Tables().TableWTReport; }
    // The report over both persons; the person's row made current.
    void runReport(int person)
    {
        page->ActionReportAll->trigger();
        ASSERT_TRUE(report()->locate(QStringLiteral("PCard"), person));
    }
    QString reported(int person, const char *column)
    {
        runReport(person);
        return report()->fieldByName(QString::fromLatin1(column))->displayText();
    }
    // The order the report's tables take (and hand to the report library).
    QString reportOrder()
    {
        page->ActionReportAll->trigger();
        return page->Accounting().report().tables().indexName;
    }
    // Typed by the operator: the whole text replaced.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    void chooseDefaultGraph()
    {
        params()->DBLookupComboBoxWG->setCurrentIndex(0);
        emit params()->DBLookupComboBoxWG->activated(0);
    }
    // The planned days the page's computation gives a person without a graph.
    int plannedDaysWithoutGraph(int person)
    {
        page->Accounting().SelectWorkTime(person, 0, QDate(2026, 11, 23), QDate(2026, 12, 2), false);
        return int(page->Accounting().selection().graph.size());
    }
    void apply()
    {
        ASSERT_TRUE(params()->ButtonApplyWTParams->isEnabled()) << "a change enables the buttons";
        params()->ButtonApplyWTParams->click();
        EXPECT_FALSE(params()->ButtonApplyWTParams->isEnabled());
        EXPECT_FALSE(params()->ButtonCancelWTParams->isEnabled());
    }
};

// A control changed the way the operator changes it, then applied: the
// figure it is meant to change reads otherwise at the next computation.
TEST_F(ParamsPage, EachAppliedValueChangesItsFigure)
{
    open({"RIGHT_CARDS", "RIGHT_WORKTIME"});
    ASSERT_EQ(page->PageControlWorkTime->indexOf(params()), page->PageControlWorkTime->count() - 1);
    struct Case
    {
        const char *what;
        std::function<void()> change;
        std::function<QString()> figure;
    };
    const Case cases[] = {
        {"the break counts as worked time", [this] { params()->cbExcludeDinner->click(); },
         [this] { return reported(anna, "WorkTime"); }},
        {"decimal hours in the report grids", [this] { params()->cbFloatHour->click(); },
         [this] { return reported(anna, "WorkTime"); }},
        {"sorted by the personnel number", [this] { params()->rbtnSortByTabN->click(); },
         [this] { return reportOrder(); }},
        {"the time-sheet code of presence", [this] { type(params()->EditYavka, QStringLiteral("Р")); },
         [this] { return page->Accounting().WorkTimeSettings().Yavka; }},
        {"a default graph plans a person without one", [this] { chooseDefaultGraph(); },
         [this] { return QString::number(plannedDaysWithoutGraph(ilya)); }},
        {"the default graph cleared with X", [this] { params()->ButtonWG->click(); },
         [this] { return QString::number(plannedDaysWithoutGraph(ilya)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.figure();
        c.change();
        const QString unapplied = c.figure();
        EXPECT_EQ(unapplied, before) << "nothing changes before Применить";
        apply();
        EXPECT_NE(c.figure(), before);
    }
    EXPECT_EQ(page->Params().DefaultWG, 0) << "X and Применить store no default graph";
}

TEST_F(ParamsPage, OvertimePartsFollowOvertimeAndStartAsStoredWhileOff)
{
    open({"RIGHT_CARDS", "RIGHT_WORKTIME"});
    TWorkTimeParamsPage *p = params();
    EXPECT_FALSE(p->cbIncludeUpWorkIn->isEnabled()) << "overtime is off by default";
    p->cbIncludeUpWork->click();
    for (QCheckBox *part : {p->cbIncludeUpWorkIn, p->cbIncludeUpWorkOut, p->cbIncludeUpWorkDinner}) {
        EXPECT_TRUE(part->isEnabled());
        part->click();
    }
    apply();
    EXPECT_TRUE(page->Params().upWorkIn() && page->Params().upWorkOut() && page->Params().upWorkDinner());
    p->cbIncludeUpWork->click();
    for (QCheckBox *part : {p->cbIncludeUpWorkIn, p->cbIncludeUpWorkOut, p->cbIncludeUpWorkDinner}) {
        EXPECT_FALSE(part->isEnabled());
        EXPECT_FALSE(part->isChecked());
    }
    apply();
    const TWorkTimeParams &v = page->Params();
    EXPECT_FALSE(v.IncludeUpWork || v.IncludeUpWorkIn || v.IncludeUpWorkOut || v.IncludeUpWorkDinner);

    // Stored: overtime off, its part before the shift on. The box shows
    // off and disabled, the value stays until the next Применить.
    page->Params().IncludeUpWorkIn = true;
    restart();
    EXPECT_TRUE(page->Params().IncludeUpWorkIn);
    EXPECT_FALSE(params()->cbIncludeUpWorkIn->isChecked());
    EXPECT_FALSE(params()->cbIncludeUpWorkIn->isEnabled());
    EXPECT_FALSE(params()->ButtonApplyWTParams->isEnabled());
}

TEST_F(ParamsPage, CancelKeepsTheValuesAndAppliedValuesOutliveARestart)
{
    open({"RIGHT_CARDS", "RIGHT_WORKTIME"});
    TWorkTimeParamsPage *p = params();
    EXPECT_EQ(p->DBLookupComboBoxWG->currentIndex(), -1) << "no default graph at first";
    p->cbExcludeDinner->click();
    p->rbtn2InIn->click();
    type(p->EditProgul, QStringLiteral("ПР!"));
    EXPECT_TRUE(p->ButtonCancelWTParams->isEnabled());
    p->ButtonCancelWTParams->click();
    EXPECT_TRUE(page->Params().ExcludeDinner);
    EXPECT_TRUE(page->Params().In1In2AsIn1);
    EXPECT_EQ(page->Params().Progul, QStringLiteral("ПР"));
    EXPECT_TRUE(p->cbExcludeDinner->isChecked()) << "the controls show the values again";
    EXPECT_TRUE(p->rbtnInIn->isChecked());
    EXPECT_EQ(p->EditProgul->text(), QStringLiteral("ПР"));
    EXPECT_FALSE(p->ButtonApplyWTParams->isEnabled());

    chooseDefaultGraph();
    p->rbtn2OutOut->click();
    p->rbtnSkipWithoutWG->click();
    p->cbFIOFull->click();
    type(p->EditVihodhoy, QStringLiteral("ВЫХ"));
    type(p->EditPropusk, QString()); // an empty code is a code too
    apply();
    p->cbDigitalHour->click(); // edited, never applied: lost at the end
    restart();
    const TWorkTimeParams &v = page->Params();
    EXPECT_FALSE(v.Out1Out2AsOut1);
    EXPECT_TRUE(v.SkipWithoutWG);
    EXPECT_FALSE(v.UseDefWG);
    EXPECT_FALSE(v.FIOFull);
    EXPECT_TRUE(v.DigitalHour);
    EXPECT_EQ(v.Vihodhoy, QStringLiteral("ВЫХ"));
    EXPECT_EQ(v.Propusk, QString());
    EXPECT_EQ(page->Accounting().WorkTimeSettings().Propusk, QString()) << "the report library gets an empty code";
    EXPECT_TRUE(params()->rbtn2OutOut->isChecked());
    EXPECT_TRUE(params()->rbtnSkipWithoutWG->isChecked());
    EXPECT_EQ(params()->EditVihodhoy->text(), QStringLiteral("ВЫХ"));
    EXPECT_EQ(v.DefaultWG, 1);
    EXPECT_EQ(params()->DBLookupComboBoxWG->currentText(), QStringLiteral("Пятидневка 9-18"));
    f.form->resize(1400, 900);
    page->PageControlWorkTime->setCurrentWidget(params());
    SaveShot(*f.form, QStringLiteral("WorkTimeParamsPage"));
}

} // namespace
