#include "TDBGridEh.h"

#include "DataSetTableModel.h"
#include "FTable.h"
#include "GridCellDelegate.h"
#include "TemplateDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A copy of the schema's database with `count` keys, IDs 1 .. count (after
// the schema's own row 0), read
// by a table dataset whose window holds the minimum of 100 records.
class KeysTable
{
public:
    explicit KeysTable(int count)
    {
        db.run({QStringLiteral("execute block as declare i int = 1; begin "
                               "while (i <= %1) do begin "
                               "insert into KEYS (ID, K, NAME) values (:i, :i + 1000, 'K' || :i); i = i + 1; "
                               "end end")
                    .arg(count)});
        keys.setDatabase(&db.db());
        keys.setTransaction(&read);
        keys.setTableName(QStringLiteral("KEYS"));
        keys.setBufferChunks(100);
    }

    int firstId() { return db.scalar(QStringLiteral("select min(ID) from KEYS")).toInt(); }

    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable keys;
};

// As a user drags the scroll bar: the view lays out the rows that arrived
// before the next move.
void scrollTo(QScrollBar *bar, int value)
{
    bar->setValue(value);
    QApplication::processEvents();
}

int idAtRow(const TDBGridEh &grid, int row)
{
    const int section = grid.horizontalHeader()->logicalIndex(0);
    Q_ASSERT(grid.columnAtSection(section)->fieldName() == "ID");
    return grid.model()->index(row, section).data(Qt::EditRole).toInt();
}

} // namespace

// The view holds at most the dataset's window; scrolling down reads on and
// drops rows at the top, scrolling up reads them back, and the records in
// view stay in view each time rows arrive above them.
TEST(GridTest, ScrollsATableFromTheFirstRowToTheLastAndBack)
{
    KeysTable table(400);
    table.keys.open();
    TDBGridEh grid;
    grid.resize(400, 300);
    grid.setDataSource(&table.keys);
    grid.show();
    ASSERT_GT(grid.model()->rowCount(), 0);
    ASSERT_EQ(grid.columns().constFirst()->fieldName(), "ID") << "columns are made for the fields";
    EXPECT_EQ(idAtRow(grid, 0), table.firstId());

    QScrollBar *bar = grid.verticalScrollBar();
    for (int i = 0; i < 100 && grid.dataModel()->canFetchMore({}); ++i)
        scrollTo(bar, bar->maximum());
    scrollTo(bar, bar->maximum());
    EXPECT_FALSE(grid.dataModel()->canFetchMore({}));
    EXPECT_EQ(idAtRow(grid, grid.model()->rowCount() - 1), 400);
    EXPECT_LE(grid.model()->rowCount(), 100) << "the view never holds more than the window";
    EXPECT_EQ(idAtRow(grid, grid.rowAt(grid.viewport()->height() - 1)), 400);

    scrollTo(bar, bar->minimum() + 1);
    const int topBefore = idAtRow(grid, grid.rowAt(0));
    scrollTo(bar, bar->minimum());
    ASSERT_TRUE(grid.dataModel()->canFetchPrior());
    EXPECT_EQ(idAtRow(grid, grid.rowAt(0)), topBefore - 1) << "the prior rows arrive above the ones in view";
    for (int i = 0; i < 100 && grid.dataModel()->canFetchPrior(); ++i)
        scrollTo(bar, bar->minimum());
    EXPECT_FALSE(grid.dataModel()->canFetchPrior());
    scrollTo(bar, bar->minimum());
    EXPECT_EQ(idAtRow(grid, grid.rowAt(0)), table.firstId());
}

// Each jump fills the grid: the last row at the foot with the rows before
// it above, the first at the top.
TEST(GridTest, CtrlEndAndCtrlHomeReachTheEndsOfTheData)
{
    KeysTable table(400);
    table.keys.open();
    TDBGridEh grid;
    grid.resize(400, 300);
    grid.setDataSource(&table.keys);
    grid.show();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    const auto bottomRow = [&grid] { return grid.rowAt(grid.viewport()->height() - grid.rowHeight(0) / 2); };
    const int rowsInView = bottomRow() + 1;
    ASSERT_GT(rowsInView, 5);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(idAtRow(grid, grid.currentIndex().row()), 400);
        EXPECT_EQ(idAtRow(grid, bottomRow()), 400) << "the last row at the foot";
        EXPECT_EQ(idAtRow(grid, grid.rowAt(0)), 400 - rowsInView + 1) << "the rows before it above";
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(idAtRow(grid, grid.currentIndex().row()), table.firstId());
        EXPECT_EQ(idAtRow(grid, grid.rowAt(0)), table.firstId());
    }
}

