/*
 * Recognises template files and reads a single report option straight from a template's text, line
 * by line, without an XML parser.
 */
#include "TemplateInfo.h"

#include "CommonPlaces.h"
#include "ReportError.h"
#include "ReportTemplate.h"

#include <QFile>

bool IsTemplate(const QString &fileName)
{
    return IsFR(fileName);
}

QString DecodeXmlText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("&#10;"), QLatin1String("\n"));
    result.replace(QLatin1String("&#13;"), QLatin1String("\r"));
    result.replace(QLatin1String("&#34;"), QLatin1String("\""));
    result.replace(QLatin1String("&#60;"), QLatin1String("<"));
    result.replace(QLatin1String("&#62;"), QLatin1String(">"));
    // For example, "&#38;#60;" becomes the text "&#60;"; with "&" decoded earlier it would end up
    // as "<".
    result.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return result;
}

std::optional<QString> ReadReportOption(const QString &fileName, const QString &attribute)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ReportError(QStringLiteral("Не удалось открыть шаблон %1: %2").arg(fileName, file.errorString()));
    // The size is checked before the first line is read into memory.
    RefuseOversizedTemplate(fileName, file.size());
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (!line.contains(QLatin1String("ReportOptions")))
            continue;
        // The attribute name followed by '=' and its quoted value.
        const QString key = QLatin1Char(' ') + attribute + QLatin1String("=\"");
        // The leading space in the key makes the name match from its start, not as the tail of a
        // longer one.
        const qsizetype at = line.indexOf(key);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + key.size();
        const qsizetype to = line.indexOf(QLatin1Char('"'), from);
        // The closing quote is sought in the raw text, so a quote encoded as "&#34;" doesn't cut
        // the value short.
        if (to < 0)
            return std::nullopt;
        return DecodeXmlText(line.mid(from, to - from));
    }
    return std::nullopt;
}
