#pragma once
// A chart page: draws the bars of one statistics chart with Qt Charts.
#include "HardStatistics.h"

#include <QChartView>

class TChartView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartView(const TStatChart &chart, QWidget *parent = nullptr);
    // Draws the chart's bars anew.
    void Render(const TStatChart &chart);
};