// Declared columns choose and order what the grid shows; a column whose
// field the dataset lacks stays without a section; titles dragged by the
// user reorder the columns, resizing sets the width.
TEST(GridTest, DeclaredColumnsFollowTheirOrderAndTheUsersChanges)
{
    KeysTable table(3);
    TDBGridEh grid;
    grid.setDataSource(&table.keys);
    TColumnEh *name = grid.addColumn(QStringLiteral("NAME"));
    TColumnEh *k = grid.addColumn(QStringLiteral("K"));
    TColumnEh *missing = grid.addColumn(QStringLiteral("NO_SUCH_FIELD"));
    k->setTitleCaption(QStringLiteral("Код"));
    name->setWidth(150);
    table.keys.open();
    grid.show();
    QHeaderView *header = grid.horizontalHeader();
    for (int section = 0; section < header->count(); ++section)
        EXPECT_EQ(header->isSectionHidden(section), grid.columnAtSection(section) == nullptr)
            << "only the declared fields show";
    EXPECT_EQ(grid.columnAtSection(header->logicalIndex(0)), name);
    EXPECT_EQ(grid.columnAtSection(header->logicalIndex(1)), k);
    EXPECT_EQ(header->sectionSize(header->logicalIndex(0)), 150);
    EXPECT_EQ(grid.model()->headerData(header->logicalIndex(1), Qt::Horizontal).toString(), QStringLiteral("Код"));
    EXPECT_EQ(name->titleCaption(), "NAME") << "an unset caption is the field's label";

    header->moveSection(1, 0); // the user drags K in front of NAME
    EXPECT_EQ(k->index(), 0);
    EXPECT_EQ(name->index(), 1);
    EXPECT_EQ(missing->index(), 2);
    header->resizeSection(header->logicalIndex(0), 90);
    EXPECT_EQ(k->width(), 90);

    k->setVisible(false);
    EXPECT_TRUE(header->isSectionHidden(header->logicalIndex(0)));
    EXPECT_EQ(k->width(), 90) << "hiding keeps the width";
    name->setIndex(0);
    EXPECT_EQ(grid.columnAtSection(header->logicalIndex(0)), name);
}

TEST(GridTest, OptionsAndTheSelectionLook)
{
    TDBGridEh grid;
    grid.setOptions(TDBGridEh::dgRowSelect | TDBGridEh::dgTabs);
    EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid)) << "no dgTitles";
    EXPECT_FALSE(grid.verticalHeader()->isVisibleTo(&grid)) << "no dgIndicator";
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid.tabKeyNavigation());
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    grid.setOptions(TDBGridEh::dgTitles | TDBGridEh::dgEditing);
    EXPECT_TRUE(grid.horizontalHeader()->isVisibleTo(&grid));
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_FALSE(grid.tabKeyNavigation());
    EXPECT_EQ(grid.palette().color(QPalette::Highlight).rgb(), 0xFF004082u) << "$00824000";
    EXPECT_EQ(grid.palette().color(QPalette::HighlightedText), QColor(Qt::white));
}

TEST(GridTest, CheckBoxValues)
{
    const std::pair<QVariant, bool> cases[] = {
        {QVariant("T"), true}, {QVariant("F"), false}, {QVariant(" t"), true}, {QVariant(""), false},
        {QVariant(1), true},   {QVariant(0), false},   {QVariant(-3), true},   {QVariant(), false},
        {QVariant(true), true}, {QVariant(qint64(0)), false},
    };
    for (const auto &[value, checked] : cases)
        EXPECT_EQ(GridCellDelegate::isChecked(value), checked) << value.toString().toStdString();
}

