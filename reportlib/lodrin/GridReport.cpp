#include "GridReport.h"

#include "CommonTexts.h"
#include "ReportRenderer.h"
#include "ReportScript.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <numeric>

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
    cross.cross.widthField = QStringLiteral("WIDTH");
    cross.cross.headerFontSize = headerSize;
    cross.cross.headerColor = Qt::white;
    cross.cross.headerFill = ColorFromValue(headerFill);
    cross.cross.headerFrameColor = Qt::white;
    return cross;
}

// A grid column as the report shows it: its caption and its width (mm).
struct GridColumn
{
    QString caption;
    double width = 0;
};

// The grid's columns by their position in a row: asked once per position,
// the captions wrapped at the column's width where they have blanks, and
// kept apart by characters of code 0 where they repeat.
class GridColumns
{
public:
    GridColumns(const HostCallback &host, double headerSize, double hostTitleSize, double cellScale)
        : m_host(host), m_titleScale(hostTitleSize > 0 ? headerSize / hostTitleSize : 1.0), m_cellScale(cellScale)
    {
        m_look.fontSize = headerSize;
        m_look.fontStyle = StyleBold;
    }

    const GridColumn &at(qsizetype position, uintptr_t column)
    {
        if (position < m_columns.size())
            return m_columns.at(position);
        GridColumn grid;
        grid.caption = m_host.askText('C', column);
        const double onScreen = double(m_host.ask('W', column)) * mmPerInch / screenDpi;
        grid.width = onScreen * m_cellScale;
        if (grid.caption.contains(QLatin1Char(' ')))
            grid.caption = wrapped(grid.caption, onScreen * m_titleScale - 2 * ReportRenderer::textPadding);
        if (std::any_of(m_columns.cbegin(), m_columns.cend(),
                        [&grid](const GridColumn &other) { return other.caption == grid.caption; }))
            grid.caption += QString(position, QChar(0));
        m_columns << grid;
        return m_columns.last();
    }

    double width() const
    {
        return std::accumulate(m_columns.cbegin(), m_columns.cend(), 0.0,
                               [](double sum, const GridColumn &column) { return sum + column.width; });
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
    const double m_titleScale, m_cellScale;
    ReportObject m_look;
    QList<GridColumn> m_columns;
};

// The row number's column: as wide as its caption or the last number is.
double numberWidth(double headerSize, double cellSize, int lastRow)
{
    ReportObject header, cell;
    header.fontSize = headerSize;
    header.fontStyle = StyleBold;
    cell.fontSize = cellSize;
    const double text = std::max(ReportRenderer::textWidth(header, numberColumn.left(1)),
                                 ReportRenderer::textWidth(cell, QString::number(lastRow)));
    return text + 2 * ReportRenderer::textPadding + 0.5;
}

// The pictures that cells without text show. The rows of one person carry
// one photograph: equal pictures are kept once.
class CellPictures
{
public:
    explicit CellPictures(const HostCallback &host) : m_host(host) {}

    // The cell's text, or its picture when it has no text but a picture.
    QVariant orPicture(const QVariant &value, uintptr_t column)
    {
        if (!value.toString().isEmpty())
            return value;
        const intptr_t picture = m_host.ask('B', column);
        if (picture == 0)
            return value;
        const TPictureData &data = *reinterpret_cast<const TPictureData *>(picture);
        const QByteArray key = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data.Data), data.Data ? int(data.Size) : 0),
            QCryptographicHash::Sha1);
        auto known = m_pictures.constFind(key);
        if (known == m_pictures.cend())
            known = m_pictures.insert(key, HostCallback::pictureValue(picture));
        return known->isNull() ? value : QVariant(*known);
    }

private:
    const HostCallback &m_host;
    QHash<QByteArray, QImage> m_pictures; // by the hash of their bytes
};

ReportObject *crossTabOf(ReportTemplate &layout)
{
    for (ReportPage &page : layout.pages)
        for (ReportBand &band : page.bands)
            for (ReportObject &object : band.objects)
                if (object.kind == ObjectKind::CrossTab)
                    return &object;
    return nullptr;
}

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

bool GridReport::widerThanPage() const
{
    return !layout.pages.isEmpty() && width > layout.pages.first().printableWidth() + 0.001;
}

void GridReport::fitToPageWidth()
{
    if (ReportObject *cross = crossTabOf(layout))
        cross->cross.fitWidth = true;
}

namespace {

// The host hands its cells as texts. Those that are a date, a time or both
// in the programs' own form go into the table as such: they print as the
// same text, and a workbook of the report gets them typed. A moment at
// midnight stays text, as a date prints without its time.
QVariant typedCell(const QVariant &shown)
{
    if (shown.typeId() != QMetaType::QString)
        return shown;
    const QString text = shown.toString();
    switch (text.size()) {
    case 8:
        if (const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss")); time.isValid())
            return time;
        break;
    case 10:
        if (const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy")); date.isValid())
            return date;
        break;
    case 19:
        if (const QDateTime moment = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            moment.isValid() && moment.time() != QTime(0, 0))
            return moment;
        break;
    default: break;
    }
    return shown;
}

} // namespace

GridReport CollectGridReport(const HostCallback &host, const QString &title, const ReportPage &page,
                             const std::function<void(const QString &)> &progress)
{
    const intptr_t hostTitleSize = host.ask('t');
    const double headerSize = std::max<double>(baseFontSize, double(hostTitleSize));
    const intptr_t hostFontSize = host.ask('f');
    const double cellSize = std::max<double>(baseFontSize, double(hostFontSize));
    host.ask('F');
    const intptr_t rowCount = host.ask('R');

    GridReport report;
    report.table.name = QStringLiteral("Cross");
    report.table.fields = QStringList{QStringLiteral("ROW"),   QStringLiteral("COL"),   QStringLiteral("VALUE"),
                                      QStringLiteral("COLOR"), QStringLiteral("STYLE"), QStringLiteral("WIDTH")};
    GridColumns columns(host, headerSize, double(hostTitleSize), hostFontSize > 0 ? cellSize / hostFontSize : 1.0);
    CellPictures pictures(host);
    int row = 1;
    for (;; ++row) {
        if (host.ask('E') != 0)
            break;
        if (host.stopRequested())
            throw ReportCancelled();
        QList<QPair<GridColumn, QVariant>> cells{{GridColumn{numberColumn, 0}, row}};
        for (uintptr_t c = 0; c < columnLimit; ++c) {
            const intptr_t answer = host.ask('v', c);
            if (answer == pastLastColumn)
                break;
            if (answer == 0)
                continue;
            // Read before the next request: the host's answer lasts until then.
            const QVariant text = ReportScript::display(HostCallback::variantValue(answer));
            const GridColumn column = columns.at(cells.size() - 1, c);
            cells.append({column, typedCell(pictures.orPicture(text, c))});
        }
        const qlonglong color = host.ask('c');
        const int style = int(host.ask('s'));
        for (const auto &[column, value] : std::as_const(cells))
            report.table.rows << QVariantList{row, column.caption, value, color, style, column.width};
        host.ask('N');
        progress(rowCount >= row ? FormatStr(9177, {row, qlonglong(rowCount)}) : FormatStr(9178, {row}));
    }
    progress(GetStr(9180));
    // Known once the last row is: the row number's column is as wide as that number.
    const double numbers = numberWidth(headerSize, cellSize, row - 1);
    for (QVariantList &record : report.table.rows)
        if (record.at(1) == numberColumn)
            record[5] = numbers;
    report.width = columns.width() + numbers;
    report.layout = GridLayout(title, page, headerSize, cellSize);
    return report;
}
