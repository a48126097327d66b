#include "ReportRenderer.h"

#include "ReportCrossTab.h"
#include "ReportError.h"
#include "ReportRichText.h"
#include "ReportScript.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMultiHash>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;
constexpr int measureDpi = ReportRenderer::measureDpi;

// Stands for the page count in a single pass until the count is known.
const QString pageCountMark = QStringLiteral("\uE000TotalPages\uE000");

// True when every mention of the page count is the plain field, whose text
// can be written in once the pages are counted (outside stretching bands,
// whose height would follow the text).
bool pageCountOnlyAsField(const ReportTemplate &report)
{
    for (const ReportPage &page : report.pages)
        for (const ReportBand &band : page.bands)
            for (const ReportObject &object : band.objects)
                if (object.text.count(QStringLiteral("TotalPages")) != object.text.count(QStringLiteral("[TotalPages#]"))
                    || object.dataField.contains(QStringLiteral("TotalPages"))
                    || (band.stretch && object.text.contains(QStringLiteral("TotalPages"))))
                    return false;
    return true;
}

// How a field's error names where the field stands: the object's name, or
// its kind and band when it has none.
QString placeOf(const ReportBand &band)
{
    return band.name.isEmpty() ? QStringLiteral("полоса %1").arg(BandTypeName(band.type))
                               : QStringLiteral("полоса %1").arg(band.name);
}

QString placeOf(const ReportObject &object, const ReportBand &band)
{
    if (!object.name.isEmpty())
        return object.name;
    return QStringLiteral("%1 (%2)").arg(ObjectKindName(object.kind), placeOf(band));
}

// Whether an item keeps the value behind its text for the exports: texts
// are the item's text already; an empty or non-finite number printed nothing.
bool keepsKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: return !value.isNull();
    case QMetaType::Float:
    case QMetaType::Double: return std::isfinite(value.toDouble());
    default: return false;
    }
}

bool reachesBottom(const ReportObject &object, double bandHeight)
{
    return std::abs(object.top + object.height - bandHeight) < 0.01;
}

// One pass of the layout over one template page.
class PageLayout
{
public:
    PageLayout(const ReportPage &page, const QList<ReportTable> &tables, ReportScript &script, RenderedReport &out,
               const std::function<bool()> &cancelled, int maxPages, const std::function<bool(int)> &more,
               const std::function<void()> &pageDone)
        : m_page(page), m_tables(tables), m_script(script), m_out(out), m_cancelled(cancelled), m_maxPages(maxPages),
          m_more(more), m_pageDone(pageDone)
    {
        for (const ReportBand &band : page.bands) {
            if (band.type == BandType::GroupHeader)
                m_groupHeaders.append(&band);
            else if (band.type == BandType::GroupFooter)
                m_groupFooters.prepend(&band); // listed innermost first
            else if (band.type == BandType::DetailData)
                m_details.append(Detail{&band, -1, {}, false});
            for (const ReportObject &object : band.objects)
                if (object.kind == ObjectKind::Chart && object.chart.dataSet.isEmpty() && !object.chart.band.isEmpty())
                    m_bandCharts.insert(object.chart.band, &object);
        }
        const ReportBand *footer = page.band(BandType::PageFooter);
        m_bottom = page.height - page.bottomMargin - (footer ? footer->height : 0);
    }

    void run()
    {
        startPage();
        if (const ReportBand *title = m_page.band(BandType::ReportTitle))
            place(*title);
        printPageHeader(false);
        if (const ReportBand *master = m_page.band(BandType::MasterData))
            printData(*master);
        if (const ReportBand *summary = m_page.band(BandType::ReportSummary)) {
            m_script.setVariable(QStringLiteral("Count#"), m_total);
            if (const ReportBand *master = m_page.band(BandType::MasterData))
                m_script.setAggregateRows(m_script.tableIndex(master->dataSet), 0, m_total - 1);
            place(*summary);
        }
        finishPage();
    }

private:
    RenderedPage &current() { return m_out.pages.last(); }

    void startPage()
    {
        if (!m_out.pages.isEmpty() && m_pageDone)
            m_pageDone();
        if (m_out.pages.size() >= m_maxPages)
            throw ReportError(QStringLiteral("Отчёт длиннее %1 страниц и прерван").arg(m_maxPages));
        m_out.pages.append(RenderedPage{QSizeF(m_page.width, m_page.height), {}});
        m_script.setVariable(QStringLiteral("Page#"), int(m_out.pages.size()));
        m_y = m_page.topMargin;
    }

