/*
 * Paints a chart into its rectangle with plain painter calls. PaintChart sets the clip and hands
 * over to a ChartPainter that lives for that one call; its paint takes the title and the legend
 * off the plot and gives the rest to the pie or to the axes, which in turn draw bars or lines. The
 * value range and the tick step are worked out first, and the function yOf made from them places
 * ticks, bars and lines alike.
 */
#include "ReportChartPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor palette[] = {QColor(0x3a, 0x6e, 0xb5), QColor(0xe0, 0x7b, 0x28), QColor(0x4c, 0xa1, 0x4c),
                          QColor(0xc8, 0x3e, 0x3e), QColor(0x8a, 0x5c, 0xb8), QColor(0x8c, 0x6d, 0x4f),
                          QColor(0xd9, 0x6e, 0xb8), QColor(0x7f, 0x7f, 0x7f)};

// Colours repeat after the palette's end: index 8 takes the first one again. Legend, bars, lines
// and slices ask by the same index, which ties them together.
QColor colorOf(qsizetype index)
{
    return palette[index % qsizetype(std::size(palette))];
}

// A round step for about five value ticks over the range.
double tickStep(double range)
{
    // For a range of 17 rough is 3.4 and magnitude 1; 1 and 2 are too small, so the step is 5. For
    // 40 rough is 8, no factor reaches it and the step is 10. The range must be above 0 for the
    // logarithm.
    const double rough = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= rough)
            return factor * magnitude;
    return 10 * magnitude;
}

struct ValueRange
{
    double low = 0, high = 0;
};

// Both ends start at 0, so zero lies within the range and bars have a base to stand on. The ends
// then move outwards to whole steps: values from 3 to 17 give 0 to 20. NaN marks an empty value
// and is passed over.
ValueRange rangeOf(const RenderedChart &chart)
{
    ValueRange range;
    for (const QList<double> &series : chart.values)
        for (const double value : series)
            if (!std::isnan(value)) {
                range.low = std::min(range.low, value);
                range.high = std::max(range.high, value);
            }
    // With nothing but zeros or empty values, a range of 1 keeps tickStep and the division in yOf
    // defined.
    if (range.high <= range.low)
        range.high = range.low + 1;
    const double step = tickStep(range.high - range.low);
    range.low = std::floor(range.low / step) * step;
    range.high = std::ceil(range.high / step) * step;
    return range;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 10);
}

