/*
 * Turns an item's text into bars with libzint and paints them into a rectangle. Text for Code 39
 * goes through ToCode39 first, which upper-cases it or names the characters that cannot be
 * encoded; the result is encoded into vector rectangles, scaled to the rectangle and filled one by
 * one. When the text or libzint refuses, the reason is drawn in red in place of the bars. Painter
 * changes sit between save and restore, so the caller's painter comes back as it was.
 */
#include "ReportBarcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool isMatrix(int symbology)
{
    return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX || symbology == BARCODE_PDF417 ||
           symbology == BARCODE_AZTEC;
}

void paintProblem(QPainter &painter, const QRectF &rect, const QString &problem)
{
    painter.setPen(Qt::red);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, problem);
}

} // namespace

Code39Text ToCode39(const QString &text)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%");
    Code39Text result;
    QString refused;
    for (const QChar c : text) {
        // Only a to z are raised: toUpper on other letters could yield a Latin one, as dotless ı
        // gives I, and a different text would be encoded.
        const QChar upper = c >= QLatin1Char('a') && c <= QLatin1Char('z') ? c.toUpper() : c;
        if (alphabet.contains(upper))
            result.code += upper;
        else if (!refused.contains(c))
            refused += c;
    }
    // code still holds the accepted characters here, so a caller has to look at problem first.
    if (!refused.isEmpty())
        result.problem = QStringLiteral("Штрих-код Code 39 не может содержать символы «%1»: "
                                        "допустимы цифры, латинские буквы, пробел и знаки - . $ / + %")
                             .arg(refused);
    return result;
}

void PaintBarcode(QPainter &painter, const RenderedItem &item, const QRectF &rect)
{
    if (item.text.isEmpty())
        return;
    Symbol symbol(ZBarcode_Create());
    symbol->symbology = item.look.barcodeType;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    QString text = item.text;
    if (item.look.barcodeType == Code39Symbology) {
        const Code39Text code39 = ToCode39(text);
        if (!code39.problem.isEmpty()) {
            painter.save();
            painter.setFont(item.look.font());
            paintProblem(painter, rect, code39.problem);
            painter.restore();
            return;
        }
        text = code39.code;
    }
    const QByteArray data = text.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    painter.save();
    painter.setFont(item.look.font());
    // Results below ZINT_ERROR are warnings and still give bars. The check of the vector keeps the
    // division by its width valid.
    if (status >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0) {
        paintProblem(painter, rect, QString::fromUtf8(symbol->errtxt));
        painter.restore();
        return;
    }
    // A linear code keeps a line of text below its bars unless told not to.
    const bool matrix = isMatrix(symbol->symbology);
    const bool withText = !matrix && item.look.barcodeText;
    // Measured after setFont, as the metrics follow the painter's font.
    const double textHeight = withText ? painter.fontMetrics().height() : 0;
    QRectF bars = rect.adjusted(0, 0, 0, -textHeight);
    double sx = bars.width() / symbol->vector->width, sy = bars.height() / symbol->vector->height;
    if (matrix) { // square modules, centred
        // One scale for both ways: a symbol of 42 by 42 in a rectangle of 100 by 60 gets 60 / 42
        // and fills a centred square of 60 by 60.
        sx = sy = std::min(sx, sy);
        bars = QRectF(rect.center().x() - symbol->vector->width * sx / 2,
                      rect.center().y() - symbol->vector->height * sy / 2, symbol->vector->width * sx,
                      symbol->vector->height * sy);
    }
    const QColor ink = item.look.color.isValid() ? item.look.color : QColor(Qt::black);
    for (const zint_vector_rect *bar = symbol->vector->rectangles; bar; bar = bar->next)
        painter.fillRect(QRectF(bars.x() + bar->x * sx, bars.y() + bar->y * sy, bar->width * sx, bar->height * sy), ink);
    if (withText) {
        painter.setPen(ink);
        painter.drawText(QRectF(rect.x(), bars.bottom(), rect.width(), textHeight), Qt::AlignCenter, text);
    }
    painter.restore();
}