    // On the first page the header comes after the report title; on the
    // pages after it, it is printed again.
    void printPageHeader(bool again)
    {
        const ReportBand *header = m_page.band(BandType::PageHeader);
        if (!header)
            return;
        m_headerAgain = again;
        put(*header, bandHeight(*header));
        m_headerAgain = false;
    }

    void finishPage()
    {
        if (const ReportBand *footer = m_page.band(BandType::PageFooter)) {
            m_y = m_page.height - m_page.bottomMargin - footer->height;
            put(*footer, footer->height);
        }
    }

    void printData(const ReportBand &master)
    {
        const int table = m_script.tableIndex(master.dataSet);
        if (table < 0) {
            place(master); // a band over no dataset prints once
            return;
        }
        const QList<QVariantList> &rows = m_tables.at(table).rows;
        QStringList keys(m_groupHeaders.size());
        QList<int> counts(m_groupHeaders.size(), 0);
        for (int row = 0; row < rows.size() || (m_more && m_more(table)); ++row) {
            if (m_cancelled && m_cancelled())
                throw ReportCancelled();
            m_script.setRow(table, row);
            QStringList rowKeys;
            for (const ReportBand *header : m_groupHeaders) {
                m_script.setPlace(placeOf(*header));
                rowKeys << m_script.expand(header->condition);
            }
            int changed = 0;
            while (row > 0 && changed < rowKeys.size() && rowKeys.at(changed) == keys.at(changed))
                ++changed;
            if (row > 0 && changed < rowKeys.size()) {
                m_script.setRow(table, row - 1); // footers show the group's last row
                printFooters(changed, counts, table, row - 1);
                m_script.setRow(table, row);
            }
            for (int level = row == 0 ? 0 : changed; level < rowKeys.size(); ++level) {
                place(*m_groupHeaders.at(level));
                counts[level] = 0;
            }
            keys = rowKeys;
            m_script.setVariable(QStringLiteral("Line#"), row + 1);
            placeRow(master, table, row);
            printDetails(m_tables.at(table).rows.at(row), m_tables.at(table));
            for (int &count : counts)
                ++count;
            ++m_total;
        }
        if (!rows.isEmpty())
            printFooters(0, counts, table, int(rows.size()) - 1);
    }

    // Datasets arrive a window at a time as the master rows reach them; a
    // detail's or a cross-tab's rows are looked up by value, so they are read whole.
    void readWhole(int table)
    {
        while (m_more && m_more(table)) {
        }
    }

    // A detail band's rows by their link value, found once for the report.
    struct Detail
    {
        const ReportBand *band = nullptr;
        int table = -1;
        QMultiHash<QString, int> rowsByKey;
        bool indexed = false;
    };

    void indexDetail(Detail &detail)
    {
        detail.indexed = true;
        detail.table = m_script.tableIndex(detail.band->dataSet);
        if (detail.table < 0)
            return;
        readWhole(detail.table);
        const ReportTable &data = m_tables.at(detail.table);
        const int field = data.fieldIndex(detail.band->detailField);
        // Inserted last to first: values() then lists a key's rows in their order.
        for (int row = int(data.rows.size()) - 1; row >= 0; --row)
            detail.rowsByKey.insert(field >= 0 ? ReportScript::display(data.rows.at(row).value(field)) : QString(), row);
    }

    // The detail rows of one master row: those whose link field holds the
    // master row's value (all of them when a band names no link).
    void printDetails(const QVariantList &masterRow, const ReportTable &master)
    {
        for (Detail &detail : m_details) {
            if (!detail.indexed)
                indexDetail(detail);
            if (detail.table < 0)
                continue;
            const int field = master.fieldIndex(detail.band->masterField);
            const QString key = field >= 0 ? ReportScript::display(masterRow.value(field)) : QString();
            for (const int row : detail.rowsByKey.values(key)) {
                if (m_cancelled && m_cancelled())
                    throw ReportCancelled();
                m_script.setRow(detail.table, row);
                place(*detail.band);
            }
        }
    }

    // Footers of the groups from the innermost down to level; a group's
    // count rows end at lastRow, and its aggregates run over them.
    void printFooters(int level, const QList<int> &counts, int table, int lastRow)
    {
        for (int inner = int(m_groupHeaders.size()) - 1; inner >= level; --inner) {
            const int footer = int(m_groupHeaders.size()) - 1 - inner;
            if (footer < m_groupFooters.size()) {
                m_script.setVariable(QStringLiteral("Count#"), counts.at(inner));
                m_script.setAggregateRows(table, lastRow - counts.at(inner) + 1, lastRow);
                place(*m_groupFooters.at(footer));
            }
        }
    }

