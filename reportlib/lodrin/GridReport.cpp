#include "GridReport.h"

#include "CommonTexts.h"
#include "ReportRenderer.h"
#include "ReportScript.h"


namespace {

constexpr intptr_t pastLastColumn = -1;
// The built-in layout's fonts (points) unless the grid's are larger.
constexpr double baseFontSize = 10;
constexpr double footerFontSize = 8;
constexpr double screenDpi = 96;
constexpr double mmPerInch = 25.4;
// Look of the column headers and cells.
constexpr qint64 headerFill = 7000063;
constexpr qint64 cellFrame = 14211288;
// More columns than that means the host never ends its list.
constexpr uintptr_t columnLimit = 1024;
// The row number's column: its key cannot meet a grid caption "№".
const QString numberColumn = QStringLiteral("№") + QString(3, QChar(0));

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

ReportObject crossTab(double width, double headerSize, double cellSize)
{
    ReportObject cross;
    cross.kind = ObjectKind::CrossTab;
    cross.name = QStringLiteral("Cross");
    cross.width = width;
    cross.height = 6;
    cross.fontSize = cellSize;
    cross.align = Qt::AlignLeft | Qt::AlignVCenter;
    cross.frame = FrameAll;
    cross.frameColor = ColorFromValue(cellFrame);
    cross.cross.dataSet = QStringLiteral("Cross");
    cross.cross.rowField = QStringLiteral("ROW");
    cross.cross.columnField = QStringLiteral("COL");
    cross.cross.cellField = QStringLiteral("VALUE");
    cross.cross.colorField = QStringLiteral("COLOR");
    cross.cross.styleField = QStringLiteral("STYLE");
    cross.cross.headerFontSize = headerSize;
    cross.cross.headerColor = Qt::white;
    cross.cross.headerFill = ColorFromValue(headerFill);
    cross.cross.headerFrameColor = Qt::white;
    return cross;
}

// The captions of the grid's columns by their position in a row: asked
// once per position, wrapped at the column's width where they have blanks,
// and kept apart by characters of code 0 where they repeat.
class ColumnCaptions
{
public:
    ColumnCaptions(const HostCallback &host, double headerSize, double hostTitleSize)
        : m_host(host), m_scale(hostTitleSize > 0 ? headerSize / hostTitleSize : 1.0)
    {
        m_look.fontSize = headerSize;
        m_look.fontStyle = StyleBold;
    }

    QString at(qsizetype position, uintptr_t column)
    {
        if (position < m_captions.size())
            return m_captions.at(position);
        QString caption = m_host.askText('C', column);
        const double width = double(m_host.ask('W', column)) * mmPerInch / screenDpi * m_scale;
        if (caption.contains(QLatin1Char(' ')))
            caption = wrapped(caption, width - 2 * ReportRenderer::textPadding);
        if (m_captions.contains(caption))
            caption += QString(position, QChar(0));
        m_captions << caption;
        return caption;
    }

private:
    // Words onto lines no wider than the width; a word longer than it stands alone.
    QString wrapped(const QString &caption, double width) const
    {
        QStringList lines;
        for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
            if (!lines.isEmpty() && ReportRenderer::textWidth(m_look, longer) <= width)
                lines.last() = longer;
            else
                lines << word;
        }
        return lines.join(QLatin1Char('\n'));
    }

    const HostCallback &m_host;
    const double m_scale;
    ReportObject m_look;
    QStringList m_captions;
};

} // namespace

ReportTemplate GridLayout(const QString &title, const ReportPage &paper, double headerSize, double cellSize)
{
    ReportTemplate report;
    report.name = title;
    ReportPage page = paper;
    page.bands.clear();

    ReportObject heading = footerText(0, page.printableWidth(), QStringLiteral("[Report.Name]"), Qt::AlignHCenter);
    heading.name = QStringLiteral("MemoTitle");
    heading.top = 0;
    heading.height = 10;
    heading.fontSize = baseFontSize + 2;
    heading.fontStyle = StyleBold;
    heading.wordWrap = true;
    page.bands << band(BandType::ReportTitle, 12, {heading});

    ReportBand master = band(BandType::MasterData, 8, {crossTab(page.printableWidth(), headerSize, cellSize)});
    master.name = QStringLiteral("MasterData");
    page.bands << master;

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
    const intptr_t hostTitleSize = host.ask('t');
    const double headerSize = std::max<double>(baseFontSize, double(hostTitleSize));
    const double cellSize = std::max<double>(baseFontSize, double(host.ask('f')));
    host.ask('F');
    const intptr_t rowCount = host.ask('R');

    GridReport report;
    report.table.name = QStringLiteral("Cross");
    report.table.fields = QStringList{QStringLiteral("ROW"), QStringLiteral("COL"), QStringLiteral("VALUE"),
                                      QStringLiteral("COLOR"), QStringLiteral("STYLE")};
    ColumnCaptions captions(host, headerSize, double(hostTitleSize));
    for (int row = 1;; ++row) {
        if (host.ask('E') != 0)
            break;
        if (host.stopRequested())
            throw ReportCancelled();
        QList<QPair<QString, QVariant>> cells{{numberColumn, row}};
        for (uintptr_t c = 0; c < columnLimit; ++c) {
            const intptr_t answer = host.ask('v', c);
            if (answer == pastLastColumn)
                break;
            if (answer == 0)
                continue;
            const QVariant value = ReportScript::display(HostCallback::variantValue(answer));
            cells.append({captions.at(cells.size() - 1, c), value});
        }
        const qlonglong color = host.ask('c');
        const int style = int(host.ask('s'));
        for (const auto &[column, value] : std::as_const(cells))
            report.table.rows << QVariantList{row, column, value, color, style};
        host.ask('N');
        progress(rowCount >= row ? FormatStr(9177, {row, qlonglong(rowCount)}) : FormatStr(9178, {row}));
    }
    progress(GetStr(9180));
    report.layout = GridLayout(title, page, headerSize, cellSize);
    return report;
}
