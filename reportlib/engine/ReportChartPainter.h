#pragma once
#include "ReportRenderer.h"

class QPainter;

// Draws a chart object: its title on top, the legend below, and the bars,
// lines (one per series, over the categories, with a value axis on the
// left and the categories under it) or the pie of its first series.
// Empty values are left out. A chart with no values says so.
void PaintChart(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm);
