/*
 * Moves the look of a layout label between a QLabel and the stored TDataRec, and writes that
 * record into a layout object's row. DataRecToControl puts stored values that a QLabel has no
 * place for into dynamic properties, and ControlToDataRec reads them back, so they survive loading
 * and storing. StoreMaketLook builds on the second direction and adds the field name and the time
 * of the change.
 */
#include "MaketLook.h"
#include "MaketObjectRow.h"

#include "Clock.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Field.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>

namespace {

constexpr char charCaseProperty[] = "charCase";
constexpr char charsetProperty[] = "fontCharset";
constexpr char fontColorProperty[] = "lookFontColor";
constexpr char colorProperty[] = "lookColor";

// The system colours layouts use, by their index in the low byte.
QPalette::ColorRole systemRole(quint32 value)
{
    switch (value & 0xFF) {
    case 5: return QPalette::Base;         // window
    case 8: return QPalette::Text;         // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 18: return QPalette::ButtonText;
    default: return QPalette::Button;      // button face and the rest
    }
}

} // namespace

QColor LookColor(quint32 value)
{
    // A nonzero top byte marks a system colour, with its index in the low byte. Otherwise red is
    // lowest and blue highest: 0x000080FF is red 255, green 128, blue 0.
    if (value >> 24)
        return QApplication::palette().color(systemRole(value));
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 LookColorValue(const QColor &color)
{
    // The top byte stays 0, so the result is always a plain colour; a system code can only come
    // from keptColorValue.
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

namespace {

// The stored code of a colour the label still shows: a system colour keeps
// its code through a write-back and so goes on following the system's scheme.
quint32 keptColorValue(const QLabel &label, const char *property, QPalette::ColorRole role)
{
    const QColor shown = label.palette().color(role);
    const QVariant stored = label.property(property);
    // Once the label's colour has been changed it no longer equals the stored one, and the new
    // colour is written as plain bytes.
    if (stored.isValid() && LookColor(stored.toUInt()) == shown)
        return stored.toUInt();
    return LookColorValue(shown);
}

} // namespace

int LabelCharCase(const QLabel &label)
{
    const QVariant value = label.property(charCaseProperty);
    return value.isValid() ? value.toInt() : 0;
}

void SetLabelCharCase(QLabel &label, int charCase)
{
    label.setProperty(charCaseProperty, charCase);
    // The label keeps only the converted text; the text before it is not stored.
    label.setText(ApplyCharCase(label.text(), charCase));
}

TDataRec ControlToDataRec(const QLabel &label, int zoom)
{
    TDataRec rec;
    rec.Caption = label.text();
    rec.FontName = label.font().family();
    const QVariant charset = label.property(charsetProperty);
    rec.FontCharset = charset.isValid() ? quint8(charset.toInt()) : 1;
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixels in use.
    const int pixels = label.font().pixelSize() > 0 ? label.font().pixelSize() : QFontInfo(label.font()).pixelSize();
    // The minus sign marks pixels; DataRecToControl reads a positive height as points.
    rec.setFontHeightAt(-pixels, zoom);
    rec.FontColor = keptColorValue(label, fontColorProperty, QPalette::WindowText);
    // One bit per style, tested again in DataRecToControl: bold and underlined give 1 + 4 = 5.
    rec.FontStyle = quint8((label.font().bold() ? 1 : 0) | (label.font().italic() ? 2 : 0)
                           | (label.font().underline() ? 4 : 0) | (label.font().strikeOut() ? 8 : 0));
    rec.Color = keptColorValue(label, colorProperty, QPalette::Window);
    rec.Transparent = !label.autoFillBackground();
    const int charCase = LabelCharCase(label);
    rec.CharCase = charCase == TDataRec::NoCharCase ? 0 : charCase;
    return rec;
}

void DataRecToControl(const TDataRec &rec, QLabel &label, int zoom)
{
    QFont font = label.font();
    // A family that is not installed leaves the label's own family in place.
    if (QFontDatabase::families().contains(rec.FontName, Qt::CaseInsensitive))
        font.setFamily(rec.FontName);
    const int height = rec.fontHeightAt(zoom);
    // The sign of the stored height picks the unit, and 0 leaves the size alone. The lower bound
    // of 1 keeps a small zoom from giving a size of 0, which Qt does not accept.
    if (rec.FontHeight > 0)
        font.setPointSize(qMax(1, height));
    else if (rec.FontHeight < 0)
        font.setPixelSize(qMax(1, -height));
    font.setBold(rec.FontStyle & 1);
    font.setItalic(rec.FontStyle & 2);
    font.setUnderline(rec.FontStyle & 4);
    font.setStrikeOut(rec.FontStyle & 8);
    label.setFont(font);
    label.setProperty(charsetProperty, rec.FontCharset);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, LookColor(rec.FontColor));
    palette.setColor(QPalette::Window, LookColor(rec.Color));
    label.setPalette(palette);
    // The codes are kept beside the palette so that keptColorValue can recognise an unchanged
    // colour and store its code again.
    label.setProperty(fontColorProperty, rec.FontColor);
    label.setProperty(colorProperty, rec.Color);
    label.setAutoFillBackground(!rec.TextTransparent());
    label.setText(rec.Caption);
    // Only records the case; unlike SetLabelCharCase, this leaves the caption as stored.
    label.setProperty(charCaseProperty, rec.CharCase);
}

bool DataRecTransparent(const QByteArray &bytes)
{
    const auto rec = TDataRec::fromBytes(bytes);
    // Bytes that give no record count as not transparent.
    return rec && rec->Transparent;
}

QString MaketFieldLabel(const QString &fieldName, const DataSet *cards, const DataSet *events)
{
    if (const Field *field = FindMaketField(fieldName, cards, events))
        return field->displayLabel();
    return QStringLiteral("Поле карты");
}

void StoreMaketLook(DataSet &objects, const QLabel &label, TMaketKind kind, int zoom, const QString &fieldName)
{
    // For these kinds IMAGE and DIMAGE both stay as they are.
    if (kind == TMaketKind::Picture || kind == TMaketKind::Photo)
        return;
    TDataRec rec = ControlToDataRec(label, zoom);
    // The record of a field object names the field instead of the text the label shows; without a
    // name the shown text stays.
    if ((kind == TMaketKind::CardField || kind == TMaketKind::Barcode) && !fieldName.isEmpty())
        rec.Caption = fieldName;
    Field *image = objects.fieldByName(QStringLiteral("IMAGE"));
    MarkBlobModified(image);
    image->setValue(rec.toBytes());
    // Set together with IMAGE, so the time belongs to the look just stored. The row is not posted
    // here.
    objects.fieldByName(QStringLiteral("DIMAGE"))->setValue(AppClock().now());
}
