// The shared grid over an in-memory table: the same grid, columns and
// record link as over a database table.
#include "TDBGridEh.h"

#include "ClientDataSet.h"
#include "DataSetTableModel.h"
#include "GridRecordLink.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// A table of numbers with their names, ordered by number.
struct NumberTable
{
    NumberTable()
    {
        table.addField(QStringLiteral("N"), FieldType::Integer);
        table.addField(QStringLiteral("NAME"), FieldType::String, FieldKind::Data, 20);
        table.addIndex({QStringLiteral("ByN"), QStringLiteral("N"), {}, true});
        table.createDataSet();
        table.setIndexName(QStringLiteral("ByN"));
    }
    void add(int n) { table.appendRecord({n, QStringLiteral("n%1").arg(n)}); }
    TClientDataSet table;
};

QStringList shownNames(const TDBGridEh &grid)
{
    const int section = grid.horizontalHeader()->logicalIndex(1);
    QStringList names;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        names << grid.model()->index(row, section).data().toString();
    return names;
}

// The grid on screen, its selected row and the table's record linked.
void showLinked(TDBGridEh &grid)
{
    GridRecordLink::of(&grid);
    grid.resize(300, 300);
    grid.show();
    QApplication::processEvents();
}

} // namespace

TEST(ClientGridTest, ShowsTheRowsInTheTablesOrderThroughEveryChange)
{
    NumberTable numbers;
    TDBGridEh grid;
    grid.setDataSource(&numbers.table);
    grid.addColumn(QStringLiteral("N"));
    grid.addColumn(QStringLiteral("NAME"))->setTitleCaption(QStringLiteral("Имя"));
    EXPECT_TRUE(shownNames(grid).isEmpty());

    for (int n : {3, 1, 2})
        numbers.add(n);
    EXPECT_EQ(shownNames(grid), QStringList({"n1", "n2", "n3"}));
    EXPECT_EQ(grid.model()->headerData(grid.horizontalHeader()->logicalIndex(1), Qt::Horizontal).toString(), "Имя");
    EXPECT_FALSE(grid.dataModel()->canFetchMore({})) << "an in-memory table shows every row at once";

    // The oldest row overwritten, as the monitor does when its list is full.
    numbers.table.first();
    numbers.table.edit();
    numbers.table.fieldByName(QStringLiteral("N"))->setValue(4);
    numbers.table.fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("n4"));
    numbers.table.post();
    EXPECT_EQ(shownNames(grid), QStringList({"n2", "n3", "n4"}));

    numbers.table.setFilter(QStringLiteral("N>2"));
    numbers.table.setFiltered(true);
    EXPECT_EQ(shownNames(grid), QStringList({"n3", "n4"}));
    numbers.table.setFiltered(false);
    ASSERT_TRUE(numbers.table.findKey({3}));
    numbers.table.remove();
    EXPECT_EQ(shownNames(grid), QStringList({"n2", "n4"}));
    numbers.table.emptyDataSet();
    EXPECT_TRUE(shownNames(grid).isEmpty());
}

