/*
 * Converts report templates between their XML text and the ReportTemplate structure. Reading goes
 * from LoadReportTemplate through the size check and ParseReportTemplate to TemplateReader, which
 * walks the elements with a pull parser and throws ReportError at what it cannot accept. Writing
 * goes from SaveReportTemplate to SerializeReportTemplate, which puts the elements together in an
 * XmlText and leaves out many attributes that hold their default. Both directions share the name
 * tables and the attribute names, so a change to what one side writes or assumes for a missing
 * attribute has to be made on the other too.
 */
#include "ReportTemplate.h"

#include "ReportError.h"

#include <QFile>
#include <QRectF>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// Indexed by BandType, and the index found for a name is cast back to it, so the order here must
// be that of the enumerators. The texts stand in saved templates: a changed one makes older files
// fail to load.
const char *const bandNames[] = {"ReportTitle", "PageHeader",    "GroupHeader", "MasterData",
                                 "DetailData",  "GroupFooter",   "ReportSummary", "PageFooter"};
// Element names in the order of ObjectKind; writeObject and readObject both depend on that order.
const char *const objectNames[] = {"Text", "Picture", "Line", "Barcode", "CrossTab",
                                   "RichText", "CheckBox", "Gradient", "Chart"};
// In the order of ChartType, as the index is cast both ways.
const char *const chartTypeNames[] = {"Bar", "Line", "Pie"};
// In the order of DialogControlKind, for the same reason.
const char *const controlNames[] = {"Label", "Edit", "DateEdit", "ComboBox", "CheckBox", "Button"};

// Attribute values with numeric character references only, so that a reader
// of the first line needs to know no named references.
QString escaped(const QString &value)
{
    // Works character by character, so an ampersand it has written itself is not escaped again:
    // a<b becomes a&#60;b.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&#38;"); break;
        case '"': out += QLatin1String("&#34;"); break;
        case '<': out += QLatin1String("&#60;"); break;
        case '>': out += QLatin1String("&#62;"); break;
        // An XML parser turns a raw line break or tab in an attribute value into a space. As
        // references they come back unchanged, which the SQL of a dataset and the line-separated
        // items of a ComboBox rely on.
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}

