#include "DataSetTableModel.h"

#include "JournalFixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QString journalSelect = "select ID, K, NAME from T\r\norder by K, ID\r\n";

QList<int> modelIds(const DataSetTableModel &model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(Qt::EditRole).toInt();
    return ids;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A view over the journal scrolls from the first row to the last and back,
// the model holding no more than the window's records.
TEST(DataSetTableModelTest, ViewScrollsFromFirstToLastAndBack)
{
    Journal journal(1001);
    const QList<int> ids = journal.fullRead(journalSelect);
    Reader reader(journal.test.db(), journalSelect);
    DataSetTableModel model(&reader.dataSet);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    // As a grid does: it keeps its place on the records when rows come or
    // go above them, and reads the prior rows when scrolled to the top.
    QScrollBar *bar = view.verticalScrollBar();
    QObject::connect(&model, &DataSetTableModel::rowsShiftedAtTop, &view,
                     [bar](int rows) { bar->setValue(bar->value() + rows); });
    QObject::connect(bar, &QScrollBar::valueChanged, &model, [bar, &model](int value) {
        if (value == bar->minimum() && model.canFetchPrior())
            model.fetchPrior();
    });

    reader.dataSet.open();
    settle();
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(model.index(0, 2).data().toString(), QString::fromUtf8("Запись %1").arg(ids.first()));

    for (int step = 0; step < 100 && model.canFetchMore({}); ++step) {
        view.scrollToBottom();
        model.fetchMore({});
        settle();
        ASSERT_LE(model.rowCount(), 100);
    }
    ASSERT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(modelIds(model), ids.mid(ids.size() - model.rowCount()));

    for (int step = 0; step < 100 && !reader.dataSet.firstIsReal(); ++step) {
        bar->setValue(bar->minimum() + 1);
        view.scrollToTop();
        settle();
        ASSERT_LE(model.rowCount(), 100);
    }
    ASSERT_TRUE(reader.dataSet.firstIsReal());
    EXPECT_EQ(modelIds(model), ids.mid(0, model.rowCount()));

    model.showLast();
    EXPECT_EQ(modelIds(model).last(), ids.last());
    model.showFirst();
    EXPECT_EQ(modelIds(model).first(), ids.first());

    reader.dataSet.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}
