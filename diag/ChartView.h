#pragma once
// A chart page: draws the bars of one statistics chart with Qt Charts.
#include "HardStatistics.h"

#include <QChartView>
#include <QTimer>

class QBarCategoryAxis;
class QBarSet;
class QValueAxis;

class TChartView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartView(const TStatChart &chart, QWidget *parent = nullptr);
    // The chart's bars are drawn anew shortly.
    void Render(const TStatChart &chart);

private:
    void draw(const TStatChart &chart);

    const TStatChart *m_chart = nullptr;
    QTimer m_redraw;
    // Built once and only refilled: axes taken out and added again on every
    // redraw left the old scale painted beside the new one.
    QBarSet *m_sets[2] = {};
    QBarCategoryAxis *m_categories = nullptr;
    QValueAxis *m_values = nullptr;
};