// A post moves one row of the grid, never the whole model: the other rows,
// the ones in view and the current one stay, and a monitor's burst costs
// one row each. The rows 1, 3, 5, posted as each case says, with the
// controls on or off (as the monitor writes its events).
TEST(ClientGridTest, APostMovesItsRowAloneToItsPlace)
{
    struct Case
    {
        const char *name;
        std::function<void(NumberTable &)> post;
        QStringList shown;
        const char *signal; // the model's one row change
    };
    const auto overwriteFirst = [](int n) {
        return [n](NumberTable &numbers) {
            numbers.table.first();
            numbers.table.edit();
            numbers.table.fieldByName(QStringLiteral("N"))->setValue(n);
            numbers.table.fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("n%1").arg(n));
            numbers.table.post();
        };
    };
    const Case cases[] = {
        {"new row between two", [](NumberTable &numbers) { numbers.add(4); }, {"n1", "n3", "n4", "n5"}, "rowsInserted"},
        {"new row at the end", [](NumberTable &numbers) { numbers.add(9); }, {"n1", "n3", "n5", "n9"}, "rowsInserted"},
        {"new row at the top", [](NumberTable &numbers) { numbers.add(0); }, {"n0", "n1", "n3", "n5"}, "rowsInserted"},
        {"oldest overwritten", overwriteFirst(7), {"n3", "n5", "n7"}, "rowsMoved"},
        {"edited in place", overwriteFirst(2), {"n2", "n3", "n5"}, "dataChanged"},
    };
    for (const bool controlsOff : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (controlsOff ? ", controls off" : ", controls on"));
            NumberTable numbers;
            for (int n : {1, 3, 5})
                numbers.add(n);
            TDBGridEh grid;
            grid.setDataSource(&numbers.table);
            showLinked(grid);
            ASSERT_TRUE(numbers.table.findKey({3}));
            const QPersistentModelIndex three = grid.model()->index(1, 0);
            QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
            QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
            QSignalSpy moved(grid.model(), &QAbstractItemModel::rowsMoved);
            QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
            const std::map<std::string, QSignalSpy *> spies{
                {"rowsInserted", &inserted}, {"rowsMoved", &moved}, {"dataChanged", &changed}};
            if (controlsOff)
                numbers.table.disableControls();
            c.post(numbers);
            if (controlsOff)
                numbers.table.enableControls();
            QApplication::processEvents();
            EXPECT_EQ(shownNames(grid), c.shown);
            EXPECT_EQ(resets.count(), 0) << "the model was reset";
            EXPECT_GE(spies.at(c.signal)->count(), 1) << c.signal;
            if (c.shown.contains(QStringLiteral("n3"))) {
                EXPECT_EQ(three.data().toInt(), 3) << "the other rows keep their indexes";
            }
            EXPECT_EQ(grid.currentIndex().row(), numbers.table.recNo() - 1) << "the grid shows the current record";
        }
}

