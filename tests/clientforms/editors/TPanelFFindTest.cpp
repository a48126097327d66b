#include "TPanelFFind.h"

#include "AppLifecycle.h"
#include "CommonTexts.h"
#include "EditorsFixture.h"
#include "TableToolsHost.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int rowCount = 10000;

class FastSearch : public SettingsCase
{
protected:
    // A panel over the grid's current cell in the column of the field, as
    // typing `first` there opens it.
    TPanelFFind *open(const QString &fieldName, QChar first)
    {
        keys.grid->setSelectedColumn(keys.grid->columnByField(fieldName));
        panel = new TPanelFFind(&keys.form, keys.grid->visualRect(keys.grid->currentIndex()), keys.grid, first,
                                keys.status);
        return panel;
    }
    void type(const QString &text) { QTest::keyClicks(panel, text); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(panel, key, modifiers); }
    // Lets a panel that has ended free itself.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void closePanel()
    {
        press(Qt::Key_Escape);
        settle();
        ASSERT_TRUE(panel.isNull());
    }
    void goTo(int id) { ASSERT_TRUE(keys.keys.locate(QStringLiteral("ID"), id)); }

    KeysForm keys{rowCount};
    QPointer<TPanelFFind> panel;
};

} // namespace

// Starting mode: the first row (in the grid's order) whose text begins with
// the typed text in any case; a first search that finds closes the panel
// and the grid shows the row.
TEST_F(FastSearch, EnterFindsTheFirstRowStartingWithTheTextAndCloses)
{
    const TDBGridEh::Options options = keys.grid->options();
    open(QStringLiteral("NAME"), QChar('n'));
    EXPECT_TRUE(keys.grid->options() & TDBGridEh::dgAlwaysShowSelection);
    EXPECT_EQ(panel->mode(), TPanelFFind::Starting);
    type(QStringLiteral("AmE12"));
    EXPECT_EQ(panel->LabelFFind->text(), QStringLiteral("nAmE12"));
    EXPECT_EQ(keys.status->text(), FormatStr(9320, {QStringLiteral("nAmE12")}));
    press(Qt::Key_Return);
    EXPECT_EQ(keys.id(), 12);
    EXPECT_EQ(keys.currentRowId(), 12);
    EXPECT_TRUE(keys.grid->hasFocus());
    EXPECT_EQ(keys.grid->options(), options);
    settle();
    EXPECT_TRUE(panel.isNull());
}

// The table tools close an open panel when the form changes activation.
TEST_F(FastSearch, ClosingTheFormsPanelRestoresTheGrid)
{
    const TDBGridEh::Options options = keys.grid->options();
    open(QStringLiteral("NAME"), QChar('n'));
    TPanelFFind::closeOn(&keys.form);
    EXPECT_EQ(keys.grid->options(), options);
    EXPECT_TRUE(keys.grid->hasFocus());
    settle();
    EXPECT_TRUE(panel.isNull());
}

// Containing mode over all rows: F3 finds the next row holding the text,
// Shift+F3 the one before; where there is none the row stays, the panel
// says so and stays open.
TEST_F(FastSearch, F3AndShiftF3FindTheNextAndPriorRowsContainingTheText)
{
    open(QStringLiteral("NAME"), QChar('9'));
    panel->SpeedButtonContaining->click();
    type(QStringLiteral("99"));
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 999);
    EXPECT_EQ(keys.currentRowId(), 999);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(keys.id(), 999);
    EXPECT_FALSE(panel->isFind);
    EXPECT_EQ(keys.status->text(), FormatStr(9321, {QStringLiteral("999")}));
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 1999);
    EXPECT_EQ(keys.status->text(), FormatStr(9320, {QStringLiteral("999")}));
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(keys.id(), 999);

    goTo(9999);
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 9999);
    EXPECT_FALSE(panel->isFind);
    EXPECT_FALSE(panel.isNull());
    goTo(9990);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(keys.id(), 8999);
    EXPECT_EQ(keys.currentRowId(), 8999);
    closePanel();
}

// F3 pressed again and again walks every match in turn. Disabled until a
// repeated case-insensitive locate of the dataset keeps its value: the
// statement's parameter description follows the value bound last, which
// cuts the value to nothing, so the second F3 finds the very next row.
TEST_F(FastSearch, RepeatedF3WalksEveryMatch)
{
    open(QStringLiteral("NAME"), QChar('9'));
    panel->SpeedButtonContaining->click();
    type(QStringLiteral("99"));
    for (int expected : {999, 1999, 2999, 3999}) {
        press(Qt::Key_F3);
        EXPECT_EQ(keys.id(), expected);
    }
    for (int expected : {2999, 1999}) {
        press(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(keys.id(), expected);
    }
}

// F3 right after typing keeps a current row that already matches; Enter
// always starts from the first row.
TEST_F(FastSearch, F3AfterTypingFirstTestsTheCurrentRow)
{
    goTo(500);
    open(QStringLiteral("NAME"), QChar('n'));
    type(QStringLiteral("ame5"));
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 500);
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 501);
    press(Qt::Key_Return);
    EXPECT_EQ(keys.id(), 5);
}

