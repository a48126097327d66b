#include "ReportRenderer.h"

#include "ReportError.h"
#include "ReportScript.h"

#include <QDateTime>
#include <QFontMetricsF>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;
// Text is measured at a fine resolution so that the layout fits every output.
constexpr int measureDpi = 600;

const QImage &measureDevice()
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

bool reachesBottom(const ReportObject &object, double bandHeight)
{
    return std::abs(object.top + object.height - bandHeight) < 0.01;
}

// One pass of the layout over one template page.
class PageLayout
{
public:
    PageLayout(const ReportPage &page, const QList<ReportTable> &tables, ReportScript &script, RenderedReport &out,
               const std::function<bool()> &cancelled, int maxPages)
        : m_page(page), m_tables(tables), m_script(script), m_out(out), m_cancelled(cancelled), m_maxPages(maxPages)
    {
        for (const ReportBand &band : page.bands) {
            if (band.type == BandType::GroupHeader)
                m_groupHeaders.append(&band);
            else if (band.type == BandType::GroupFooter)
                m_groupFooters.prepend(&band); // listed innermost first
        }
        const ReportBand *footer = page.band(BandType::PageFooter);
        m_bottom = page.height - page.bottomMargin - (footer ? footer->height : 0);
    }

    void run()
    {
        startPage();
        if (const ReportBand *title = m_page.band(BandType::ReportTitle))
            place(*title);
        printPageHeader();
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
        if (m_out.pages.size() >= m_maxPages)
            throw ReportError(QStringLiteral("Отчёт длиннее %1 страниц и прерван").arg(m_maxPages));
        m_out.pages.append(RenderedPage{QSizeF(m_page.width, m_page.height), {}});
        m_script.setVariable(QStringLiteral("Page#"), int(m_out.pages.size()));
        m_y = m_page.topMargin;
    }

    // On the first page the header comes after the report title.
    void printPageHeader()
    {
        if (const ReportBand *header = m_page.band(BandType::PageHeader))
            put(*header, bandHeight(*header));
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
        for (int row = 0; row < rows.size(); ++row) {
            if (m_cancelled && m_cancelled())
                throw ReportCancelled();
            m_script.setRow(table, row);
            QStringList rowKeys;
            for (const ReportBand *header : m_groupHeaders)
                rowKeys << m_script.expand(header->condition);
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
            for (int &count : counts)
                ++count;
            ++m_total;
        }
        if (!rows.isEmpty())
            printFooters(0, counts, table, int(rows.size()) - 1);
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
        for (const ReportObject &object : band.objects)
            if (object.kind == ObjectKind::Text && object.wordWrap)
                height = std::max(height, object.top + ReportRenderer::textHeight(styled(object), textOf(object),
                                                                                 object.width));
        return height;
    }

    QString textOf(const ReportObject &object)
    {
        return object.allowExpressions ? m_script.expand(object.text) : object.text;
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
        if (m_y + height > m_bottom + 0.001 && m_y > m_page.topMargin + headerHeight() + 0.001) {
            finishPage();
            startPage();
            printPageHeader();
        }
        put(band, height);
    }

    double headerHeight() const
    {
        const ReportBand *header = m_page.band(BandType::PageHeader);
        return header ? header->height : 0;
    }

    void put(const ReportBand &band, double height)
    {
        for (const ReportObject &object : band.objects) {
            RenderedItem item;
            item.band = band.type;
            item.look = band.type == BandType::MasterData ? styled(object) : object;
            const double objectHeight = height > band.height && reachesBottom(object, band.height)
                                            ? object.height + height - band.height
                                            : object.height;
            item.rect = QRectF(m_page.leftMargin + object.left, m_y + object.top, object.width, objectHeight);
            fill(item, object);
            current().items.append(item);
        }
        m_y += height;
    }

    void fill(RenderedItem &item, const ReportObject &object)
    {
        switch (object.kind) {
        case ObjectKind::Text:
        case ObjectKind::Barcode: item.text = textOf(object); break;
        case ObjectKind::Picture: {
            const QVariant data = object.dataField.isEmpty() ? QVariant(object.imageData)
                                                             : m_script.evaluate(object.dataField);
            item.image = QImage::fromData(data.toByteArray());
            break;
        }
        case ObjectKind::Line: break;
        }
    }

    const ReportPage &m_page;
    const QList<ReportTable> &m_tables;
    ReportScript &m_script;
    RenderedReport &m_out;
    const std::function<bool()> &m_cancelled;
    const int m_maxPages;
    QList<const ReportBand *> m_groupHeaders;
    QList<const ReportBand *> m_groupFooters;
    double m_y = 0;
    double m_bottom = 0;
    int m_total = 0;
    qint64 m_rowFill = 0;
    int m_rowStyle = 0;
};

} // namespace

ReportRenderer::ReportRenderer(const ReportTemplate &report, const QList<ReportTable> &tables)
    : m_report(report), m_tables(tables)
{
}

double ReportRenderer::textHeight(const ReportObject &look, const QString &text, double width)
{
    const QFontMetricsF metrics(look.font(), &measureDevice());
    const double dotsPerMm = measureDpi / mmPerInch;
    const double inner = std::max(1.0, (width - 2 * textPadding) * dotsPerMm);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, inner, 1e6), int(look.align) | Qt::TextWordWrap, text);
    return bounds.height() / dotsPerMm + 2 * textPadding;
}

RenderedReport ReportRenderer::pass(int totalPages)
{
    RenderedReport out;
    out.name = m_report.name;
    ReportScript script(m_tables, m_extension, m_limits);
    const QDateTime now = QDateTime::currentDateTime();
    script.setVariable(QStringLiteral("Date"), now.date());
    script.setVariable(QStringLiteral("Time"), now.time());
    script.setVariable(QStringLiteral("Report.Name"), m_report.name);
    script.setVariable(QStringLiteral("TotalPages#"), totalPages);
    // Each pass starts from the run's variables: the counting pass must not
    // change what the printed pass sees.
    script.setReportVariables(m_variables);
    for (const ReportPage &page : m_report.pages)
        PageLayout(page, m_tables, script, out, m_cancelled, m_limits.maxPages).run();
    m_variablesAfter = script.reportVariables();
    return out;
}

RenderedReport ReportRenderer::render()
{
    const RenderedReport first = pass(0);
    return pass(int(first.pages.size()));
}
