/*
 * Spreads a table's rows into a matrix by the row and column fields and measures it for printing.
 * BuildCrossTab works in a fixed order: looks, cells, column widths, shrinking to the room, then
 * heights, the later stages measuring with what the earlier ones have set. Rows and columns stand
 * in the order in which their keys first appear in the table. lookOf gives the look of a cell for
 * measuring, and columnRuns divides the finished columns by page width.
 */
#include "ReportCrossTab.h"

#include "ReportRenderer.h"
#include "ReportScript.h"

#include <QHash>

#include <numeric>

namespace {

// Narrower than that a column shows nothing readable.
constexpr double minColumnWidth = 4;

// A field index below 0 stands for a field that is not there. It gives empty text, so without a
// row field the records share one row.
QString valueText(int field, const QVariantList &row)
{
    return field >= 0 ? ReportScript::display(row.value(field)) : QString();
}

// Keys keep their characters of code 0 apart; the page does not show them.
QString caption(QString key)
{
    return key.remove(QChar(0));
}

// The upper limit is raised to at least minColumnWidth, as std::clamp needs a low bound that is
// not above the high one.
double naturalWidth(const ReportObject &look, const QString &text, double maxWidth)
{
    return std::clamp(ReportRenderer::textWidth(look, text) + 2 * ReportRenderer::textPadding + 0.5, minColumnWidth,
                      std::max(minColumnWidth, maxWidth));
}

// Narrower than that no text is readable on paper: a fitted grid keeps it.
constexpr double minFontSize = 4;

QImage imageOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QImage ? value.value<QImage>() : QImage();
}

double pictureHeight(const QImage &image, double width)
{
    if (image.isNull() || image.width() <= 0)
        return 0;
    return std::min(CrossTabMatrix::maxPictureHeight, width * image.height() / image.width());
}

// The columns and their fonts shrunk by the same factor, so that the
// texts wrap as they did at full size.
void fitColumns(CrossTabMatrix &matrix, double room)
{
    const double total = std::accumulate(matrix.widths.cbegin(), matrix.widths.cend(), 0.0);
    if (total <= room || total <= 0)
        return;
    // Widths of 60 and 140 in a room of 100 give 0.5: the columns become 30 and 70, and a font of
    // 10 becomes 5. At minFontSize the font stops shrinking, while the columns go on.
    const double factor = room / total;
    for (double &width : matrix.widths)
        width *= factor;
    for (ReportObject *look : {&matrix.headerLook, &matrix.cellLook})
        look->fontSize = std::max(minFontSize, look->fontSize * factor);
}

} // namespace

ReportObject CrossTabMatrix::lookOf(const Cell &cell) const
{
    // The cell's style bits are added to the grid's, and a fill of 0 leaves the grid's own fill.
    ReportObject look = cellLook;
    look.fontStyle |= cell.style;
    if (cell.fill)
        look.fill = ColorFromValue(cell.fill);
    if (!cell.image.isNull()) {
        look.kind = ObjectKind::Picture;
        look.stretchImage = false;
    }
    return look;
}

// Runs are half open: widths 30, 40 and 50 in a width of 80 give {0, 2} and {2, 3}. A column wider
// than the page still gets a run of its own, and the 0.001 forgives rounding in the sum.
QList<QPair<int, int>> CrossTabMatrix::columnRuns(double width) const
{
    QList<QPair<int, int>> runs;
    int first = 0;
    double used = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (c > first && used + widths.at(c) > width + 0.001) {
            runs.append({first, c});
            first = c;
            used = 0;
        }
        used += widths.at(c);
    }
    if (first < widths.size())
        runs.append({first, int(widths.size())});
    return runs;
}