    void placeRow(const ReportBand &master, int table, int row)
    {
        const ReportTable &data = m_tables.at(table);
        const int colorField = data.fieldIndex(master.rowColorField);
        const int styleField = data.fieldIndex(master.rowStyleField);
        m_rowFill = colorField >= 0 ? data.rows.at(row).value(colorField).toLongLong() : 0;
        m_rowStyle = styleField >= 0 ? data.rows.at(row).value(styleField).toInt() : 0;
        place(master);
        m_rowFill = m_rowStyle = 0;
    }

    double bandHeight(const ReportBand &band)
    {
        if (!band.stretch)
            return band.height;
        double height = band.height;
        for (const ReportObject &object : band.objects) {
            m_script.setPlace(placeOf(object, band));
            if (object.kind == ObjectKind::Text && object.wordWrap)
                height = std::max(height, object.top + ReportRenderer::textHeight(styled(object), textOf(object),
                                                                                 object.width));
            else if (object.kind == ObjectKind::RichText && object.wordWrap)
                height = std::max(height, object.top + RichTextHeight(object, richTextOf(object), object.width));
        }
        return height;
    }

    QString textOf(const ReportObject &object)
    {
        return object.allowExpressions ? m_script.expand(object.text) : object.text;
    }

    // A text that is one field keeps the number, date or time behind it:
    // a spreadsheet then sums and sorts what the page shows.
    void fillText(RenderedItem &item, const ReportObject &object)
    {
        const std::optional<QVariant> value = object.allowExpressions ? m_script.soleFieldValue(object.text)
                                                                      : std::nullopt;
        if (!value) {
            item.text = textOf(object);
            return;
        }
        item.text = m_script.displayOf(object.text.mid(1, object.text.size() - 2), *value);
        if (keepsKind(*value))
            item.value = *value;
    }

    // A field's values go into the HTML as plain text; a field that holds
    // the whole document is taken as it is.
    QString richTextOf(const ReportObject &object)
    {
        if (!object.dataField.isEmpty())
            return ReportScript::display(m_script.evaluate(object.dataField));
        if (!object.allowExpressions)
            return object.text;
        return m_script.expand(object.text, [](const QString &value) { return value.toHtmlEscaped(); });
    }

    // A value of a chart's series: NaN when it is empty or no number.
    static double chartNumber(const QVariant &value)
    {
        bool ok = false;
        const double number = value.isNull() ? 0 : value.toDouble(&ok);
        return ok ? number : std::nan("");
    }

    // One category of a chart from the rows or band values as they stand.
    void addChartCategory(const ReportChart &chart, RenderedChart &values)
    {
        values.categories << (chart.category.isEmpty() ? QString::number(values.categories.size() + 1)
                                                       : ReportScript::display(m_script.evaluate(chart.category)));
        values.values.resize(chart.series.size());
        for (int s = 0; s < chart.series.size(); ++s)
            values.values[s] << chartNumber(m_script.evaluate(chart.series.at(s).value));
    }

    // A chart over a dataset walks all its rows, then puts the dataset back
    // on the row it was on; one over a band takes what the band has printed.
    std::shared_ptr<const RenderedChart> chartOf(const ReportObject &object)
    {
        const ReportChart &chart = object.chart;
        auto values = std::make_shared<RenderedChart>(chart.dataSet.isEmpty() ? m_bandChartValues.value(&object)
                                                                              : RenderedChart{});
        values->definition = chart;
        const int table = m_script.tableIndex(chart.dataSet);
        if (chart.dataSet.isEmpty() || table < 0)
            return values;
        readWhole(table);
        const int here = m_script.row(table);
        for (int row = 0; row < m_tables.at(table).rows.size(); ++row) {
            m_script.setRow(table, row);
            addChartCategory(chart, *values);
        }
        m_script.setRow(table, here);
        return values;
    }

    ReportObject styled(const ReportObject &object) const
    {
        ReportObject look = object;
        if (m_rowStyle)
            look.fontStyle |= m_rowStyle;
        if (m_rowFill)
            look.fill = ColorFromValue(m_rowFill);
        return look;
    }

    // A band at the current place, on a new page when it does not fit.
    void place(const ReportBand &band)
    {
        const double height = bandHeight(band);
        if (m_y + height > m_bottom + 0.001 && !freshPage())
            newPage();
        put(band, height);
    }

    double headerHeight() const
    {
        const ReportBand *header = m_page.band(BandType::PageHeader);
        return header ? header->height : 0;
    }

