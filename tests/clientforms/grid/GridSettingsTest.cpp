/*
 * Checks that a grid's layout survives a save and a load, through the registry or through a memory
 * registry carried as text. Most tests change one grid, save it and load the settings into a
 * second grid built afresh, so that what the second one shows can only have come from the store.
 * Some also overwrite stored values in between, to reach cases a plain round trip does not. The
 * fingerprint stored as CRC decides much of the flow: a save writes the layout when the grid's
 * fingerprint differs from the stored one, and a load applies the layout when the stored one
 * differs from the design's.
 */
#include "AppState.h"
#include "FormSettings.h"
#include "GridSettings.h"
#include "Reg.h"
#include "FTable.h"
#include "TDBGridEh.h"
#include "TestProgramState.h"

#include "PrivateSettings.h"
#include "TemplateDatabase.h"

#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The object name of the grid is added to this key, so a grid named GridCards under formKey has
// its values at gridPath.
const QString formKey = QStringLiteral("Software\\Gardix\\Cards\\FormCards\\7");
const QString gridPath = QStringLiteral("\\Software\\Gardix\\Cards\\FormCards\\7\\GridCards");

class GridSettings : public ::testing::Test
{
protected:
    // Declared before settings, so it is constructed first and destroyed last. The number matches
    // the last part of formKey.
    ProgramStateGuard programState{{.userId = 7}};

    // A value as the store holds it now, or an invalid QVariant.
    static QVariant stored(const QString &key, const QString &name)
    {
        // A new TReg for each call, so no key left open by an earlier check affects this one. A
        // missing value would become 0 through toInt(), so tests of presence have to ask
        // isValid().
        TReg reg;
        if (!reg.OpenKey(key, false) || !reg.ValueExists(name))
            return {};
        return reg.ReadString(name);
    }

    PrivateSettings settings;
};

// The grid as the form designs it: two declared columns over no dataset.
std::unique_ptr<TDBGridEh> makeGrid(const QString &name = QStringLiteral("GridCards"))
{
    auto grid = std::make_unique<TDBGridEh>();
    // The name becomes the grid's part of the stored path; an empty one gives a grid that is
    // neither saved nor restored.
    grid->setObjectName(name);
    TColumnEh *name1 = grid->addColumn(QStringLiteral("NAME1"));
    name1->setTitleCaption(QStringLiteral("Фамилия"));
    name1->setWidth(120);
    grid->addColumn(QStringLiteral("NAME2"))->setWidth(80);
    return grid;
}

// What one user changes in the grid.
void customise(TDBGridEh &grid)
{
    grid.columnByField(QStringLiteral("NAME1"))->setWidth(200);
    // Moves NAME2 in front of NAME1, so positions no longer match the order of declaration. The
    // columns are looked up by field name for that reason.
    grid.columnByField(QStringLiteral("NAME2"))->setIndex(0);
    grid.columnByField(QStringLiteral("NAME2"))->setTitleCaption(QStringLiteral("Имя"));
    grid.columnByField(QStringLiteral("NAME1"))->setColor(QColor(0xF0, 0xF0, 0xF0));
    // Changes a copy of the title font and sets it back, so that bold is the only attribute that
    // differs from the design.
    QFont bold = grid.columnByField(QStringLiteral("NAME1"))->titleFont();
    bold.setBold(true);
    grid.columnByField(QStringLiteral("NAME1"))->setTitleFont(bold);
    grid.setOptions(grid.options() & ~TDBGridEh::dgRowLines);
    grid.setRowsHeight(31);
}

// Repeats the literal values of customise, so a change to either function has to be made in both.
// The width of NAME2 is not checked here, as customise leaves it alone.
void expectCustomised(const TDBGridEh &grid)
{
    const TColumnEh *name1 = grid.columnByField(QStringLiteral("NAME1"));
    const TColumnEh *name2 = grid.columnByField(QStringLiteral("NAME2"));
    EXPECT_EQ(name1->width(), 200);
    EXPECT_EQ(name2->index(), 0);
    EXPECT_EQ(name2->titleCaption(), QStringLiteral("Имя"));
    EXPECT_EQ(name1->color(), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_TRUE(name1->titleFont().bold());
    EXPECT_FALSE(grid.options().testFlag(TDBGridEh::dgRowLines));
    EXPECT_EQ(grid.rowsHeight(), 31);
}

} // namespace