class ChartPainter
{
public:
    // Holds references to the painter and the item, so it must not outlive them, and item.chart
    // must be set. m_font is declared before m_metrics, which is built from it for the painter's
    // device.
    ChartPainter(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
        : m_painter(painter), m_item(item), m_chart(*item.chart), m_area(rect), m_mm(dotsPerMm),
          m_font(item.look.font()), m_metrics(m_font, painter.device())
    {
    }

    // Cuts the plot down step by step: a margin of 1 mm, the title from the top, the legend from
    // the bottom. What is left goes to the pie or the axes.
    void paint()
    {
        const QRectF inner = m_area.adjusted(m_mm, m_mm, -m_mm, -m_mm);
        QRectF plot = inner;
        const ReportChart &look = m_chart.definition;
        if (!look.title.isEmpty()) {
            QFont title = m_font;
            title.setBold(true);
            title.setPointSizeF(title.pointSizeF() * 1.2);
            m_painter.setFont(title);
            const double height = QFontMetricsF(title, m_painter.device()).height() * 1.3;
            m_painter.drawText(QRectF(plot.left(), plot.top(), plot.width(), height), Qt::AlignCenter, look.title);
            plot.setTop(plot.top() + height);
        }
        m_painter.setFont(m_font);
        if (m_chart.categories.isEmpty() || m_chart.values.isEmpty()) {
            m_painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Нет данных"));
            return;
        }
        if (look.legend)
            plot.setBottom(paintLegend(plot) - m_mm);
        if (look.type == ChartType::Pie)
            paintPie(plot);
        else
            paintAxes(plot, look);
    }

private:
    double lineHeight() const { return m_metrics.height(); }

    // The legend's entries in rows along the bottom; the top of the legend.
    double paintLegend(const QRectF &plot)
    {
        QStringList names;
        if (m_chart.definition.type == ChartType::Pie)
            names = m_chart.categories;
        else
            for (const ReportChartSeries &series : m_chart.definition.series)
                names << series.name;
        const double box = lineHeight() * 0.7, gap = lineHeight() * 0.6;
        QList<QList<int>> rows{{}};
        double x = 0;
        for (int i = 0; i < names.size(); ++i) {
            const double width = box + gap / 2 + m_metrics.horizontalAdvance(names.at(i)) + gap;
            // The test x > 0 lets a name wider than the plot start a row without leaving an empty
            // row before it.
            if (x > 0 && x + width > plot.width()) {
                rows.append(QList<int>());
                x = 0;
            }
            rows.last() << i;
            x += width;
        }
        const double top = plot.bottom() - rows.size() * lineHeight();
        for (int r = 0; r < rows.size(); ++r) {
            double at = plot.left();
            const double y = top + r * lineHeight();
            for (const int i : rows.at(r)) {
                m_painter.fillRect(QRectF(at, y + (lineHeight() - box) / 2, box, box), colorOf(i));
                at += box + gap / 2;
                m_painter.setPen(Qt::black);
                m_painter.drawText(QPointF(at, y + m_metrics.ascent()), names.at(i));
                at += m_metrics.horizontalAdvance(names.at(i)) + gap;
            }
        }
        return top;
    }

    void paintPie(const QRectF &plot)
    {
        const QList<double> &values = m_chart.values.first();
        double total = 0;
        // NaN and negative values count as 0, here and in the slices below, so that the spans add
        // up to a full circle.
        for (const double value : values)
            total += std::isnan(value) || value < 0 ? 0 : value;
        const double side = std::min(plot.width(), plot.height());
        const QRectF circle(plot.center().x() - side / 2, plot.center().y() - side / 2, side, side);
        if (total <= 0) {
            m_painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Нет данных"));
            return;
        }
        // Qt counts angles in sixteenths of a degree from three o'clock, counter-clockwise: 90 *
        // 16 is the top, and negative spans run clockwise. With values 1 and 3 the first slice
        // spans -1440, a quarter.
        double start = 90 * 16;
        m_painter.setPen(QPen(Qt::white, std::max(1.0, 0.2 * m_mm)));
        for (int i = 0; i < values.size(); ++i) {
            const double value = std::isnan(values.at(i)) || values.at(i) < 0 ? 0 : values.at(i);
            const double span = -value / total * 360 * 16;
            m_painter.setBrush(colorOf(i));
            m_painter.drawPie(circle, int(std::lround(start)), int(std::lround(span)));
            // The sum stays unrounded, so the rounding of single slices does not add up.
            start += span;
        }
        m_painter.setBrush(Qt::NoBrush);
    }

    // Takes plot by value, as the room for labels and axis titles is cut from it. yOf captures it
    // by reference after that, so ticks, bars and lines share the narrowed plot.
    void paintAxes(QRectF plot, const ReportChart &look)
    {
        const ValueRange range = rangeOf(m_chart);
        const double step = tickStep(range.high - range.low);
        double labelWidth = 0;
        // Half a step of slack lets the last tick through when repeated addition leaves v slightly
        // above high.
        for (double v = range.low; v <= range.high + step / 2; v += step)
            labelWidth = std::max(labelWidth, m_metrics.horizontalAdvance(numberText(v)));
        const double yTitleWidth = look.yTitle.isEmpty() ? 0 : lineHeight() * 1.2;
        plot.setLeft(plot.left() + yTitleWidth + labelWidth + m_mm);
        plot.setBottom(plot.bottom() - lineHeight() * (look.xTitle.isEmpty() ? 1.2 : 2.4));
        const auto yOf = [&](double value) {
            return plot.bottom() - (value - range.low) / (range.high - range.low) * plot.height();
        };
        m_painter.setPen(Qt::black);
        for (double v = range.low; v <= range.high + step / 2; v += step) {
            const double y = yOf(v);
            m_painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
            m_painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(plot.left() - labelWidth - m_mm, y - lineHeight() / 2, labelWidth, lineHeight()),
                               Qt::AlignRight | Qt::AlignVCenter, numberText(v));
        }
        const qsizetype count = m_chart.categories.size();
        const double slot = plot.width() / count;
        for (qsizetype c = 0; c < count; ++c)
            m_painter.drawText(QRectF(plot.left() + c * slot, plot.bottom() + m_mm / 2, slot, lineHeight()),
                               Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                               m_metrics.elidedText(m_chart.categories.at(c), Qt::ElideRight, slot));
        if (!look.xTitle.isEmpty())
            m_painter.drawText(QRectF(plot.left(), plot.bottom() + lineHeight() * 1.2, plot.width(), lineHeight()),
                               Qt::AlignCenter, look.xTitle);
        if (!look.yTitle.isEmpty()) {
            m_painter.save();
            // The origin moves to the left edge at the plot's middle and the axes turn, so the
            // title runs upwards, centred on the plot.
            m_painter.translate(m_area.left() + m_mm, plot.center().y());
            m_painter.rotate(-90);
            m_painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), lineHeight()), Qt::AlignCenter, look.yTitle);
            m_painter.restore();
        }
        if (look.type == ChartType::Bar)
            paintBars(plot, slot, yOf);
        else
            paintLines(plot, slot, yOf);
        // The axes go last, over the bars and lines. The horizontal one lies at zero, which is
        // above the bottom when there are negative values.
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.drawLine(plot.bottomLeft(), plot.topLeft());
        m_painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    }

    template <typename YOf>
    void paintBars(const QRectF &plot, double slot, const YOf &yOf)
    {
        const qsizetype series = m_chart.values.size();
        // Bars of one category share 80 % of its slot: a slot of 50 with two series gives bars of
        // 20, starting at 5 and 25.
        const double bar = slot * 0.8 / series;
        for (qsizetype s = 0; s < series; ++s)
            for (qsizetype c = 0; c < m_chart.values.at(s).size(); ++c) {
                const double value = m_chart.values.at(s).at(c);
                if (std::isnan(value))
                    continue;
                const double x = plot.left() + c * slot + slot * 0.1 + s * bar;
                // A negative value lies below the zero line, which gives the rectangle a negative
                // height until it is normalized.
                m_painter.fillRect(QRectF(QPointF(x, yOf(value)), QPointF(x + bar, yOf(0))).normalized(), colorOf(s));
            }
    }

    template <typename YOf>
    void paintLines(const QRectF &plot, double slot, const YOf &yOf)
    {
        const double dot = 0.6 * m_mm;
        for (qsizetype s = 0; s < m_chart.values.size(); ++s) {
            QPainterPath path;
            bool drawing = false;
            m_painter.setPen(QPen(colorOf(s), std::max(1.0, 0.4 * m_mm)));
            m_painter.setBrush(colorOf(s));
            for (qsizetype c = 0; c < m_chart.values.at(s).size(); ++c) {
                const double value = m_chart.values.at(s).at(c);
                if (std::isnan(value)) {
                    drawing = false; // an empty value breaks the line
                    continue;
                }
                const QPointF point(plot.left() + (c + 0.5) * slot, yOf(value));
                // After a gap the path starts afresh; a value alone between two gaps shows as its
                // dot.
                drawing ? path.lineTo(point) : path.moveTo(point);
                drawing = true;
                m_painter.drawEllipse(point, dot, dot);
            }
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPath(path);
        }
    }

    QPainter &m_painter;
    const RenderedItem &m_item;
    const RenderedChart &m_chart;
    const QRectF m_area;
    const double m_mm;
    const QFont m_font;
    const QFontMetricsF m_metrics;
};

} // namespace

void PaintChart(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    if (!item.chart)
        return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    ChartPainter(painter, item, rect, dotsPerMm).paint();
    painter.restore();
}
