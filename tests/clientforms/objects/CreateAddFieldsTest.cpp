/*
 * Checks how rows of the FIELDS table become calculated fields of the card dataset and hidden
 * columns of its grid. Each test starts with two FIELDS rows and two cards, the dataset standing
 * on card 6, then calls CreateAddFields and compares dataset and grid. The call works from the
 * TableFields dataset it is handed, so a test that changes FIELDS by SQL refreshes that dataset
 * before calling again. Fields are looked up by a name made from their ID, which ties a field, its
 * column and its FIELDS row together.
 */
#include "CreateAddFields.h"

#include "ObjectsFixture.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

namespace {

// The card file's grid of owners; extra fields 26 ("Табельный номер", a
// number) and 27 ("Отдел", a text).
class CreateAddFieldsTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        db.run({QString::fromUtf8("insert into FIELDS (ID, N, NAME, FTYPE) values (26, 1, 'Табельный номер', 1)"),
                QString::fromUtf8("insert into FIELDS (ID, N, NAME, FTYPE) values (27, 2, 'Отдел', 0)"),
                QString::fromUtf8("insert into CARDS (ID, NAME1) values (5, 'Иванов')"),
                QString::fromUtf8("insert into CARDS (ID, NAME1) values (6, 'Петров')")});
        tables->TableFields->open();
        cards = tables->TableCards;
        cards->open();
        // Not the first card inserted: a reopening that falls back to the first row would show ID
        // 5 instead of 6.
        cards->locate("ID", 6);
        grid = std::make_unique<TDBGridEh>();
        grid->setDataSource(cards);
    }
    void TearDown() override
    {
        // The grid refers to a dataset that belongs to tables, which the base class destroys, so
        // the grid goes first.
        grid.reset();
        ObjectsFixture::TearDown();
    }

    // Borrowed from tables, not owned; valid until the base TearDown.
    TFTable *cards = nullptr;
    std::unique_ptr<TDBGridEh> grid;
};

TEST_F(CreateAddFieldsTest, EachExtraFieldBecomesAHiddenLastColumn)
{
    grid->addColumn("NAME1");
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    // The name is the ID in hexadecimal, padded to eight digits: 26 = 1 * 16 + 10 gives 1a, and 27
    // gives 1b.
    const Field *number = cards->findField("0000001a");
    ASSERT_TRUE(number) << "id 26 as eight lower-case hexadecimal digits";
    EXPECT_EQ(number->kind(), FieldKind::Calculated);
    EXPECT_EQ(number->size(), 255);
    EXPECT_EQ(number->displayLabel(), QString::fromUtf8("Табельный номер"));
    EXPECT_EQ(number->displayWidth(), 10);
    // The display width follows FTYPE: the number (1) gets 10, the text (0) gets 50, and type 2 in
    // the next test gets 18.
    EXPECT_EQ(cards->findField("0000001b")->displayWidth(), 50);
    const QList<TColumnEh *> columns = grid->columns();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[1]->fieldName(), "0000001a");
    EXPECT_FALSE(columns[1]->isVisible());
    EXPECT_EQ(columns[1]->titleCaption(), QString::fromUtf8("Табельный номер"));
    EXPECT_TRUE(columns[0]->isVisible());
    EXPECT_TRUE(cards->isActive()) << "reopened after taking its new fields";
    EXPECT_EQ(cards->fieldValue("ID").toInt(), 6) << "on the row it was on";
    EXPECT_FALSE(cards->controlsDisabled());
    // Upper-case digits are accepted too, although the field itself is named in lower case.
    EXPECT_TRUE(IsAddField(cards, "0000001A"));
    EXPECT_FALSE(IsAddField(cards, "NAME1"));
}