TEST_F(GridSettings, FirstUseRecordsTheDesignAndAppliesNothing)
{
    auto grid = makeGrid();
    // Read before the load, so that the stored default is compared with the design and not with
    // something the load may have set.
    const int designedHeight = grid->rowsHeight();
    LoadGridSettings(grid.get(), formKey);
    EXPECT_EQ(stored(gridPath, "CRC").toInt(), GetGridCRC(grid.get()));
    EXPECT_EQ(stored(gridPath, "DefRowsHeight").toInt(), designedHeight);
    EXPECT_EQ(stored(gridPath + "\\NAME1", "TDefCaption").toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(stored(gridPath + "\\NAME1", "DefWidth").toInt(), 120);
    EXPECT_EQ(stored(gridPath + "\\NAME2", "DefWidth").toInt(), 80);
    // The Def values are recorded by the load, while Width appears only once a changed layout is
    // saved. Its absence shows that loading does not write a user's layout.
    EXPECT_FALSE(stored(gridPath + "\\NAME1", "Width").isValid()) << "only the designed values";
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME1"))->width(), 120);
    EXPECT_EQ(grid->selectedColumn(), nullptr) << "no rows: no current cell";
}

// A changed layout is written whole under a new fingerprint and comes back
// on the next load; an unchanged one is neither written nor applied.
TEST_F(GridSettings, AChangedLayoutIsSavedWholeAndRestored)
{
    {
        auto grid = makeGrid();
        // Loading first records the design's fingerprint; the changes made after it give the grid
        // another one, which is what makes the save write.
        LoadGridSettings(grid.get(), formKey);
        grid->setToolTip(QStringLiteral("Картотека"));
        customise(*grid);
        SaveGridSettings(grid.get(), formKey);
        EXPECT_EQ(stored(gridPath, "CRC").toInt(), GetGridCRC(grid.get()));
    }
    for (const char *name : {"Name", "ColLines", "RowLines", "Titles", "Indicator", "Color", "TColor", "RowsHeight"})
        EXPECT_TRUE(stored(gridPath, name).isValid()) << name;
    for (const char *name : {"Width", "Visible", "Index", "Color", "TColor", "TCaption"})
        EXPECT_TRUE(stored(gridPath + "\\NAME2", name).isValid()) << name;
    // A missing value would also read as 0, so this shows both that the value is there and that
    // bold is on.
    EXPECT_TRUE(stored(gridPath + "\\NAME1\\TFont", "fsBold").toInt());
    EXPECT_TRUE(stored(gridPath + "\\Font", "Name").isValid());

    auto grid = makeGrid();
    LoadGridSettings(grid.get(), formKey);
    expectCustomised(*grid);
    EXPECT_EQ(grid->toolTip(), QStringLiteral("Картотека")) << "\"Name\" is the grid's hint";

    // Unchanged since: the save leaves the layout values alone.
    {
        TReg reg;
        reg.OpenKey(gridPath + "\\NAME1", false);
        // Plants a width that differs from the grid's 200. If the next save wrote the layout in
        // spite of the equal fingerprint, 333 would be replaced by 200.
        reg.WriteInteger(QStringLiteral("Width"), 333);
    }
    SaveGridSettings(grid.get(), formKey);
    EXPECT_EQ(stored(gridPath + "\\NAME1", "Width").toInt(), 333);
    // A stored fingerprint equal to the design's: nothing is applied.
    auto fresh = makeGrid();
    {
        TReg reg;
        reg.OpenKey(gridPath, false);
        // The store still holds the customised layout, now with a width of 333, beside the
        // design's fingerprint. The load must stop at the equal fingerprints and leave the width
        // at 120.
        reg.WriteInteger(QStringLiteral("CRC"), GetGridCRC(fresh.get()));
    }
    LoadGridSettings(fresh.get(), formKey);
    EXPECT_EQ(fresh->columnByField(QStringLiteral("NAME1"))->width(), 120);
}

// A width the column took to fit its values comes back as a start and the
// column goes on fitting; a width the user chose comes back as his.
TEST_F(GridSettings, OnlyAChosenWidthComesBackAsChosen)
{
    {
        auto grid = makeGrid();
        LoadGridSettings(grid.get(), formKey);
        customise(*grid);
        // customise has set the width of NAME1 with setWidth, which does not mark it as chosen;
        // setChosenWidth does. The two columns thus come back with 200 as fitted and 95 as chosen.
        grid->columnByField(QStringLiteral("NAME2"))->setChosenWidth(95);
        SaveGridSettings(grid.get(), formKey);
    }
    auto grid = makeGrid();
    LoadGridSettings(grid.get(), formKey);
    const TColumnEh *fitted = grid->columnByField(QStringLiteral("NAME1"));
    const TColumnEh *chosen = grid->columnByField(QStringLiteral("NAME2"));
    EXPECT_EQ(fitted->width(), 200);
    EXPECT_FALSE(fitted->isWidthChosen());
    EXPECT_EQ(chosen->width(), 95);
    EXPECT_TRUE(chosen->isWidthChosen());
}

TEST_F(GridSettings, ZeroWidthOtherUsersAndUnnamedGrids)
{
    {
        auto grid = makeGrid();
        customise(*grid);
        SaveGridSettings(grid.get(), formKey);
        TReg reg;
        reg.OpenKey(gridPath + "\\NAME1", false);
        // The stored fingerprint is still the one of the saved layout, so it differs from the
        // design's and the load does go on to the values. Only the 0 is passed over.
        reg.WriteInteger(QStringLiteral("Width"), 0);
    }
    auto grid = makeGrid();
    LoadGridSettings(grid.get(), formKey);
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME1"))->width(), 120) << "a stored width of 0 keeps the design";
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME2"))->index(), 0) << "the rest is applied";

    auto other = makeGrid();
    // The program state still says user 7: the key passed in decides which settings are read.
    // Nothing is stored under 8 yet, so this load is a first use and records the design there.
    LoadGridSettings(other.get(), QStringLiteral("Software\\Gardix\\Cards\\FormCards\\8"));
    EXPECT_EQ(other->columnByField(QStringLiteral("NAME2"))->index(), 1) << "another user reads another key";
    EXPECT_TRUE(stored(QStringLiteral("\\Software\\Gardix\\Cards\\FormCards\\8\\GridCards"), "CRC").isValid());

    auto unnamed = makeGrid(QString());
    customise(*unnamed);
    SaveGridSettings(unnamed.get(), formKey);
    TReg reg;
    EXPECT_EQ(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Cards\\FormCards\\7"), false), true);
    // Compares the whole list, so a key made for the unnamed grid under any name would fail the
    // test.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("GridCards")}) << "an unnamed grid stores nothing";
    // Built anew because the previous grid was customised; a width of 120 now shows that nothing
    // was restored.
    unnamed = makeGrid(QString());
    LoadGridSettings(unnamed.get(), formKey);
    EXPECT_EQ(unnamed->columnByField(QStringLiteral("NAME1"))->width(), 120);
    EXPECT_TRUE(unnamed->cellHints()) << "the common grid settings still apply";
}

// A layout kept inside the database: written into a memory registry under
// an empty key, carried as its text, and read back from that text.
TEST_F(GridSettings, TheLayoutTravelsAsMemoryRegistryText)
{
    // Declared outside the block so that it outlives the first registry. The second registry can
    // then get the layout from this text alone.
    QString text;
    {
        auto grid = makeGrid(QStringLiteral("GridQuery"));
        customise(*grid);
        TMemRegistry mem;
        // With an empty form key the path is a backslash and the grid's name, hence the section
        // [\GridQuery] expected below.
        SaveGridSettings(grid.get(), QString(), &mem);
        text = mem.AsString();
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("[\\GridQuery]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[\\GridQuery\\Font]\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[\\GridQuery\\NAME1\\TFont]\r\n")));
    TMemRegistry mem;
    mem.SetAsString(text);
    auto grid = makeGrid(QStringLiteral("GridQuery"));
    LoadGridSettings(grid.get(), QString(), &mem);
    expectCustomised(*grid);
}

TEST_F(GridSettings, TheFingerprintFollowsEveryLayoutValue)
{
    // Each entry makes one change to the design, some as small as a width of 121 instead of 120,
    // so a value left out of the fingerprint is reported by its name.
    const std::pair<const char *, std::function<void(TDBGridEh &)>> changes[] = {
        {"width", [](TDBGridEh &g) { g.column(0)->setWidth(121); }},
        {"visible", [](TDBGridEh &g) { g.column(1)->setVisible(false); }},
        {"position", [](TDBGridEh &g) { g.column(1)->setIndex(0); }},
        {"colour", [](TDBGridEh &g) { g.column(0)->setColor(Qt::yellow); }},
        {"title colour", [](TDBGridEh &g) { g.column(0)->setTitleColor(Qt::yellow); }},
        {"caption", [](TDBGridEh &g) { g.column(0)->setTitleCaption(QStringLiteral("Ф.")); }},
        {"font", [](TDBGridEh &g) { g.column(0)->setFontColor(Qt::red); }},
        {"grid colour", [](TDBGridEh &g) { g.setColor(Qt::cyan); }},
        {"fixed colour", [](TDBGridEh &g) { g.setFixedColor(Qt::cyan); }},
        {"row height", [](TDBGridEh &g) { g.setRowsHeight(g.rowsHeight() + 1); }},
        {"titles", [](TDBGridEh &g) { g.setOptions(g.options() & ~TDBGridEh::dgTitles); }},
        {"indicator", [](TDBGridEh &g) { g.setOptions(g.options() & ~TDBGridEh::dgIndicator); }},
        {"title font", [](TDBGridEh &g) { g.setTitleFontColor(Qt::blue); }},
    };
    const int designed = GetGridCRC(makeGrid().get());
    EXPECT_EQ(GetGridCRC(makeGrid().get()), designed) << "the same layout gives the same fingerprint";
    for (const auto &[what, change] : changes) {
        // A new grid for each change: on a shared one the first difference would hide a later
        // change that has no effect on the fingerprint.
        auto grid = makeGrid();
        change(*grid);
        EXPECT_NE(GetGridCRC(grid.get()), designed) << what;
    }
    // Row selection is not part of the layout.
    auto grid = makeGrid();
    grid->setOptions(grid->options() | TDBGridEh::dgRowSelect);
    EXPECT_EQ(GetGridCRC(grid.get()), designed);
}

TEST_F(GridSettings, FormSettingsCarryTheFormsGrids)
{
    // The key stops before the form's name here, unlike formKey, because the form settings are
    // given the form itself and reach its grids from there.
    const QString key = QStringLiteral("Software\\Gardix\\Cards");
    const auto makeForm = [] {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("FormCards"));
        auto *layout = new QVBoxLayout(form.get());
        // The layout belongs to the form, so adding the grid makes it the form's child. The form
        // then deletes it, which is why release() leaks nothing, and findChild can find it.
        layout->addWidget(makeGrid().release());
        return form;
    };
    {
        auto form = makeForm();
        LoadFormSettings(form.get(), key);
        customise(*form->findChild<TDBGridEh *>());
        SaveFormSettings(form.get(), key);
    }
    auto form = makeForm();
    LoadFormSettings(form.get(), key);
    expectCustomised(*form->findChild<TDBGridEh *>());
}