    void put(const ReportBand &band, double height)
    {
        const double top = m_y;
        const ReportObject *cross = nullptr;
        for (const ReportObject &object : band.objects) {
            if (object.kind == ObjectKind::CrossTab) {
                cross = &object;
                continue;
            }
            RenderedItem item;
            item.band = band.type;
            item.repeated = m_headerAgain && band.type == BandType::PageHeader;
            item.look = band.type == BandType::MasterData ? styled(object) : object;
            const double objectHeight = height > band.height && reachesBottom(object, band.height)
                                            ? object.height + height - band.height
                                            : object.height;
            item.rect = QRectF(m_page.leftMargin + object.left, m_y + object.top, object.width, objectHeight);
            m_script.setPlace(placeOf(object, band));
            fill(item, object);
            current().items.append(item);
        }
        m_y += height;
        for (const ReportObject *chart : m_bandCharts.values(band.name)) {
            m_script.setPlace(placeOf(*chart, band));
            addChartCategory(chart->chart, m_bandChartValues[chart]);
        }
        if (cross)
            printCrossTab(*cross, band.type, top + cross->top);
    }

    // The cross-tab's columns in runs as wide as the page, its rows in runs
    // as high as the page: each run of rows is printed under the header for
    // every run of columns (across), then the next run of rows (down).
    void printCrossTab(const ReportObject &object, BandType band, double top)
    {
        const int table = m_script.tableIndex(object.cross.dataSet);
        if (table < 0)
            return;
        readWhole(table);
        const double room = m_page.printableWidth() - object.left;
        const CrossTabMatrix matrix = BuildCrossTab(object, m_tables.at(table), room);
        const QList<QPair<int, int>> columnRuns = matrix.columnRuns(room);
        if (!matrix.rows.isEmpty())
            m_y = top; // the matrix takes the band's place
        for (int first = 0; first < matrix.rows.size();) {
            if (m_y + matrix.headerHeight + matrix.heights.at(first) > m_bottom + 0.001 && !freshPage())
                newPage();
            const double runTop = m_y;
            int end = first;
            for (double y = runTop + matrix.headerHeight; end < matrix.rows.size(); ++end) {
                if (end > first && y + matrix.heights.at(end) > m_bottom + 0.001)
                    break;
                y += matrix.heights.at(end);
            }
            double bottom = runTop;
            for (int run = 0; run < columnRuns.size(); ++run) {
                if (run > 0)
                    newPage();
                bottom = putCrossRun(matrix, band, object.left, run == 0 ? runTop : m_y, columnRuns.at(run), first, end);
            }
            m_y = bottom;
            first = end;
            if (first < matrix.rows.size())
                newPage();
        }
    }

    // One run of rows under the header, for one run of columns; its bottom.
    double putCrossRun(const CrossTabMatrix &matrix, BandType band, double left, double y, QPair<int, int> columns,
                       int firstRow, int endRow)
    {
        // The header repeats over every run as a page header does, so the
        // exports that write the rows once take it once: over the first run
        // of rows of its columns.
        const auto cell = [&](const ReportObject &look, BandType cellBand, const CrossTabMatrix::Cell &content, double x,
                              int column, double height) {
            RenderedItem item;
            item.band = cellBand;
            item.repeated = cellBand == BandType::PageHeader && firstRow > 0;
            item.look = look;
            item.rect = QRectF(m_page.leftMargin + x, y, matrix.widths.at(column), height);
            item.text = content.text;
            item.image = content.image;
            if (keepsKind(content.value))
                item.value = content.value;
            current().items.append(item);
        };
        for (int row = firstRow - 1; row < endRow; ++row) {
            const double height = row < firstRow ? matrix.headerHeight : matrix.heights.at(row);
            double x = left;
            for (int c = columns.first; c < columns.second; ++c) {
                if (row < firstRow) {
                    CrossTabMatrix::Cell header;
                    header.text = matrix.captions.at(c);
                    cell(matrix.headerLook, BandType::PageHeader, header, x, c, height);
                } else {
                    cell(matrix.lookOf(matrix.rows.at(row).at(c)), band, matrix.rows.at(row).at(c), x, c, height);
                }
                x += matrix.widths.at(c);
            }
            y += height;
        }
        return y;
    }

    bool freshPage() const { return m_y <= m_page.topMargin + headerHeight() + 0.001; }

    void newPage()
    {
        finishPage();
        startPage();
        printPageHeader(true);
    }

