// A statistics chart drawn again and again, as exchanges come in while the
// window (or a box over it) is open: it keeps one scale of each kind, whose
// range and categories follow the bars.
#include "ChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

// Fills a chart record through Put, hands it to the view and reads the Qt chart behind the view to
// see what was drawn. The axes taken before the first change are the reference for the whole loop,
// and each step builds on the bars left by the one before, so the rows depend on their order.
TStatChart exchangesChart()
{
    return TStatChart{QStringLiteral("ChartHard"), QStringLiteral("Количество пакетов данных контроллера"),
                      QStringLiteral("Количество пакетов данных"), QString(), false,
                      TBarSeries(QStringLiteral("Корректных"), Qt::green), TBarSeries(QStringLiteral("Ошибочных"), Qt::red)};
}

QList<qreal> valuesOf(const QBarSet *set)
{
    QList<qreal> values;
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

TEST(ChartViewTest, RedrawsKeepOneScaleOfEachKindThatFollowsTheBars)
{
    TStatChart chart = exchangesChart();
    chart.First.Put(1, QStringLiteral("Панель 1"), 27);
    TChartView view(chart);
    view.resize(500, 300);
    view.show();
    QChart *drawn = view.chart();
    // A list of pointers, so the later comparison is by identity: an equal axis put beside or in
    // place of the old one fails.
    const QList<QAbstractAxis *> scales = drawn->axes();
    ASSERT_EQ(scales.size(), 2);

    const struct
    {
        int position;
        bool bad;
        double value;
        // Position 2 gets a bad value of 3 and no good one, yet its good bar is expected as 0:
        // both sets cover the same categories.
        QStringList categories;
        QList<qreal> good, wrong;
        double top;
    } steps[] = {
        {1, false, 35, {QStringLiteral("Панель 1")}, {35}, {0}, 35},
        {2, true, 3, {QStringLiteral("Панель 1"), QStringLiteral("Панель 2")}, {35, 0}, {0, 3}, 35},
        {1, false, 410, {QStringLiteral("Панель 1"), QStringLiteral("Панель 2")}, {410, 0}, {0, 3}, 410},
    };
    for (const auto &step : steps) {
        TBarSeries &series = step.bad ? chart.Second : chart.First;
        series.Put(step.position, QStringLiteral("Панель %1").arg(step.position), step.value);
        view.Render(chart);
        // Looked up afresh on each call, so no pointer to a series is held across a redraw.
        const auto sets = [&] {
            auto *bars = qobject_cast<QBarSeries *>(drawn->series().value(0));
            return bars ? bars->barSets() : QList<QBarSet *>();
        };
        const auto drawnAgain = [&] {
            return sets().size() == 2 && valuesOf(sets()[0]) == step.good && valuesOf(sets()[1]) == step.wrong;
        };
        ASSERT_TRUE(QTest::qWaitFor(drawnAgain, 10000)) << step.value;
        EXPECT_EQ(drawn->series().size(), 1) << step.value;
        EXPECT_EQ(drawn->axes(), scales) << "the scales are the same, none added: " << step.value;
        auto *categories = qobject_cast<QBarCategoryAxis *>(drawn->axes(Qt::Horizontal).value(0));
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->categories(), step.categories) << step.value;
        auto *values = qobject_cast<QValueAxis *>(drawn->axes(Qt::Vertical).value(0));
        ASSERT_NE(values, nullptr);
        // The top must cover both series: after the bad 3 it still has to reach 35.
        EXPECT_GE(values->max(), step.top) << step.value;
    }
}

} // namespace