// A form disabled under a countdown is saved as the operator left it: the
// greyed look of its disabled grid is never taken for his colours.
TEST_F(GridSettings, ADisabledGridSavesTheColoursChosen)
{
    QColor text, title, base, fixed;
    {
        QWidget form;
        auto *grid = makeGrid().release();
        // The form on the stack takes ownership and deletes the grid at the end of the block, so
        // the colours are kept in variables outside it.
        grid->setParent(&form);
        LoadGridSettings(grid, formKey);
        customise(*grid);
        // The colours are read while the grid is still enabled; disabling the form also disables
        // its child.
        text = grid->fontColor();
        title = grid->titleFontColor();
        base = grid->color();
        fixed = grid->fixedColor();
        form.setEnabled(false);
        // A precondition: if the disabled palette showed the same text colour, the checks below
        // would pass even for a save that took the greyed look.
        ASSERT_NE(grid->palette().color(QPalette::Text), text) << "the style greys a disabled grid";
        SaveGridSettings(grid, formKey);
    }
    auto grid = makeGrid();
    LoadGridSettings(grid.get(), formKey);
    expectCustomised(*grid);
    EXPECT_EQ(grid->fontColor(), text);
    EXPECT_EQ(grid->titleFontColor(), title);
    EXPECT_EQ(grid->color(), base);
    EXPECT_EQ(grid->fixedColor(), fixed);
    // customise sets no font colour for NAME2, so a grey saved for a single column would show up
    // here.
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME2"))->fontColor(), text);
}

