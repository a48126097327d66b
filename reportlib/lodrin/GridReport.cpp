#include "GridReport.h"

#include "CommonTexts.h"
#include "ReportRenderer.h"
#include "ReportScript.h"

#include <numeric>

namespace {

constexpr intptr_t pastLastColumn = -1;
// The built-in layout's fonts (points) unless the grid's are larger.
constexpr double baseFontSize = 10;
constexpr double footerFontSize = 8;
constexpr double numberColumnWidth = 10;
constexpr double screenDpi = 96;
// Look of the column headers and cells.
constexpr qint64 headerFill = 7000063;
constexpr qint64 cellFrame = 14211288;
// More columns than that means the host never ends its list.
constexpr uintptr_t columnLimit = 1024;

struct GridColumnInfo
{
    QString caption;
    double width = 0; // mm
};

ReportObject cell(double left, double width, double height, const QString &text, double size)
{
    ReportObject object;
    object.left = left;
    object.width = width;
    object.height = height;
    object.text = text;
    object.fontSize = size;
    object.align = Qt::AlignLeft | Qt::AlignVCenter;
    object.frame = FrameAll;
    object.frameColor = ColorFromValue(cellFrame);
    return object;
}

ReportBand band(BandType type, double height, const QList<ReportObject> &objects = {})
{
    ReportBand result;
    result.type = type;
    result.height = height;
    result.objects = objects;
    return result;
}

ReportObject footerText(double left, double width, const QString &text, Qt::Alignment align)
{
    ReportObject object;
    object.left = left;
    object.top = 1;
    object.width = width;
    object.height = 5;
    object.text = text;
    object.fontSize = footerFontSize;
    object.align = align | Qt::AlignVCenter;
    object.wordWrap = false;
    return object;
}

} // namespace

ReportTemplate GridLayout(const QString &title, const ReportPage &paper, const QStringList &captions,
                          const QList<double> &widths, double headerSize, double cellSize)
{
    ReportTemplate report;
    report.name = title;
    ReportPage page = paper;
    page.bands.clear();
    // Columns wider than the page together are narrowed in proportion.
    const double total = std::accumulate(widths.begin(), widths.end(), numberColumnWidth);
    const double scale = total > page.printableWidth() ? page.printableWidth() / total : 1.0;

    ReportObject heading = footerText(0, page.printableWidth(), QStringLiteral("[Report.Name]"), Qt::AlignHCenter);
    heading.top = 0;
    heading.height = 10;
    heading.fontSize = baseFontSize + 2;
    heading.fontStyle = StyleBold;
    heading.wordWrap = true;
    page.bands << band(BandType::ReportTitle, 12, {heading});

    ReportBand header = band(BandType::PageHeader, 8);
    ReportBand data = band(BandType::MasterData, 6);
    data.dataSet = QStringLiteral("Grid");
    data.stretch = header.stretch = true;
    data.rowColorField = QStringLiteral("RowColor");
    data.rowStyleField = QStringLiteral("RowStyle");
    double left = 0;
    for (qsizetype c = -1; c < captions.size(); ++c) {
        const double width = (c < 0 ? numberColumnWidth : widths.at(c)) * scale;
        ReportObject caption = cell(left, width, header.height, c < 0 ? QStringLiteral("№") : captions.at(c), headerSize);
        caption.allowExpressions = false;
        caption.fontStyle = StyleBold;
        caption.align = Qt::AlignCenter;
        caption.fill = ColorFromValue(headerFill);
        caption.frameColor = Qt::white;
        header.objects << caption;
        data.objects << cell(left, width, data.height,
                             c < 0 ? QStringLiteral("[Grid.N]") : QStringLiteral("[Grid.c%1]").arg(c), cellSize);
        left += width;
    }
    page.bands << header << data;

    ReportObject line;
    line.kind = ObjectKind::Line;
    line.width = page.printableWidth();
    const double third = page.printableWidth() / 3;
    page.bands << band(BandType::PageFooter, 7,
                       {line, footerText(0, third, QStringLiteral("Отчет сформирован [Date] [Time]"), Qt::AlignLeft),
                        footerText(third, third, QStringLiteral("[Report.Name]"), Qt::AlignHCenter),
                        footerText(2 * third, third, QStringLiteral("Стр. [Page#] из [TotalPages#]"), Qt::AlignRight)});
    report.pages << page;
    return report;
}

GridReport CollectGridReport(const HostCallback &host, const QString &title, const ReportPage &page,
                             const std::function<void(const QString &)> &progress)
{
    const double headerSize = std::max<double>(baseFontSize, double(host.ask('t')));
    const double cellSize = std::max<double>(baseFontSize, double(host.ask('f')));
    host.ask('F');
    const intptr_t rowCount = host.ask('R');

    QList<GridColumnInfo> columns;
    QList<QVariantList> cells;
    QList<QVariantList> looks; // colour and style of each row
    for (int row = 1;; ++row) {
        if (host.ask('E') != 0)
            break;
        if (host.stopRequested())
            throw ReportCancelled();
        QVariantList values;
        for (uintptr_t c = 0; c < columnLimit; ++c) {
            const intptr_t answer = host.ask('v', c);
            if (answer == pastLastColumn)
                break;
            if (answer == 0)
                continue;
            if (values.size() == columns.size())
                columns << GridColumnInfo{host.askText('C', c), double(host.ask('W', c)) * 25.4 / screenDpi};
            values << ReportScript::display(HostCallback::variantValue(answer));
        }
        cells << values;
        looks << QVariantList{qlonglong(host.ask('c')), int(host.ask('s'))};
        host.ask('N');
        progress(rowCount >= row ? FormatStr(9177, {row, qlonglong(rowCount)}) : FormatStr(9178, {row}));
    }
    progress(GetStr(9180));

    GridReport report;
    QStringList captions;
    QList<double> widths;
    report.table.name = QStringLiteral("Grid");
    report.table.fields << QStringLiteral("N");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        captions << columns.at(c).caption;
        widths << std::max(columns.at(c).width, 5.0);
        report.table.fields << QStringLiteral("c%1").arg(c);
    }
    report.table.fields << QStringLiteral("RowColor") << QStringLiteral("RowStyle");
    for (qsizetype r = 0; r < cells.size(); ++r) {
        QVariantList values = cells.at(r);
        values.resize(columns.size()); // a row that stopped short gets empty cells
        report.table.rows << (QVariantList{int(r + 1)} + values + looks.at(r));
    }
    report.layout = GridLayout(title, page, captions, widths, headerSize, cellSize);
    return report;
}
