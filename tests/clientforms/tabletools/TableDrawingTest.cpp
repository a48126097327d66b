#include "ToolsFixture.h"

#include "TreeData.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QColor selection(0x00, 0x40, 0x82);
const QColor activeRow(0xB9, 0xD1, 0xEA);
const QColor inactiveRow(0xD7, 0xE4, 0xF2);

// The colour inside the cell of a field in the grid's current row.
QColor cellColour(TDBGridEh *grid, const char *field)
{
    const QImage shot = grid->viewport()->grab().toImage();
    const int section = grid->horizontalHeader()->logicalIndex(grid->columnByField(field)->index());
    const QRect cell = grid->visualRect(grid->model()->index(grid->currentIndex().row(), section));
    return shot.pixelColor(cell.topLeft() + QPoint(2, 2));
}

// The style may shade a selection slightly: colours within a few steps match.
::testing::AssertionResult near(const QColor &actual, const QColor &expected)
{
    const int off = qMax(qAbs(actual.red() - expected.red()),
                         qMax(qAbs(actual.green() - expected.green()), qAbs(actual.blue() - expected.blue())));
    if (off <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

} // namespace

// The focused cell shows the common selection colours; with the row
// highlight the rest of its row is highlighted, in a colour of the host's
// choosing when its cell-params event gives one, and more faintly once the
// grid has lost the focus.
TEST(TableDrawing, CurrentRowColours)
{
    ToolsFixture f;
    f.grid->setColor(Qt::white);
    f.focusGrid();
    f.goTo(2);
    f.grid->setSelectedColumn(f.grid->columnByField("NAME"));
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), selection));
    EXPECT_TRUE(near(cellColour(f.grid, "N"), QColor(Qt::white))) << "without the row highlight";

    f.grid->setOptionsEh(TDBGridEh::dghRowHighlight);
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), selection));
    EXPECT_TRUE(near(cellColour(f.grid, "N"), activeRow));

    f.grid->onGetCellParams = [](TDBGridEh &, TCellParams &cell) {
        if (cell.value("ID").toInt() == 2)
            cell.background = Qt::red;
    };
    EXPECT_TRUE(near(cellColour(f.grid, "N"), QColor(Qt::red)));
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), selection));
    f.grid->onGetCellParams = nullptr;

    f.other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), inactiveRow));
    f.grid->setOptionsEh({});
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), QColor(Qt::white))) << "no selection shown without the focus";
    f.grid->setOptions(f.grid->options() | TDBGridEh::dgAlwaysShowSelection);
    EXPECT_TRUE(near(cellColour(f.grid, "NAME"), activeRow));
}

// Group nodes show how many they hold: a group its children, a list group
// its children that are no groups, a data source group the records of its
// table while it is selected.
TEST(TableDrawing, GroupNodesShowTheirCounts)
{
    ToolsFixture f;
    auto *tree = new QTreeWidget(f.form.centralWidget());
    f.form.centralWidget()->layout()->addWidget(tree);
    QTreeWidgetItem *group = AddTreeNode(tree, nullptr, "Группа", TNodeType::ntGroup, nullptr, 1, -1, 0);
    AddTreeNode(tree, group, "Alpha", {}, &f.table, 1, 1, 0);
    AddTreeNode(tree, group, "Sub", TNodeType::ntGroup, nullptr, 1, -2, 0);
    QTreeWidgetItem *list = AddTreeNode(tree, nullptr, "Список", TNodeType::ntGroupList, nullptr, 1, -3, 0);
    AddTreeNode(tree, list, "Beta", {}, &f.table, 1, 2, 0);
    AddTreeNode(tree, list, "Sub", TNodeType::ntGroup, nullptr, 1, -4, 0);
    QTreeWidgetItem *rows = AddTreeNode(tree, nullptr, "Строки", TNodeType::ntGroupDataSource, &f.table, 1, -5, 0);
    QTreeWidgetItem *empty = AddTreeNode(tree, nullptr, "Пусто", TNodeType::ntGroup, nullptr, 1, -6, 0);
    f.tools.CreateTableTools(&f.form);

    EXPECT_EQ(TableDrawing::NodeCaption(group), "Группа (2)");
    EXPECT_EQ(TableDrawing::NodeCaption(list), "Список (1)");
    EXPECT_EQ(TableDrawing::NodeCaption(rows), "Строки");
    EXPECT_EQ(TableDrawing::NodeCaption(empty), "Пусто");
    EXPECT_EQ(TableDrawing::NodeCaption(group->child(0)), "Alpha");
    tree->setCurrentItem(rows);
    EXPECT_EQ(TableDrawing::NodeCaption(rows), "Строки (4)");
}

// A selected node is drawn in the common selection colours.
TEST(TableDrawing, SelectedNodeInSelectionColours)
{
    ToolsFixture f;
    auto *tree = new QTreeWidget(f.form.centralWidget());
    f.form.centralWidget()->layout()->addWidget(tree);
    AddTreeNode(tree, nullptr, "Alpha", {}, &f.table, 1, 1, 0);
    QTreeWidgetItem *beta = AddTreeNode(tree, nullptr, "Beta", {}, &f.table, 1, 2, 0);
    f.tools.CreateTableTools(&f.form);
    tree->setFocus();
    tree->setCurrentItem(beta);
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(beta);
    EXPECT_TRUE(near(shot.pixelColor(row.center().x(), row.top() + 1), selection));
}