// Before the main form exists the stored order becomes the table's, which
// stays at its first row; an order the table cannot take falls back to its
// first index. The first visible column becomes the current one.
TEST_F(GridSettings, TheStoredOrderBecomesTheTablesOrder)
{
    TemplateDatabase db;
    // The names run against the IDs: by ID the first row is 'C', by NAME it is 'A', so the first
    // row tells which order is in force.
    db.run({"insert into KEYS (ID, K, NAME) values (1, 1001, 'C')", "insert into KEYS (ID, K, NAME) values (2, 1002, 'A')",
            "insert into KEYS (ID, K, NAME) values (3, 1003, 'B')"});
    // Declared after the database and before the table, so destruction runs from the table to the
    // transaction to the database.
    FBTransaction read(&db.db(), FBTransaction::readParams());
    TFTable keys;
    keys.setDatabase(&db.db());
    keys.setTransaction(&read);
    keys.setTableName(QStringLiteral("KEYS"));
    // Leaves out the schema's own row with ID 0, so that just the three inserted rows count.
    keys.setFilter(QStringLiteral("ID > 0"));
    keys.setFiltered(true);
    keys.open();
    const QString keysPath = QStringLiteral("\\Software\\Gardix\\Cards\\FormCards\\7\\GridKeys");
    const auto loadWithOrder = [&](const QString &order) {
        {
            TReg reg;
            // Opened with true because no key exists for this grid before the first call.
            reg.OpenKey(keysPath, true);
            reg.WriteString(QStringLiteral("SortBy"), order);
        }
        TDBGridEh grid;
        grid.setObjectName(QStringLiteral("GridKeys"));
        grid.setDataSource(&keys);
        // ID comes first in the table, so hiding it makes K the first visible column and the one
        // expected to become current.
        grid.columnByField(QStringLiteral("ID"))->setVisible(false);
        // Moves off the first row, so the check for 'A' after the load does not rest on a cursor
        // that never moved.
        keys.next();
        LoadGridSettings(&grid, formKey);
        EXPECT_EQ(grid.selectedColumn(), grid.columnByField(QStringLiteral("K")));
        SaveGridSettings(&grid, formKey);
    };
    loadWithOrder(QStringLiteral("NAME"));
    EXPECT_EQ(keys.indexFieldNames(), QStringLiteral("NAME"));
    EXPECT_EQ(keys.fieldByName(QStringLiteral("NAME"))->asString(), QStringLiteral("A")) << "at the first row";
    EXPECT_EQ(stored(keysPath, "SortBy").toString(), QStringLiteral("NAME"));

    // The table is still ordered by NAME from the call before, so a load that merely ignored the
    // unknown field would leave NAME in place and fail the next check.
    loadWithOrder(QStringLiteral("NO_SUCH_FIELD"));
    EXPECT_EQ(keys.indexFieldNames(), keys.indexDefs().indexes.value(0).fields.join(';'));
    EXPECT_TRUE(keys.isActive());
}