CrossTabMatrix BuildCrossTab(const ReportObject &object, const ReportTable &table, double room)
{
    const ReportCrossTab &cross = object.cross;
    CrossTabMatrix matrix;
    matrix.cellLook = object;
    matrix.cellLook.kind = ObjectKind::Text;
    matrix.cellLook.allowExpressions = false;
    matrix.headerLook = matrix.cellLook;
    matrix.headerLook.fontSize = cross.headerFontSize;
    matrix.headerLook.fontStyle = StyleBold;
    matrix.headerLook.align = Qt::AlignCenter;
    matrix.headerLook.color = cross.headerColor;
    matrix.headerLook.fill = cross.headerFill;
    matrix.headerLook.frame = FrameAll;
    matrix.headerLook.frameColor = cross.headerFrameColor;

    const int rowField = table.fieldIndex(cross.rowField), columnField = table.fieldIndex(cross.columnField);
    const int cellField = table.fieldIndex(cross.cellField);
    const int colorField = table.fieldIndex(cross.colorField), styleField = table.fieldIndex(cross.styleField);
    const int widthField = table.fieldIndex(cross.widthField);
    QHash<QString, int> rowOf, columnOf;
    QStringList columnKeys;
    QList<double> givenWidths; // by column; 0: as wide as its texts
    for (const QVariantList &record : table.rows) {
        const QString rowKey = valueText(rowField, record), columnKey = valueText(columnField, record);
        auto row = rowOf.find(rowKey);
        if (row == rowOf.end()) {
            row = rowOf.insert(rowKey, int(matrix.rows.size()));
            // A new row starts with a cell for the columns known so far, and a new column below
            // widens the rows already there, so the matrix stays rectangular.
            matrix.rows.append(QList<CrossTabMatrix::Cell>(columnKeys.size()));
        }
        auto column = columnOf.find(columnKey);
        if (column == columnOf.end()) {
            column = columnOf.insert(columnKey, int(columnKeys.size()));
            columnKeys << columnKey;
            givenWidths << (widthField >= 0 ? record.value(widthField).toDouble() : 0);
            for (QList<CrossTabMatrix::Cell> &cells : matrix.rows)
                cells.resize(columnKeys.size());
        }
        CrossTabMatrix::Cell &cell = matrix.rows[*row][*column];
        // Two records with the same keys meet in one cell, and the later one wins.
        cell.value = cellField >= 0 ? record.value(cellField) : QVariant();
        cell.image = imageOf(cell.value);
        cell.text = cell.image.isNull() ? valueText(cellField, record) : QString();
        cell.fill = colorField >= 0 ? record.value(colorField).toLongLong() : 0;
        cell.style = styleField >= 0 ? record.value(styleField).toInt() : 0;
    }

    for (const QString &key : columnKeys) {
        matrix.captions << caption(key);
        matrix.widths << naturalWidth(matrix.headerLook, matrix.captions.last(), cross.maxColumnWidth);
    }
    for (const QList<CrossTabMatrix::Cell> &cells : std::as_const(matrix.rows))
        for (int c = 0; c < cells.size(); ++c)
            matrix.widths[c] = std::max(matrix.widths[c], naturalWidth(matrix.lookOf(cells.at(c)), cells.at(c).text,
                                                                       cross.maxColumnWidth));
    // A given width replaces the measured one and may pass maxColumnWidth. It comes from the
    // record that brought the column in.
    for (int c = 0; c < givenWidths.size(); ++c)
        if (givenWidths.at(c) > 0)
            matrix.widths[c] = std::max(minColumnWidth, givenWidths.at(c));
    // Done before the heights, as narrower columns and a smaller font change how high the texts
    // are.
    if (cross.fitWidth)
        fitColumns(matrix, room);
    // The object's own height is the least a row or the header gets.
    const auto tallest = [&matrix, &object](const auto &texts, const auto &lookOf, const auto &images) {
        double height = object.height;
        for (int c = 0; c < texts.size(); ++c)
            height = std::max({height, ReportRenderer::textHeight(lookOf(c), texts.at(c), matrix.widths.at(c)),
                               pictureHeight(images(c), matrix.widths.at(c))});
        return height;
    };
    matrix.headerHeight =
        tallest(matrix.captions, [&matrix](int) { return matrix.headerLook; }, [](int) { return QImage(); });
    for (const QList<CrossTabMatrix::Cell> &cells : std::as_const(matrix.rows)) {
        QStringList texts;
        for (const CrossTabMatrix::Cell &cell : cells)
            texts << cell.text;
        matrix.heights << tallest(
            texts, [&matrix, &cells](int c) { return matrix.lookOf(cells.at(c)); },
            [&cells](int c) { return cells.at(c).image; });
    }
    return matrix;
}