// An integer column opens in equal mode: the number finds its row, letters
// find nothing and leave the row where it was.
TEST_F(FastSearch, IntegerColumnSearchesForEqualNumbers)
{
    goTo(77);
    open(QStringLiteral("K"), QChar('a'));
    EXPECT_EQ(panel->mode(), TPanelFFind::Equal);
    type(QStringLiteral("bc"));
    press(Qt::Key_Return);
    EXPECT_FALSE(panel->isFind);
    EXPECT_EQ(keys.id(), 77);
    EXPECT_EQ(keys.status->text(), FormatStr(9321, {QStringLiteral("abc")}));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Backspace);
    type(QStringLiteral("5005"));
    press(Qt::Key_Return);
    EXPECT_EQ(keys.id(), 4005);
}

// A column whose text comes from converters both ways is scanned row by
// row through the dataset's windows; a scan that finds nothing goes back
// to the row it started from.
TEST_F(FastSearch, ConvertedColumnIsScannedAndAFailedScanReturns)
{
    Field *name = keys.keys.fieldByName(QStringLiteral("NAME"));
    name->onGetText = [](const Field &f) { return QStringLiteral("Person ") + f.asString(); };
    name->onSetText = [](Field &f, const QString &text) { f.setValue(text.mid(7)); };
    ASSERT_FALSE(TPanelFFind::isSearchable(name));

    open(QStringLiteral("NAME"), QChar('p'));
    type(QStringLiteral("erson name95"));
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 95);
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 950);
    goTo(9700);
    press(Qt::Key_F3);
    EXPECT_EQ(keys.id(), 9700);
    EXPECT_FALSE(panel->isFind);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(keys.id(), 9599);
    closePanel();
}

namespace {

// A host that searches the panel's rows itself: it goes to the row whose ID
// is the typed number.
class SearchingHost : public MainFormBase, public TableToolsHost
{
public:
    bool FastSearchQuestion(TPanelFFind &panel, bool) override
    {
        asked = true;
        panel.isFind = panel.curDataSet->locate(QStringLiteral("ID"), panel.FindStr.toInt());
        return true;
    }
    bool asked = false;
};

} // namespace

TEST_F(FastSearch, HostMayTakeOverTheScan)
{
    SearchingHost host;
    SetMainForm(&host);
    keys.keys.fieldByName(QStringLiteral("NAME"))->onGetText = [](const Field &) { return QString(); };
    keys.keys.fieldByName(QStringLiteral("NAME"))->onSetText = [](Field &, const QString &) {};
    open(QStringLiteral("NAME"), QChar('4'));
    type(QStringLiteral("321"));
    press(Qt::Key_Return);
    SetMainForm(nullptr);
    EXPECT_TRUE(host.asked);
    EXPECT_EQ(keys.id(), 4321);
}

// The mode chosen for a column comes back the next time the panel opens on
// it, for the same user only; other columns keep their own.
TEST_F(FastSearch, ModeIsKeptPerColumnAndUser)
{
    open(QStringLiteral("NAME"), QChar('x'));
    panel->SpeedButtonContaining->click();
    closePanel();
    open(QStringLiteral("NAME"), QChar('x'));
    EXPECT_EQ(panel->mode(), TPanelFFind::Containing);
    closePanel();
    open(QStringLiteral("K"), QChar('1'));
    EXPECT_EQ(panel->mode(), TPanelFFind::Equal);
    panel->SpeedButtonStarting->click();
    closePanel();
    open(QStringLiteral("K"), QChar('1'));
    EXPECT_EQ(panel->mode(), TPanelFFind::Starting);
    closePanel();

    ChangeProgramState({.userId = 8});
    open(QStringLiteral("NAME"), QChar('x'));
    EXPECT_EQ(panel->mode(), TPanelFFind::Starting);
    closePanel();
}

// Backspace on an empty text beeps and changes nothing; the emptied text
// still waits, and Enter searches for it (every row starts with it).
TEST_F(FastSearch, EmptiedTextStillSearches)
{
    goTo(300);
    open(QStringLiteral("NAME"), QChar('z'));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(panel->FindStr.isEmpty());
    EXPECT_TRUE(panel->isMore);
    press(Qt::Key_Return);
    EXPECT_TRUE(panel->isFind);
    EXPECT_EQ(keys.id(), 0);
}

// Characters that look like the search codes are typed text.
TEST_F(FastSearch, ExclamationAndQuoteAreText)
{
    open(QStringLiteral("NAME"), QChar('!'));
    type(QStringLiteral("\""));
    EXPECT_EQ(panel->FindStr, QStringLiteral("!\""));
    closePanel();
}