// With dghFitRowHeightToText the dataset's fields belong to the layout: their
// visibility always, their labels where the form declared a column for them.
TEST_F(GridSettings, FittedGridsKeepTheirFieldsVisibilityAndLabels)
{
    // The table needs no database here, only its fields. NAME1 has both a field and a declared
    // column, while NOTE has a field but no column.
    TFTable cards;
    cards.addField(QStringLiteral("NAME1"), FieldType::String);
    cards.addField(QStringLiteral("NOTE"), FieldType::String);
    const auto makeFitted = [&] {
        auto grid = makeGrid();
        grid->setOptionsEh(TDBGridEh::dghFitRowHeightToText);
        grid->setDataSource(&cards);
        return grid;
    };
    // All the fitted grids share the fields of this one table. They have to be reset between the
    // save and the load, or the old state would pass for a restored one. An empty label falls back
    // to the field's name.
    const auto reset = [&] {
        for (Field *field : cards.fields()) {
            field->setVisible(true);
            field->setDisplayLabel(QString());
        }
    };
    auto grid = makeFitted();
    const int designed = GetGridCRC(grid.get());
    cards.fieldByName(QStringLiteral("NOTE"))->setDisplayWidth(30);
    EXPECT_NE(GetGridCRC(grid.get()), designed) << "a field's display width";
    // Back to the design, so that the next comparison depends on the label alone.
    cards.fieldByName(QStringLiteral("NOTE"))->setDisplayWidth(0);
    cards.fieldByName(QStringLiteral("NOTE"))->setDisplayLabel(QStringLiteral("Примечание"));
    EXPECT_EQ(GetGridCRC(grid.get()), designed) << "no declared column: the label is not the layout's";

    cards.fieldByName(QStringLiteral("NAME1"))->setDisplayLabel(QStringLiteral("Ф."));
    cards.fieldByName(QStringLiteral("NOTE"))->setVisible(false);
    TMemRegistry mem;
    SaveGridSettings(grid.get(), QString(), &mem);
    reset();
    // The temporary grid is gone after this statement, but what it applied stays in the table's
    // fields, which the checks read.
    LoadGridSettings(makeFitted().get(), QString(), &mem);
    EXPECT_FALSE(cards.fieldByName(QStringLiteral("NOTE"))->isVisible());
    EXPECT_EQ(cards.fieldByName(QStringLiteral("NAME1"))->displayLabel(), QStringLiteral("Ф."));
    // The label set before the save was not stored, since NOTE has no declared column, so the
    // reset one remains.
    EXPECT_EQ(cards.fieldByName(QStringLiteral("NOTE"))->displayLabel(), QStringLiteral("NOTE"));
}

