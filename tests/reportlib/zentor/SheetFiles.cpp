/*
 * Reads exported workbooks and CSV files back into plain structures that tests can compare. A
 * workbook is taken apart by the external unzip program, which must be on the path, and its XML
 * parts are then read one by one. Styles and shared strings come before the sheet, because cells
 * refer to both by index. CSV text is split by a small state machine that is stricter than many
 * readers about line ends. A file that cannot be unpacked or opened ends in an exception, so a
 * test cannot mistake it for an empty one.
 */
#include "SheetFiles.h"

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {

// unzip's exit code when the archive has no such member.
constexpr int noSuchMember = 11;

// A member of the workbook's zip archive; an optional one may be missing.
QByteArray zipMember(const QString &path, const QString &member, bool optional = false)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    // False covers both a program that did not start and one still running after 30 seconds.
    if (!unzip.waitForFinished(30000))
        throw std::runtime_error("unzip did not finish");
    // This has to come before the general check, which would treat the missing member as a
    // failure.
    if (optional && unzip.exitCode() == noSuchMember)
        return {};
    if (unzip.exitCode() != 0)
        throw std::runtime_error("unzip failed for " + member.toStdString());
    return unzip.readAllStandardOutput();
}

QString attribute(const QXmlStreamReader &xml, const char *name)
{
    // A missing attribute gives an empty string, which toInt() turns into 0, so a cell without a
    // style index gets style 0.
    return xml.attributes().value(QLatin1String(name)).toString();
}

// The format code and boldness of each cell style, by style index.
struct Styles
{
    // Both lists get one entry per xf element, so the same index fits both.
    std::vector<QString> formats;
    std::vector<bool> bold;
};

Styles readStyles(const QByteArray &bytes)
{
    std::map<int, QString> customFormats;
    std::vector<bool> boldFonts;
    Styles styles;
    QXmlStreamReader xml(bytes);
    // The container seen last. It tells the xf elements of cellXfs, which cells refer to, from
    // those of cellStyleXfs, and keeps font elements after cellXfs out of the font list.
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == u"fonts" || name == u"cellXfs" || name == u"cellStyleXfs")
            section = name.toString();
        else if (name == u"numFmt")
            customFormats[attribute(xml, "numFmtId").toInt()] = attribute(xml, "formatCode");
        else if (name == u"font" && section == u"fonts")
            boldFonts.push_back(false);
        else if (name == u"b" && section == u"fonts")
            boldFonts.back() = true;
        else if (name == u"xf" && section == u"cellXfs") {
            // Format ids the file does not declare give an empty code, as General does.
            styles.formats.push_back(customFormats[attribute(xml, "numFmtId").toInt()]);
            // Fonts stand before cellXfs in the styles part, so the list is complete by now.
            styles.bold.push_back(boldFonts.at(attribute(xml, "fontId").toInt()));
        }
    }
    return styles;
}

// One si element is one string, but its text may be split into several t runs, which are joined.
// Empty input gives an empty list.
std::vector<QString> readSharedStrings(const QByteArray &bytes)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.emplace_back();
        else if (xml.isStartElement() && xml.name() == u"t")
            strings.back() += xml.readElementText();
    }
    return strings;
}

// Moves to the first element of that (local) name; false when there is none.
bool findElement(QXmlStreamReader &xml, const char *name)
{
    // The reader is left on the element found, so the caller can read its attributes or text
    // straight away.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

const XlsxCell *XlsxSheet::cell(const QString &reference) const
{
    // find() does not insert, so asking for an absent cell leaves the map as it was.
    const auto found = cells.find(reference);
    return found == cells.end() ? nullptr : &found->second;
}

XlsxSheet readXlsx(const QString &path)
{
    const Styles styles = readStyles(zipMember(path, QStringLiteral("xl/styles.xml")));
    // A workbook whose texts are all inline may have no shared strings part, so this one is
    // optional.
    const std::vector<QString> strings =
        readSharedStrings(zipMember(path, QStringLiteral("xl/sharedStrings.xml"), true));

    XlsxSheet sheet;
    QXmlStreamReader book(zipMember(path, QStringLiteral("xl/workbook.xml")));
    if (findElement(book, "sheet"))
        sheet.sheetName = attribute(book, "name");
    QXmlStreamReader core(zipMember(path, QStringLiteral("docProps/core.xml")));
    if (findElement(core, "title"))
        sheet.title = core.readElementText();

    QXmlStreamReader xml(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The cell opened last, to which the next v or t belongs. Map entries do not move on
    // insertion, so the pointer holds.
    XlsxCell *current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            // The entry is made for the element itself, so a cell with no value still counts as
            // present.
            current = &sheet.cells[attribute(xml, "r")];
            current->type = attribute(xml, "t");
            const int style = attribute(xml, "s").toInt();
            current->format = styles.formats.at(style);
            current->bold = styles.bold.at(style);
        } else if (xml.name() == u"v" || xml.name() == u"t") {
            const QString text = xml.readElementText();
            // For type "s" the text is an index: 2 means the third shared string.
            current->value = current->type == u"s" ? strings.at(text.toInt()) : text;
        }
    }
    return sheet;
}

std::vector<QStringList> readCsv(const QString &path, bool *bom)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    QByteArray bytes = file.readAll();
    const bool hasBom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        *bom = hasBom;
    const QString text = QString::fromUtf8(hasBom ? bytes.mid(3) : bytes);

    std::vector<QStringList> lines;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // A doubled quote inside quotes stands for one, and the second is skipped. In "a
            // ""b""" the last three quotes give one quote character and then the closing one.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                field += c;
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Inside quotes a CR LF is part of the field; here it ends the line. A lone CR or LF
            // is kept as text.
            fields << field;
            lines.push_back(fields);
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A final CR LF leaves both empty, so anything left over means the last line was not ended.
    if (!fields.isEmpty() || !field.isEmpty())
        throw std::runtime_error("the last CSV line has no CR LF");
    return lines;
}