// Columns made for the fields keep what the user set while the data is read
// again (a new order) and while the dataset is closed and opened again.
TEST(GridTest, FieldColumnsOutliveANewReading)
{
    KeysTable table(5);
    table.keys.open();
    TDBGridEh grid;
    grid.setDataSource(&table.keys);
    TColumnEh *name = grid.columnByField(QStringLiteral("NAME"));
    ASSERT_NE(name, nullptr);
    name->setWidth(170);
    grid.columnByField(QStringLiteral("ID"))->setVisible(false);
    table.keys.setIndexFieldNames(QStringLiteral("NAME"));
    table.keys.close();
    table.keys.open();
    ASSERT_EQ(grid.columnByField(QStringLiteral("NAME")), name);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(grid.horizontalHeader()->logicalIndex(name->index())), 170);
    EXPECT_FALSE(grid.columnByField(QStringLiteral("ID"))->isVisible());
}

namespace {

void expectShownSections(const TDBGridEh &grid, const QList<TColumnEh *> &columns)
{
    const QHeaderView *header = grid.horizontalHeader();
    QList<TColumnEh *> shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            shown << grid.columnAtSection(section);
    }
    EXPECT_EQ(shown, columns);
}

} // namespace

// A removed column leaves the grid for good (also when the data is read
// again); its field stays with the dataset.
TEST(GridTest, RemovedColumnLeavesTheFieldAndTheOtherColumns)
{
    KeysTable table(3);
    TDBGridEh grid;
    grid.setDataSource(&table.keys);
    TColumnEh *id = grid.addColumn(QStringLiteral("ID"));
    TColumnEh *k = grid.addColumn(QStringLiteral("K"));
    TColumnEh *name = grid.addColumn(QStringLiteral("NAME"));
    table.keys.open();
    grid.removeColumn(k);
    EXPECT_EQ(grid.columns(), (QList<TColumnEh *>{id, name}));
    EXPECT_EQ(name->index(), 1);
    EXPECT_EQ(grid.columnByField(QStringLiteral("K")), nullptr);
    EXPECT_NE(table.keys.findField(QStringLiteral("K")), nullptr);
    expectShownSections(grid, {id, name});
    table.keys.close();
    table.keys.open();
    expectShownSections(grid, {id, name});
}

// The host colours rows by their values: the event sees each painted cell's
// record, and answers for the dataset's current row as well.
TEST(GridTest, CellParamsEventColoursRowsByTheirRecord)
{
    KeysTable table(3);
    TDBGridEh grid;
    grid.setDataSource(&table.keys);
    TColumnEh *id = grid.addColumn(QStringLiteral("ID"));
    grid.addColumn(QStringLiteral("NAME"));
    table.keys.open();
    TCellParams current;
    EXPECT_FALSE(grid.currentCellParams(nullptr, current)) << "no event";

    grid.setColor(Qt::white);
    grid.onGetCellParams = [](TDBGridEh &, TCellParams &cell) {
        if (cell.value(QStringLiteral("ID")).toInt() == 2) {
            cell.background = Qt::red;
            cell.font.setBold(true);
        }
    };
    grid.resize(300, 200);
    grid.show();
    QApplication::processEvents(); // the view reads the rows it shows
    const QImage shot = grid.viewport()->grab().toImage();
    ASSERT_EQ(grid.model()->rowCount(), 4) << "the schema's row 0 and the three keys";
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        if (row == grid.currentIndex().row())
            continue; // the style marks the current row its own way
        const QRect cell = grid.visualRect(grid.model()->index(row, grid.horizontalHeader()->logicalIndex(id->index())));
        const QColor expected = idAtRow(grid, row) == 2 ? QColor(Qt::red) : QColor(Qt::white);
        EXPECT_EQ(shot.pixelColor(cell.topLeft() + QPoint(1, 1)), expected) << "row " << row;
    }

    ASSERT_TRUE(table.keys.locate(QStringLiteral("ID"), 3));
    ASSERT_TRUE(grid.currentCellParams(nullptr, current));
    EXPECT_EQ(current.background, QColor(Qt::white)) << "the grid's own colour stays";
    EXPECT_FALSE(current.font.bold());
    ASSERT_TRUE(table.keys.locate(QStringLiteral("ID"), 2));
    ASSERT_TRUE(grid.currentCellParams(id, current));
    EXPECT_EQ(current.column, id);
    EXPECT_EQ(current.background, QColor(Qt::red));
    EXPECT_TRUE(current.font.bold());
}