// Collects the XML as one string without checking its structure. The caller keeps the order: open,
// then the attributes, then close. After close(true) the element is complete; after close(false)
// it still needs its end tag, from body or from raw.
class XmlText
{
public:
    void open(const QString &element) { m_text += QLatin1Char('<') + element; }
    void attr(const QString &name, const QString &value)
    {
        m_text += QLatin1Char(' ') + name + QLatin1String("=\"") + escaped(value) + QLatin1Char('"');
    }
    // Flags and whole numbers come here as well, converted to double: 1 gives "1", 12.5 gives
    // "12.5". Ten significant digits hide rounding noise such as 0.30000000000000004, and the
    // decimal separator is a point in any locale, as number() expects.
    void attr(const QString &name, double value) { attr(name, QString::number(value, 'g', 10)); }
    void close(bool empty) { m_text += empty ? QLatin1String("/>\n") : QLatin1String(">"); }
    void body(const QString &text, const QString &element)
    {
        // The text follows the start tag directly, with no indent or line break added, since
        // readElementText would return those as part of the object's text.
        m_text += escaped(text) + QLatin1String("</") + element + QLatin1String(">\n");
    }
    void raw(const QString &text) { m_text += text; }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

QString colorName(const QColor &color)
{
    // An invalid colour, meaning none, becomes an empty value, which color() reads back as
    // invalid. A valid one is written as #rrggbb, without its alpha.
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

QString hAlignName(Qt::Alignment align)
{
    // Left is the answer for whatever is neither centred nor right-aligned, matching what
    // alignment() assumes for a missing or unknown name.
    if (align & Qt::AlignHCenter)
        return QStringLiteral("Center");
    return align & Qt::AlignRight ? QStringLiteral("Right") : QStringLiteral("Left");
}

QString vAlignName(Qt::Alignment align)
{
    if (align & Qt::AlignVCenter)
        return QStringLiteral("Center");
    return align & Qt::AlignBottom ? QStringLiteral("Bottom") : QStringLiteral("Top");
}

// The attributes shared by Text, RichText and CrossTab elements. It must run while the start tag
// is still open.
void writeTextLook(XmlText &xml, const ReportObject &object)
{
    xml.attr(QStringLiteral("Font"), object.fontName);
    xml.attr(QStringLiteral("Size"), object.fontSize);
    xml.attr(QStringLiteral("Style"), object.fontStyle);
    xml.attr(QStringLiteral("Align"), hAlignName(object.align));
    xml.attr(QStringLiteral("VAlign"), vAlignName(object.align));
    xml.attr(QStringLiteral("WordWrap"), object.wordWrap ? 1 : 0);
    // Left out when there is no fill: readObject takes a missing Fill as an invalid colour.
    if (object.fill.isValid())
        xml.attr(QStringLiteral("Fill"), colorName(object.fill));
}

void writeCrossTab(XmlText &xml, const ReportObject &object)
{
    const ReportCrossTab &cross = object.cross;
    writeTextLook(xml, object);
    xml.attr(QStringLiteral("DataSet"), cross.dataSet);
    xml.attr(QStringLiteral("RowField"), cross.rowField);
    xml.attr(QStringLiteral("ColumnField"), cross.columnField);
    xml.attr(QStringLiteral("CellField"), cross.cellField);
    // The optional fields are written only when set, as a missing attribute reads back as the same
    // empty string.
    if (!cross.colorField.isEmpty())
        xml.attr(QStringLiteral("CellColorField"), cross.colorField);
    if (!cross.styleField.isEmpty())
        xml.attr(QStringLiteral("CellStyleField"), cross.styleField);
    if (!cross.widthField.isEmpty())
        xml.attr(QStringLiteral("ColumnWidthField"), cross.widthField);
    xml.attr(QStringLiteral("MaxColumnWidth"), cross.maxColumnWidth);
    if (cross.fitWidth)
        xml.attr(QStringLiteral("FitWidth"), 1);
    xml.attr(QStringLiteral("HeaderSize"), cross.headerFontSize);
    // The header colours are written even when invalid. Were the attribute left out, readCrossTab
    // would put the default colour in place of "no colour".
    xml.attr(QStringLiteral("HeaderColor"), colorName(cross.headerColor));
    xml.attr(QStringLiteral("HeaderFill"), colorName(cross.headerFill));
    xml.attr(QStringLiteral("HeaderFrameColor"), colorName(cross.headerFrameColor));
    xml.close(true);
}

// The start of an object's or control's element: its name and place.
void openPlaced(XmlText &xml, const QString &indent, const QString &element, const QString &name, const QRectF &place)
{
    // Leaves the start tag open, so that the caller can add the attributes of its kind before
    // closing it.
    xml.raw(indent);
    xml.open(element);
    if (!name.isEmpty())
        xml.attr(QStringLiteral("Name"), name);
    xml.attr(QStringLiteral("Left"), place.left());
    xml.attr(QStringLiteral("Top"), place.top());
    xml.attr(QStringLiteral("Width"), place.width());
    xml.attr(QStringLiteral("Height"), place.height());
}

void writeChart(XmlText &xml, const ReportObject &object, const QString &element)
{
    const ReportChart &chart = object.chart;
    xml.attr(QStringLiteral("Type"), QString::fromLatin1(chartTypeNames[int(chart.type)]));
    if (!chart.dataSet.isEmpty())
        xml.attr(QStringLiteral("DataSet"), chart.dataSet);
    if (!chart.band.isEmpty())
        xml.attr(QStringLiteral("Band"), chart.band);
    xml.attr(QStringLiteral("Category"), chart.category);
    xml.attr(QStringLiteral("Title"), chart.title);
    xml.attr(QStringLiteral("XTitle"), chart.xTitle);
    xml.attr(QStringLiteral("YTitle"), chart.yTitle);
    xml.attr(QStringLiteral("Legend"), chart.legend ? 1 : 0);
    // Charts do not go through writeTextLook, so the font size is written here under the same
    // attribute name, which readObject reads for all kinds.
    xml.attr(QStringLiteral("Size"), object.fontSize);
    xml.close(false);
    xml.raw(QStringLiteral("\n"));
    // Series are child elements, unlike the rest of the chart, which is attributes. The line
    // breaks and indents between them do no harm, because readNextStartElement passes over text.
    for (const ReportChartSeries &series : chart.series) {
        xml.raw(QStringLiteral("        "));
        xml.open(QStringLiteral("Series"));
        xml.attr(QStringLiteral("Name"), series.name);
        xml.attr(QStringLiteral("Value"), series.value);
        xml.close(true);
    }
    // The start tag was closed as non-empty, so the end tag is written by hand and must carry the
    // same element name.
    xml.raw(QStringLiteral("      </") + element + QStringLiteral(">\n"));
}

void writeObject(XmlText &xml, const ReportObject &object)
{
    const QString element = ObjectKindName(object.kind);
    openPlaced(xml, QStringLiteral("      "), element, object.name, QRectF(object.left, object.top, object.width, object.height));
    xml.attr(QStringLiteral("Color"), colorName(object.color));
    // Without a frame its colour and width are not stored either; such an object reads back with
    // the default ones.
    if (object.frame) {
        xml.attr(QStringLiteral("Frame"), object.frame);
        xml.attr(QStringLiteral("FrameColor"), colorName(object.frameColor));
        xml.attr(QStringLiteral("FrameWidth"), object.frameWidth);
    }
    // Each case adds its own attributes, completes the element and returns. A new kind needs a
    // case here, a name in objectNames at the enumerator's position and its attributes in
    // readObject.
    switch (object.kind) {
    case ObjectKind::Text:
        writeTextLook(xml, object);
        // Written only when switched off, since readObject takes a missing attribute as 1.
        // BarcodeText below follows the same rule.
        if (!object.allowExpressions)
            xml.attr(QStringLiteral("AllowExpressions"), 0);
        xml.close(false);
        xml.body(object.text, element);
        return;
    case ObjectKind::Picture:
        xml.attr(QStringLiteral("Stretch"), object.stretchImage ? 1 : 0);
        if (!object.dataField.isEmpty())
            xml.attr(QStringLiteral("DataField"), object.dataField);
        xml.close(false);
        // Binary image data travels as Base64 text in the element's body, and readObject decodes
        // it for this kind alone.
        xml.body(QString::fromLatin1(object.imageData.toBase64()), element);
        return;
    case ObjectKind::Barcode:
        xml.attr(QStringLiteral("Symbology"), object.barcodeType);
        if (!object.barcodeText)
            xml.attr(QStringLiteral("BarcodeText"), 0);
        xml.close(false);
        xml.body(object.text, element);
        return;
    case ObjectKind::Line:
        xml.close(true);
        return;
    case ObjectKind::CrossTab:
        writeCrossTab(xml, object);
        return;
    case ObjectKind::RichText:
        writeTextLook(xml, object);
        if (!object.allowExpressions)
            xml.attr(QStringLiteral("AllowExpressions"), 0);
        if (!object.dataField.isEmpty())
            xml.attr(QStringLiteral("DataField"), object.dataField);
        xml.close(false);
        xml.body(object.text, element);
        return;
    case ObjectKind::CheckBox:
        xml.attr(QStringLiteral("DataField"), object.dataField);
        xml.close(true);
        return;
    case ObjectKind::Gradient:
        // For a gradient, Fill is the first colour. It is written even when invalid, as is
        // EndColor, whose absence would bring back the default instead.
        xml.attr(QStringLiteral("Fill"), colorName(object.fill));
        xml.attr(QStringLiteral("EndColor"), colorName(object.endColor));
        xml.attr(QStringLiteral("Direction"), object.gradientVertical ? QStringLiteral("Vertical") : QStringLiteral("Horizontal"));
        xml.close(true);
        return;
    case ObjectKind::Chart:
        writeChart(xml, object, element);
        return;
    }
}

void writeDialogPage(XmlText &xml, const ReportDialogPage &dialog)
{
    xml.open(QStringLiteral("DialogPage"));
    xml.attr(QStringLiteral("Name"), dialog.name);
    xml.attr(QStringLiteral("Caption"), dialog.caption);
    xml.attr(QStringLiteral("Width"), dialog.width);
    xml.attr(QStringLiteral("Height"), dialog.height);
    xml.close(false);
    xml.raw(QStringLiteral("\n"));
    for (const ReportDialogControl &control : dialog.controls) {
        const QString element = DialogControlKindName(control.kind);
        openPlaced(xml, QStringLiteral("  "), element, control.name,
                   QRectF(control.left, control.top, control.width, control.height));
        // The items share one attribute, separated by line breaks, which escaped() turns into
        // references so that they survive parsing.
        if (control.kind == DialogControlKind::ComboBox)
            xml.attr(QStringLiteral("Items"), control.items.join(QLatin1Char('\n')));
        if (control.kind == DialogControlKind::CheckBox)
            xml.attr(QStringLiteral("Checked"), control.checked ? 1 : 0);
        if (control.kind == DialogControlKind::Button)
            xml.attr(QStringLiteral("Kind"), control.cancel ? QStringLiteral("Cancel") : QStringLiteral("OK"));
        xml.close(false);
        xml.body(control.text, element);
    }
    xml.raw(QStringLiteral("</DialogPage>\n"));
}

// A missing, empty or unreadable value gives the fallback, so a damaged number does not stop the
// reading. Parsing follows the C locale: "12.5" is a number, while "12,5" gives the fallback.
double number(const QXmlStreamAttributes &attributes, const char *name, double fallback)
{
    const QStringView value = attributes.value(QLatin1String(name));
    if (value.isEmpty())
        return fallback;
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : fallback;
}

// The fallback stands in for a missing attribute only; one that is present but empty gives an
// empty string.
QString text(const QXmlStreamAttributes &attributes, const char *name, const QString &fallback = QString())
{
    return attributes.hasAttribute(QLatin1String(name)) ? attributes.value(QLatin1String(name)).toString() : fallback;
}

QColor color(const QXmlStreamAttributes &attributes, const char *name, const QColor &fallback)
{
    // Three cases are kept apart: a missing attribute gives the fallback, an empty one gives an
    // invalid colour (none), and other text is parsed by QColor, which yields an invalid colour
    // for a name it does not know.
    if (!attributes.hasAttribute(QLatin1String(name)))
        return fallback;
    const QString value = attributes.value(QLatin1String(name)).toString();
    return value.isEmpty() ? QColor() : QColor(value);
}

Qt::Alignment alignment(const QXmlStreamAttributes &attributes)
{
    const QString h = text(attributes, "Align"), v = text(attributes, "VAlign");
    // Missing or unknown names give left and top. One horizontal and one vertical flag are always
    // set.
    Qt::Alignment align = h == QLatin1String("Center") ? Qt::AlignHCenter
                          : h == QLatin1String("Right") ? Qt::AlignRight : Qt::AlignLeft;
    align |= v == QLatin1String("Center") ? Qt::AlignVCenter : v == QLatin1String("Bottom") ? Qt::AlignBottom : Qt::AlignTop;
    return align;
}

// Reads one template from start to end with a single forward-only parser, so an object of it
// serves for one read(). The read methods that take an element's content are entered on its start
// tag and must leave the parser on its end tag; otherwise the caller's loop would lose its place.
// Attributes are copied out first, because they belong to the current start tag and are gone after
// the parser moves on.
class TemplateReader
{
public:
    explicit TemplateReader(const QByteArray &xml) : m_xml(xml) {}

    ReportTemplate read()
    {
        // An empty file, or one that breaks off before its first element, ends here with the same
        // message as a file with a foreign root.
        if (!toRoot() || m_xml.name() != QLatin1String("LodrinReport"))
            fail(QStringLiteral("это не шаблон отчёта"));
        const QXmlStreamAttributes root = m_xml.attributes();
        m_report.name = text(root, "ReportOptions.Name");
        m_report.description = text(root, "ReportOptions.Description.Text");
        // The print dialog is shown unless the template says 0.
        m_report.printDialog = number(root, "PrintOptions.ShowDialog", 1) != 0;
        // Top-level elements are accepted in any order and appended as met. The loop ends at the
        // root's end tag, and also at a parse error.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Picture")) {
                // The format names a file extension: letters and digits only.
                const QString format = text(m_xml.attributes(), "Format").toLower();
                static const QRegularExpression extension(QStringLiteral("^[a-z0-9]{1,5}$"));
                m_report.pictureFormat = extension.match(format).hasMatch() ? format : QStringLiteral("png");
                m_report.picture = QByteArray::fromBase64(m_xml.readElementText().toLatin1());
            } else if (m_xml.name() == QLatin1String("DataSet")) {
                const QXmlStreamAttributes a = m_xml.attributes();
                m_report.dataSets.append({text(a, "Name"), text(a, "SQL")});
                // Moves to this element's end tag. Without it the next readNextStartElement would
                // stop at that tag, the loop would take it for the end of the root, and the rest
                // of the template would be dropped.
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == QLatin1String("Page")) {
                m_report.pages.append(readPage());
            } else if (m_xml.name() == QLatin1String("DialogPage")) {
                m_report.dialogs.append(readDialogPage());
            } else {
                // Unknown elements at this level are passed over with all their content, whereas
                // unknown objects, bands and controls further down are refused.
                m_xml.skipCurrentElement();
            }
        }
        // A parse error does not throw by itself: it makes the nested loops end early and the
        // methods return what they have. This check keeps such a half-read report from being
        // returned.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return m_report;
    }

private:
    // Our templates carry no document type: one that declares entities
    // could make a few bytes expand into gigabytes, so any is refused.
    bool toRoot()
    {
        // Comments and the XML declaration before the root are passed over. atEnd() also turns
        // true on malformed input, so the loop ends there too.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD: fail(QStringLiteral("объявления DTD и сущности в шаблонах не допускаются"));
            case QXmlStreamReader::StartElement: return true;
            default: break;
            }
        }
        return false;
    }

    // Names the line the parser has reached. As it never returns, callers may go on as if their
    // check had passed, as readBand does when it dereferences the band type.
    [[noreturn]] void fail(const QString &why)
    {
        throw ReportError(QStringLiteral("Шаблон отчёта не прочитан (строка %1): %2").arg(m_xml.lineNumber()).arg(why));
    }

    ReportPage readPage()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportPage page;
        // The fallbacks here are the values a new ReportPage starts with, so its member
        // initialisers are also the defaults of the file format. Changing one changes how
        // templates without that attribute load. readBand, readObject and the other readers do the
        // same for many fields.
        page.name = text(a, "Name", page.name);
        page.width = number(a, "Width", page.width);
        page.height = number(a, "Height", page.height);
        page.leftMargin = number(a, "LeftMargin", page.leftMargin);
        page.topMargin = number(a, "TopMargin", page.topMargin);
        page.rightMargin = number(a, "RightMargin", page.rightMargin);
        page.bottomMargin = number(a, "BottomMargin", page.bottomMargin);
        // 0 or a missing attribute means portrait, any other number landscape.
        page.landscape = number(a, "Orientation", 0) != 0;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Band"))
                page.bands.append(readBand());
            else
                m_xml.skipCurrentElement();
        }
        return page;
    }

    ReportBand readBand()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportBand band;
        const std::optional<BandType> type = BandTypeFromName(text(a, "Type"));
        // A missing Type arrives as an empty string, matches no name and is refused as well.
        if (!type)
            fail(QStringLiteral("неизвестный вид полосы \"%1\"").arg(text(a, "Type")));
        band.type = *type;
        band.name = text(a, "Name");
        band.height = number(a, "Height", band.height);
        band.dataSet = text(a, "DataSet");
        band.condition = text(a, "Condition");
        band.masterField = text(a, "MasterField");
        band.detailField = text(a, "DetailField");
        band.stretch = number(a, "Stretch", 0) != 0;
        band.rowColorField = text(a, "RowColorField");
        band.rowStyleField = text(a, "RowStyleField");
        // Each child element is taken for an object. readObject consumes it to its end tag, which
        // lets this loop go on to the next one.
        while (m_xml.readNextStartElement())
            band.objects.append(readObject());
        return band;
    }

    ReportObject readObject()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportObject object;
        // The position in the table becomes the kind: "Barcode" is found at index 3 and gives
        // ObjectKind(3). Names are compared with case.
        const auto kind = std::find(std::begin(objectNames), std::end(objectNames), m_xml.name().toString());
        if (kind == std::end(objectNames))
            fail(QStringLiteral("неизвестный объект \"%1\"").arg(m_xml.name().toString()));
        object.kind = ObjectKind(kind - std::begin(objectNames));
        object.name = text(a, "Name");
        // The attributes are read without regard to the kind; those an element does not carry
        // leave their defaults. Some names serve several kinds: Fill is a text's background or a
        // gradient's first colour, and Size is also a chart's font size.
        object.left = number(a, "Left", 0);
        object.top = number(a, "Top", 0);
        object.width = number(a, "Width", 0);
        object.height = number(a, "Height", 0);
        object.color = color(a, "Color", object.color);
        object.frame = int(number(a, "Frame", 0));
        object.frameColor = color(a, "FrameColor", object.frameColor);
        object.frameWidth = number(a, "FrameWidth", object.frameWidth);
        object.fontName = text(a, "Font", object.fontName);
        object.fontSize = number(a, "Size", object.fontSize);
        object.fontStyle = int(number(a, "Style", 0));
        object.align = alignment(a);
        object.wordWrap = number(a, "WordWrap", 1) != 0;
        object.allowExpressions = number(a, "AllowExpressions", 1) != 0;
        object.fill = color(a, "Fill", QColor());
        // Defaults to 1 here, while the Stretch of a band defaults to 0.
        object.stretchImage = number(a, "Stretch", 1) != 0;
        object.dataField = text(a, "DataField");
        object.barcodeType = int(number(a, "Symbology", object.barcodeType));
        object.barcodeText = number(a, "BarcodeText", 1) != 0;
        object.endColor = color(a, "EndColor", object.endColor);
        object.gradientVertical = text(a, "Direction") == QLatin1String("Vertical");
        if (object.kind == ObjectKind::CrossTab)
            object.cross = readCrossTab(a);
        // Must return before the body is read: readChart has already gone to the end tag, and
        // readElementText would report the Series children as an error.
        if (object.kind == ObjectKind::Chart) {
            object.chart = readChart(a);
            return object;
        }
        // Also run for kinds without a body, such as Line or CrossTab, where it gives an empty
        // text and brings the parser to the end tag. A child element inside is a parse error,
        // which read() reports at the end.
        const QString body = m_xml.readElementText();
        if (object.kind == ObjectKind::Picture)
            object.imageData = QByteArray::fromBase64(body.toLatin1());
        else
            object.text = body;
        return object;
    }

    // The chart's attributes and its series, to the chart's end tag.
    ReportChart readChart(const QXmlStreamAttributes &a)
    {
        ReportChart chart;
        // A chart without a Type is a bar chart; a Type that is present but unknown or empty is
        // refused below.
        const QString type = text(a, "Type", QStringLiteral("Bar"));
        const auto known = std::find(std::begin(chartTypeNames), std::end(chartTypeNames), type);
        if (known == std::end(chartTypeNames))
            fail(QStringLiteral("неизвестный вид диаграммы \"%1\"").arg(type));
        chart.type = ChartType(known - std::begin(chartTypeNames));
        chart.dataSet = text(a, "DataSet");
        chart.band = text(a, "Band");
        chart.category = text(a, "Category");
        chart.title = text(a, "Title");
        chart.xTitle = text(a, "XTitle");
        chart.yTitle = text(a, "YTitle");
        chart.legend = number(a, "Legend", 1) != 0;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Series")) {
                const QXmlStreamAttributes s = m_xml.attributes();
                chart.series.append({text(s, "Name"), text(s, "Value")});
            }
            // Runs for a Series and for an unknown child alike, since neither has had its end tag
            // read yet.
            m_xml.skipCurrentElement();
        }
        return chart;
    }

    ReportDialogPage readDialogPage()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportDialogPage dialog;
        dialog.name = text(a, "Name", dialog.name);
        dialog.caption = text(a, "Caption");
        // Dialog sizes and places are whole numbers; a fraction is cut off, so 120.7 becomes 120.
        dialog.width = int(number(a, "Width", dialog.width));
        dialog.height = int(number(a, "Height", dialog.height));
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes c = m_xml.attributes();
            const auto kind = std::find(std::begin(controlNames), std::end(controlNames), m_xml.name().toString());
            // A control of unknown kind ends the reading with an error instead of being left out
            // of the dialog.
            if (kind == std::end(controlNames))
                fail(QStringLiteral("неизвестный элемент диалога \"%1\"").arg(m_xml.name().toString()));
            ReportDialogControl control;
            control.kind = DialogControlKind(kind - std::begin(controlNames));
            control.name = text(c, "Name");
            control.left = int(number(c, "Left", control.left));
            control.top = int(number(c, "Top", control.top));
            control.width = int(number(c, "Width", control.width));
            control.height = int(number(c, "Height", control.height));
            // Undoes the join in writeDialogPage. Empty parts are dropped, so a missing attribute
            // gives an empty list rather than one blank item, and a blank item between two others
            // does not come back.
            control.items = text(c, "Items").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            control.checked = number(c, "Checked", 0) != 0;
            // Any value other than "Cancel", or none, makes an OK button.
            control.cancel = text(c, "Kind") == QLatin1String("Cancel");
            // Comes after the attributes, as it moves the parser to the control's end tag.
            control.text = m_xml.readElementText();
            dialog.controls.append(control);
        }
        return dialog;
    }

    // Needs nothing but the attributes and leaves the parser where it is; readObject then moves to
    // the end tag.
    static ReportCrossTab readCrossTab(const QXmlStreamAttributes &a)
    {
        ReportCrossTab cross;
        cross.dataSet = text(a, "DataSet");
        cross.rowField = text(a, "RowField");
        cross.columnField = text(a, "ColumnField");
        cross.cellField = text(a, "CellField");
        cross.colorField = text(a, "CellColorField");
        cross.styleField = text(a, "CellStyleField");
        cross.widthField = text(a, "ColumnWidthField");
        cross.maxColumnWidth = number(a, "MaxColumnWidth", cross.maxColumnWidth);
        cross.fitWidth = number(a, "FitWidth", 0) != 0;
        cross.headerFontSize = number(a, "HeaderSize", cross.headerFontSize);
        cross.headerColor = color(a, "HeaderColor", cross.headerColor);
        cross.headerFill = color(a, "HeaderFill", cross.headerFill);
        cross.headerFrameColor = color(a, "HeaderFrameColor", cross.headerFrameColor);
        return cross;
    }

    QXmlStreamReader m_xml;
    ReportTemplate m_report;
};

} // namespace