    void fill(RenderedItem &item, const ReportObject &object)
    {
        switch (object.kind) {
        case ObjectKind::Text: fillText(item, object); break;
        case ObjectKind::Barcode: item.text = textOf(object); break;
        case ObjectKind::Picture: {
            const QVariant data = object.dataField.isEmpty() ? QVariant(object.imageData)
                                                             : m_script.evaluate(object.dataField);
            item.image = QImage::fromData(data.toByteArray());
            break;
        }
        case ObjectKind::RichText: item.text = richTextOf(object); break;
        case ObjectKind::CheckBox: item.checked = ReportScript::isTrue(m_script.evaluate(object.dataField)); break;
        case ObjectKind::Chart: item.chart = chartOf(object); break;
        case ObjectKind::Line:
        case ObjectKind::Gradient:
        case ObjectKind::CrossTab: break; // placed by printCrossTab
        }
    }

    const ReportPage &m_page;
    const QList<ReportTable> &m_tables;
    ReportScript &m_script;
    RenderedReport &m_out;
    const std::function<bool()> &m_cancelled;
    const int m_maxPages;
    const std::function<bool(int)> &m_more;
    const std::function<void()> &m_pageDone;
    QList<const ReportBand *> m_groupHeaders;
    QList<const ReportBand *> m_groupFooters;
    QList<Detail> m_details;
    // Charts over a band's values (by the band's name), and what they gathered.
    QMultiHash<QString, const ReportObject *> m_bandCharts;
    QHash<const ReportObject *, RenderedChart> m_bandChartValues;
    double m_y = 0;
    double m_bottom = 0;
    bool m_headerAgain = false; // while the page header is printed on a later page
    int m_total = 0;
    qint64 m_rowFill = 0;
    int m_rowStyle = 0;
};

} // namespace

const QImage &ReportRenderer::measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(measureDpi / mmPerInch * 1000));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

ReportRenderer::ReportRenderer(const ReportTemplate &report, const QList<ReportTable> &tables)
    : m_report(report), m_tables(tables)
{
}

double ReportRenderer::textHeight(const RenderedLook &look, const QString &text, double width)
{
    const QFontMetricsF metrics(look.font(), &ReportRenderer::measureDevice());
    const double dotsPerMm = measureDpi / mmPerInch;
    const double inner = std::max(1.0, (width - 2 * textPadding) * dotsPerMm);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, inner, 1e6), int(look.align) | Qt::TextWordWrap, text);
    return bounds.height() / dotsPerMm + 2 * textPadding;
}

double ReportRenderer::textWidth(const RenderedLook &look, const QString &text)
{
    const QFontMetricsF metrics(look.font(), &ReportRenderer::measureDevice());
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest / (measureDpi / mmPerInch);
}

RenderedReport ReportRenderer::pass(const QVariant &totalPages, bool counting)
{
    RenderedReport out;
    out.name = m_report.name;
    out.pages.setMemoryBound(m_limits.pagesInMemoryBytes);
    ReportScript script(m_tables, m_extension, m_limits, m_stop);
    const QDateTime now = QDateTime::currentDateTime();
    script.setVariable(QStringLiteral("Date"), now.date());
    script.setVariable(QStringLiteral("Time"), now.time());
    script.setVariable(QStringLiteral("Report.Name"), m_report.name);
    script.setVariable(QStringLiteral("TotalPages#"), totalPages);
    // Each pass starts from the run's variables: the counting pass must not
    // change what the printed pass sees.
    script.setReportVariables(m_variables);
    script.setDialogValues(m_dialogValues);
    const std::function<bool()> cancelled = [this] {
        return m_stop && m_stop->requested();
    };
    const std::function<void()> pageDone = [this, &out, counting] {
        if (counting) {
            out.pages.last().items.clear(); // of this pass only the count is wanted
            return;
        }
        if (!m_pageDone)
            return;
        RenderedPage page = out.pages.last();
        for (RenderedItem &item : page.items)
            item.text.replace(pageCountMark, QStringLiteral("…"));
        m_pageDone(page);
    };
    for (const ReportPage &page : m_report.pages)
        PageLayout(page, m_tables, script, out, cancelled, m_limits.maxPages, m_more, pageDone).run();
    m_variablesAfter = script.reportVariables();
    out.unknownFields = script.unknownFields();
    out.fieldErrors = script.fieldErrors();
    return out;
}

RenderedReport ReportRenderer::render()
{
    if (!pageCountOnlyAsField(m_report)) {
        const RenderedReport first = pass(0, true);
        return pass(int(first.pages.size()), false);
    }
    RenderedReport report = pass(pageCountMark, false);
    report.pages.replaceInTexts(pageCountMark, QString::number(report.pages.size()));
    return report;
}