// The next run follows the table: a renamed field takes its new label, a
// deleted one leaves the dataset with its column, a new one comes last and
// hidden; a column whose field the dataset lacks goes too.
TEST_F(CreateAddFieldsTest, NextRunFollowsRenamedDeletedAndNewFields)
{
    grid->addColumn("NAME1");
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    grid->columnByField("0000001a")->setVisible(true); // the user showed it
    grid->addColumn("NO_SUCH_FIELD");
    // ID 28 is 1c in hexadecimal, hence the name 0000001c expected below.
    db.run({"delete from FIELDS where ID = 27", "update FIELDS set NAME = 'Number' where ID = 26",
            "insert into FIELDS (ID, N, NAME, FTYPE) values (28, 3, 'Date', 2)"});
    // The dataset is already open, so it has to be refreshed to see rows changed by SQL that ran
    // outside it.
    tables->TableFields->refresh();
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    EXPECT_EQ(grid->columnByField("0000001a")->titleCaption(), "Number");
    EXPECT_TRUE(grid->columnByField("0000001a")->isVisible()) << "a shown column stays shown";
    EXPECT_EQ(cards->findField("0000001b"), nullptr);
    EXPECT_FALSE(IsAddField(cards, "0000001b"));
    QStringList columns;
    for (const TColumnEh *column : grid->columns())
        columns << column->fieldName();
    EXPECT_EQ(columns, QStringList({"NAME1", "0000001a", "0000001c"}));
    EXPECT_FALSE(grid->columnByField("0000001c")->isVisible());
    EXPECT_EQ(cards->findField("0000001c")->displayWidth(), 18);
    EXPECT_TRUE(cards->isActive());
    EXPECT_EQ(cards->fieldValue("ID").toInt(), 6);
    EXPECT_FALSE(cards->controlsDisabled());
}

// Only fields made here go: the data module's own calculated fields stay,
// and a closed dataset keeps its data columns (its fields are not known).
TEST_F(CreateAddFieldsTest, DeletingAllExtraFieldsLeavesTheOthers)
{
    grid->addColumn("NAME1");
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    // The count includes the two extra fields just made; without them it is what the dataset has
    // by itself, and the same number must remain at the end.
    const int ownFields = int(cards->fields().size()) - 2;
    cards->close();
    db.run({"delete from FIELDS"});
    tables->TableFields->refresh();
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    EXPECT_FALSE(cards->isActive()) << "a closed dataset stays closed";
    ASSERT_EQ(grid->columns().size(), 1);
    EXPECT_EQ(grid->columns()[0]->fieldName(), "NAME1");
    cards->open();
    EXPECT_EQ(cards->findField("0000001a"), nullptr);
    EXPECT_EQ(int(cards->fields().size()), ownFields);
}

TEST_F(CreateAddFieldsTest, GridWithColumnsOfEveryFieldGetsTheNewOnesHidden)
{
    // No addColumn here: the grid has columns of its own as soon as it has a dataset, and the new
    // fields must not appear among them as visible ones.
    ASSERT_GT(grid->columns().size(), 0);
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    TColumnEh *column = grid->columnByField("0000001a");
    ASSERT_TRUE(column);
    EXPECT_FALSE(column->isVisible());
    EXPECT_TRUE(grid->columnByField("NAME1")->isVisible());
}

TEST_F(CreateAddFieldsTest, NothingToDoWithoutDatasetOrGrid)
{
    // A missing dataset or grid counts as success, and with the grid missing the dataset gets no
    // fields either.
    EXPECT_TRUE(CreateAddFields(nullptr, grid.get(), tables->TableFields));
    EXPECT_TRUE(CreateAddFields(cards, nullptr, tables->TableFields));
    EXPECT_EQ(cards->findField("0000001a"), nullptr);
    EXPECT_EQ(AddFieldName(26), "0000001a");
    // A negative ID is written as its 32-bit pattern, so -1 gives eight f digits and no sign.
    EXPECT_EQ(AddFieldName(-1), "ffffffff");
}

} // namespace

// The fields table is the data module's, shown elsewhere: reading it leaves
// it on its row, with its controls told.
TEST_F(CreateAddFieldsTest, TheFieldsTableKeepsItsRow)
{
    // The row is the second one inserted, so a walk over the table that does not return to its
    // start would end on another row or past the last.
    ASSERT_TRUE(tables->TableFields->locate("ID", 27));
    ASSERT_TRUE(CreateAddFields(cards, grid.get(), tables->TableFields));
    EXPECT_FALSE(tables->TableFields->eof());
    EXPECT_EQ(tables->TableFields->fieldValue("ID").toInt(), 27);
    EXPECT_FALSE(tables->TableFields->controlsDisabled());
}