// A hand-edited store: values that do not convert count as missing.
TEST_F(GridSettings, UnreadableValuesAreSkipped)
{
    {
        auto grid = makeGrid();
        customise(*grid);
        SaveGridSettings(grid.get(), formKey);
        TReg reg;
        reg.OpenKey(gridPath, false);
        // An unreadable fingerprint does not turn the load into a first use: the readable values
        // are still applied, as the index of NAME2 shows below.
        reg.WriteString(QStringLiteral("CRC"), QStringLiteral("x"));
        // The same TReg goes on to a second key; the leading backslash makes the path start at the
        // root and not at the key already open.
        reg.OpenKey(gridPath + "\\NAME1", false);
        reg.WriteString(QStringLiteral("Width"), QStringLiteral("wide"));
    }
    auto grid = makeGrid();
    ASSERT_NO_THROW(LoadGridSettings(grid.get(), formKey));
    // The saved width of 200 was overwritten with text, so the column keeps the designed 120.
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME1"))->width(), 120);
    EXPECT_EQ(grid->columnByField(QStringLiteral("NAME2"))->index(), 0);
    ASSERT_NO_THROW(SaveGridSettings(grid.get(), formKey));
    EXPECT_EQ(stored(gridPath, "CRC").toInt(), GetGridCRC(grid.get())) << "the save repairs the fingerprint";
}