QFont ReportFont(const QString &family, double points, int styleBits)
{
    QFont result(family);
    // QFont accepts only point sizes above 0, so a zero or negative size becomes 10.
    result.setPointSizeF(points > 0 ? points : 10);
    // The style is a set of bits that combine freely: StyleBold | StyleItalic gives a bold italic
    // font.
    result.setBold(styleBits & StyleBold);
    result.setItalic(styleBits & StyleItalic);
    result.setUnderline(styleBits & StyleUnderline);
    result.setStrikeOut(styleBits & StyleStrikeOut);
    return result;
}

QFont ReportObject::font() const
{
    return ReportFont(fontName, fontSize, fontStyle);
}

// Gives the first band of the type in page order, or null when the page has none. The pointer
// leads into the page's own list and holds only until that list changes.
const ReportBand *ReportPage::band(BandType type) const
{
    for (const ReportBand &band : bands)
        if (band.type == type)
            return &band;
    return nullptr;
}

QString ObjectKindName(ObjectKind kind)
{
    // There is no range check: the kind must be one of the enumerators the table has a name for.
    return QString::fromLatin1(objectNames[int(kind)]);
}

QString DialogControlKindName(DialogControlKind kind)
{
    return QString::fromLatin1(controlNames[int(kind)]);
}

