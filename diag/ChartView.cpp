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
    if (!m_redraw.isActive())
        m_redraw.start();
}

// Bars are placed by position; each position shows the label of its first bar.
void TChartView::draw(const TStatChart &chart)
{
    m_chart = &chart;
    QChart *view = this->chart();
    view->removeAllSeries();
    for (QAbstractAxis *axis : view->axes()) {
        view->removeAxis(axis);
        delete axis;
    }
    std::map<int, QString> labels;
    for (const TBarSeries *series : {&chart.First, &chart.Second})
        for (const TBar &bar : series->Bars())
            labels.emplace(bar.Position, bar.Label);
    auto *bars = new QBarSeries();
    bars->setBarWidth(0.8);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    double top = 1;
    for (const TBarSeries *series : {&chart.First, &chart.Second}) {
        auto *set = new QBarSet(series->Title);
        set->setColor(series->Color);
        set->setLabelColor(series->Color.darker(160));
        for (const auto &[position, label] : labels) {
            const TBar *bar = series->At(position);
            const double value = bar ? bar->Value : 0;
            top = std::max(top, value);
            *set << value;
        }
        bars->append(set);
    }
    view->addSeries(bars);
    auto *categories = new QBarCategoryAxis();
    for (const auto &[position, label] : labels)
        categories->append(label.isEmpty() ? QString::number(position) : label);
    categories->setLabelsAngle(-90);
    if (!chart.BottomAxis.isEmpty())
        categories->setTitleText(chart.BottomAxis);
    view->addAxis(categories, Qt::AlignBottom);
    bars->attachAxis(categories);
    auto *values = new QValueAxis();
    values->setRange(0, top * 1.15);
    values->applyNiceNumbers(); // whole-number ticks that tell the bars' heights
    values->setLabelFormat(QStringLiteral("%d"));
    values->setTitleText(chart.LeftAxis);
    view->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
}
