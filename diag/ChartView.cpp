/*
 * Draws two series of bars over shared categories and keeps the redraws rare. The constructor
 * builds the chart, its sets and axes once and draws at once; later calls of Render only note the
 * chart and start a timer, whose timeout refills the same sets and axes. The chart is held by
 * pointer, so it must outlive the view or at least any redraw still pending.
 */
#include "ChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QValueAxis>

#include <map>

TChartView::TChartView(const TStatChart &chart, QWidget *parent) : QChartView(parent)
{
    setObjectName(chart.Name);
    setRenderHint(QPainter::Antialiasing);
    auto *view = new QChart();
    view->legend()->setAlignment(Qt::AlignBottom);
    auto *bars = new QBarSeries(view);
    bars->setBarWidth(0.8);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    const TBarSeries *series[] = {&chart.First, &chart.Second};
    for (size_t i = 0; i < std::size(m_sets); ++i) {
        m_sets[i] = new QBarSet(series[i]->Title);
        m_sets[i]->setColor(series[i]->Color);
        m_sets[i]->setLabelColor(series[i]->Color.darker(160));
        bars->append(m_sets[i]);
    }
    view->addSeries(bars);
    m_categories = new QBarCategoryAxis(view);
    m_categories->setLabelsAngle(-90);
    view->addAxis(m_categories, Qt::AlignBottom);
    bars->attachAxis(m_categories);
    m_values = new QValueAxis(view);
    m_values->setLabelFormat(QStringLiteral("%d"));
    m_values->setTitleText(chart.LeftAxis);
    view->addAxis(m_values, Qt::AlignLeft);
    bars->attachAxis(m_values);
    setChart(view);
    // Exchanges are reported many times a second: the chart is drawn anew at
    // most every 200 ms.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(200);
    connect(&m_redraw, &QTimer::timeout, this, [this] { draw(*m_chart); });
    draw(chart);
}

void TChartView::Render(const TStatChart &chart)
{
    m_chart = &chart;
    // A running timer is not restarted, otherwise steady calls would put the redraw off forever.
    // The draw reads the chart as it stands at the timeout.
    if (!m_redraw.isActive())
        m_redraw.start();
}

// Bars are placed by position; each position shows the label of its first bar.
void TChartView::draw(const TStatChart &chart)
{
    m_chart = &chart;
    std::map<int, QString> labels;
    // emplace keeps an existing entry, so at a shared position the label of First wins.
    for (const TBarSeries *series : {&chart.First, &chart.Second})
        for (const TBar &bar : series->Bars())
            labels.emplace(bar.Position, bar.Label);
    // Starting at 1 keeps the value axis from collapsing when there are no bars or all are zero.
    double top = 1;
    const TBarSeries *series[] = {&chart.First, &chart.Second};
    for (size_t i = 0; i < std::size(m_sets); ++i) {
        QList<qreal> values;
        for (const auto &[position, label] : labels) {
            const TBar *bar = series[i]->At(position);
            // Qt places bars by index, so both sets need a value for every position; a missing bar
            // counts as 0.
            values << (bar ? bar->Value : 0);
            top = std::max(top, values.back());
        }
        m_sets[i]->remove(0, m_sets[i]->count());
        m_sets[i]->append(values);
    }
    QStringList categories;
    for (const auto &[position, label] : labels)
        categories << (label.isEmpty() ? QString::number(position) : label);
    m_categories->setCategories(categories);
    m_categories->setTitleText(chart.BottomAxis);
    // Leaves room for the labels above the bars: a top of 100 gives 115 before rounding.
    m_values->setRange(0, top * 1.15);
    m_values->applyNiceNumbers(); // whole-number ticks that tell the bars' heights
}