QString BandTypeName(BandType type)
{
    return QString::fromLatin1(bandNames[int(type)]);
}

// The name must match exactly, case included; any other gives no value, and the caller decides
// what that means.
std::optional<BandType> BandTypeFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(bandNames)); ++i)
        if (name == QLatin1String(bandNames[i]))
            return BandType(i);
    return std::nullopt;
}

QColor ColorFromValue(qint64 value)
{
    // Red is in the lowest byte, then green, then blue; higher bits are ignored. 0x336699 gives
    // red 0x99, green 0x66 and blue 0x33, that is #996633.
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

ReportTemplate ParseReportTemplate(const QByteArray &xml)
{
    return TemplateReader(xml).read();
}

void RefuseOversizedTemplate(const QString &fileName, qint64 size)
{
    // A file of exactly the limit still passes. The shift by 20 turns bytes into whole megabytes
    // for the message.
    if (size > MaxTemplateBytes)
        throw ReportError(QStringLiteral("Шаблон %1 больше %2 МБ и не прочитан").arg(fileName).arg(MaxTemplateBytes >> 20));
}

ReportTemplate LoadReportTemplate(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не удалось открыть шаблон %1: %2").arg(fileName, file.errorString()));
    // Checked before readAll, so that a file over the limit is not brought into memory at all.
    RefuseOversizedTemplate(fileName, file.size());
    return ParseReportTemplate(file.readAll());
}

// Builds the whole document in memory in a fixed order: picture, datasets, pages with their bands
// and objects, then dialog pages. Given the same report it gives the same bytes.
QByteArray SerializeReportTemplate(const ReportTemplate &report)
{
    XmlText xml;
    xml.raw(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    // The root's start tag on one line: report lists read the name from it.
    xml.open(QStringLiteral("LodrinReport"));
    xml.attr(QStringLiteral("Version"), 1);
    xml.attr(QStringLiteral("ReportOptions.Name"), report.name);
    xml.attr(QStringLiteral("ReportOptions.Description.Text"), report.description);
    xml.attr(QStringLiteral("PrintOptions.ShowDialog"), report.printDialog ? 1 : 0);
    xml.close(false);
    xml.raw(QStringLiteral("\n"));
    // The format is stored only along with a picture; without one it reads back as its default.
    if (!report.picture.isEmpty()) {
        xml.open(QStringLiteral("Picture"));
        xml.attr(QStringLiteral("Format"), report.pictureFormat);
        xml.close(false);
        xml.body(QString::fromLatin1(report.picture.toBase64()), QStringLiteral("Picture"));
    }
    for (const ReportDataSetDef &dataSet : report.dataSets) {
        xml.open(QStringLiteral("DataSet"));
        xml.attr(QStringLiteral("Name"), dataSet.name);
        xml.attr(QStringLiteral("SQL"), dataSet.sql);
        xml.close(true);
    }
    for (const ReportPage &page : report.pages) {
        xml.open(QStringLiteral("Page"));
        xml.attr(QStringLiteral("Name"), page.name);
        xml.attr(QStringLiteral("Width"), page.width);
        xml.attr(QStringLiteral("Height"), page.height);
        xml.attr(QStringLiteral("Orientation"), page.landscape ? 1 : 0);
        xml.attr(QStringLiteral("LeftMargin"), page.leftMargin);
        xml.attr(QStringLiteral("TopMargin"), page.topMargin);
        xml.attr(QStringLiteral("RightMargin"), page.rightMargin);
        xml.attr(QStringLiteral("BottomMargin"), page.bottomMargin);
        xml.close(false);
        xml.raw(QStringLiteral("\n"));
        for (const ReportBand &band : page.bands) {
            xml.raw(QStringLiteral("  "));
            xml.open(QStringLiteral("Band"));
            xml.attr(QStringLiteral("Type"), BandTypeName(band.type));
            // From here on, empty names and fields and an unset Stretch are left out, which
            // readBand reads back as the same empty or false values. Type and Height are always
            // written.
            if (!band.name.isEmpty())
                xml.attr(QStringLiteral("Name"), band.name);
            xml.attr(QStringLiteral("Height"), band.height);
            if (!band.dataSet.isEmpty())
                xml.attr(QStringLiteral("DataSet"), band.dataSet);
            if (!band.condition.isEmpty())
                xml.attr(QStringLiteral("Condition"), band.condition);
            if (!band.masterField.isEmpty())
                xml.attr(QStringLiteral("MasterField"), band.masterField);
            if (!band.detailField.isEmpty())
                xml.attr(QStringLiteral("DetailField"), band.detailField);
            if (band.stretch)
                xml.attr(QStringLiteral("Stretch"), 1);
            if (!band.rowColorField.isEmpty())
                xml.attr(QStringLiteral("RowColorField"), band.rowColorField);
            if (!band.rowStyleField.isEmpty())
                xml.attr(QStringLiteral("RowStyleField"), band.rowStyleField);
            xml.close(false);
            xml.raw(QStringLiteral("\n"));
            for (const ReportObject &object : band.objects)
                writeObject(xml, object);
            xml.raw(QStringLiteral("  </Band>\n"));
        }
        xml.raw(QStringLiteral("</Page>\n"));
    }
    for (const ReportDialogPage &dialog : report.dialogs)
        writeDialogPage(xml, dialog);
    xml.raw(QStringLiteral("</LodrinReport>\n"));
    return xml.bytes();
}

void SaveReportTemplate(const ReportTemplate &report, const QString &fileName)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and puts it in place of the old one only in commit().
    // The conditions run in order and stop at the first failure, so a failed save leaves the
    // previous template as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(SerializeReportTemplate(report)) < 0 || !file.commit())
        throw ReportError(QStringLiteral("Не удалось сохранить шаблон %1: %2").arg(fileName, file.errorString()));
}