// A row the filter hides after its post leaves the grid alone.
TEST(ClientGridTest, APostedRowTheFilterHidesLeaves)
{
    NumberTable numbers;
    for (int n : {1, 3, 5})
        numbers.add(n);
    numbers.table.setFilter(QStringLiteral("N<5"));
    numbers.table.setFiltered(true);
    TDBGridEh grid;
    grid.setDataSource(&numbers.table);
    showLinked(grid);
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);
    numbers.table.first();
    numbers.table.edit();
    numbers.table.fieldByName(QStringLiteral("N"))->setValue(8);
    numbers.table.post();
    EXPECT_EQ(shownNames(grid), QStringList({"n3"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
}

TEST(ClientGridTest, TheSelectedRowAndTheCurrentRecordFollowEachOther)
{
    NumberTable numbers;
    for (int n = 1; n <= 5; ++n)
        numbers.add(n);
    TDBGridEh grid;
    grid.setDataSource(&numbers.table);
    showLinked(grid);

    ASSERT_TRUE(numbers.table.findKey({2}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
    grid.setCurrentIndex(grid.model()->index(3, 0));
    EXPECT_EQ(numbers.table.fieldValue(QStringLiteral("N")).toInt(), 4);

    // A row written while the controls are off, as the monitor writes each
    // event: the grid shows it once the controls are back, and no row of a
    // pending insert stays behind.
    numbers.table.disableControls();
    numbers.add(9);
    numbers.table.enableControls();
    EXPECT_EQ(grid.model()->rowCount(), 6);
    EXPECT_EQ(shownNames(grid).constLast(), "n9");
    EXPECT_EQ(grid.currentIndex().row(), 5) << "the new record is current";
}

// A grid that declares only some columns hides the dataset's other fields;
// a record inserted and posted stays current, though the first field's
// column, where a current cell starts, is hidden.
TEST(ClientGridTest, APostedNewRecordStaysCurrentUnderDeclaredColumns)
{
    NumberTable numbers;
    for (int n = 1; n <= 3; ++n)
        numbers.add(n);
    TDBGridEh grid;
    grid.setDataSource(&numbers.table);
    grid.addColumn(QStringLiteral("NAME"));
    showLinked(grid);

    numbers.table.first();
    numbers.table.insert();
    numbers.table.fieldByName(QStringLiteral("N"))->setValue(9);
    numbers.table.fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("n9"));
    numbers.table.post();
    QApplication::processEvents();
    EXPECT_EQ(numbers.table.fieldValue(QStringLiteral("N")).toInt(), 9);
    EXPECT_EQ(grid.currentIndex().data().toString(), "n9");
}

// Columns take the width their values need, as the journal's rows arrive
// (a moment, an event's name, a key's text): none is cut. A width the user
// chose stays as he left it.
TEST(ClientGridTest, ColumnsTakeTheWidthTheirValuesNeedUnlessTheUserChoseOne)
{
    TClientDataSet journal;
    journal.addField(QStringLiteral("D"), FieldType::DateTime);
    journal.addField(QStringLiteral("EVENT"), FieldType::String, FieldKind::Data, 60);
    journal.addField(QStringLiteral("LKEY"), FieldType::String, FieldKind::Data, 20);
    journal.addField(QStringLiteral("NOTE"), FieldType::String, FieldKind::Data, 60);
    journal.createDataSet();
    TDBGridEh grid;
    grid.setDataSource(&journal);
    // A declared width too narrow for the values is no limit.
    grid.addColumn(QStringLiteral("D"), 60);
    grid.addColumn(QStringLiteral("EVENT"));
    grid.addColumn(QStringLiteral("LKEY"));
    grid.addColumn(QStringLiteral("NOTE"))->setChosenWidth(50);
    const QDateTime moment(QDate(2026, 12, 18), QTime(10, 44, 23));
    journal.appendRecord({moment, QStringLiteral("Проход разрешен"), QStringLiteral("016,0591"), QStringLiteral("Длинное примечание оператора")});
    journal.appendRecord({moment, QStringLiteral("Проход запрещен: ключ неизвестен"), QStringLiteral("255,65535"), QString()});

    const auto sectionOf = [&grid](const QString &field) {
        for (int s = 0; s < grid.model()->columnCount(); ++s)
            if (grid.dataModel()->fieldOf(s)->fieldName() == field)
                return s;
        return -1;
    };
    const auto sectionWidth = [&](const QString &field) { return grid.horizontalHeader()->sectionSize(sectionOf(field)); };
    const QFontMetrics metrics(grid.font());
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        for (const QString &field : {QStringLiteral("D"), QStringLiteral("EVENT"), QStringLiteral("LKEY")}) {
            const QString text = grid.model()->index(row, sectionOf(field)).data().toString();
            ASSERT_FALSE(text.isEmpty()) << field.toStdString();
            EXPECT_GT(sectionWidth(field), metrics.horizontalAdvance(text)) << text.toStdString();
        }
    EXPECT_EQ(sectionWidth(QStringLiteral("NOTE")), 50) << "the user's width";

    // Shorter values later do not make a column narrower.
    const int eventWidth = sectionWidth(QStringLiteral("EVENT"));
    journal.appendRecord({moment, QStringLiteral("Вход"), QStringLiteral("1,1"), QString()});
    EXPECT_EQ(sectionWidth(QStringLiteral("EVENT")), eventWidth);

    // A picture for a look by eye, only when GARDIX_SHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) {
        grid.resize(720, 140);
        grid.show();
        QApplication::processEvents();
        grid.grab().save(QDir(folder).filePath(QStringLiteral("grid-fitted-columns.png")));
    }
}

// A grid showing every field of a table hides those without a caption of
// their own: the id (a blank label) and a stored code (the field's name).
TEST(ClientGridTest, ColumnsWithoutACaptionAreHidden)
{
    TClientDataSet keys;
    keys.addField(QStringLiteral("ID"), FieldType::Integer)->setDisplayLabel(QStringLiteral(" "));
    keys.addField(QStringLiteral("PCARD"), FieldType::Integer);
    keys.addField(QStringLiteral("NAME"), FieldType::String, FieldKind::Data, 20)->setDisplayLabel(QStringLiteral("Название"));
    keys.createDataSet();
    keys.appendRecord({7, 3, QStringLiteral("Жезл обхода")});
    TDBGridEh grid;
    grid.setDataSource(&keys);
    grid.HideUncaptionedColumns();
    QStringList shown;
    for (const TColumnEh *column : grid.columns())
        if (column->isVisible())
            shown << column->titleCaption();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Название")});
}
