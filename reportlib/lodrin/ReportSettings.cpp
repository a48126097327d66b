/*
 * Copies a report's stored settings between a registry key, the fields of ReportSettings and the
 * pages of a ReportTemplate. load overwrites only what the key holds, so whatever the fields and
 * pages contained before the call serves as the default. save writes the fields and pages back
 * under the same value names. The variables travel as compact JSON bytes: setReportVariables fills
 * them, save and load carry them unparsed, and reportVariables parses them on request.
 */
#include "ReportSettings.h"

#include "Reg.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The largest variables stream read back from the registry, and so kept.
constexpr int maxVariablesBytes = 64 * 1024;

QString settingsKey(const QString &rKey)
{
    return rKey + QLatin1String("\\frxReport");
}

// The platform's paper codes: A4, or a size of its own.
constexpr int paperA4 = 9;
constexpr int paperCustom = 256;

// Comparing the shorter and the longer side makes the test independent of orientation: 297 x 210
// gives min 210 and max 297 and still counts as A4. qFuzzyCompare forgives only rounding noise, so
// a width of 210.1 is a custom size.
bool isA4(const ReportPage &page)
{
    return qFuzzyCompare(std::min(page.width, page.height), 210.0) && qFuzzyCompare(std::max(page.width, page.height), 297.0);
}

} // namespace

void ReportSettings::load(const QString &rKey, ReportTemplate &report)
{
    TReg reg;
    // Without the key the fields and pages stay as they were.
    if (!reg.OpenKeyReadOnly(settingsKey(rKey)))
        return;
    const auto has = [&reg](const char *name) { return reg.ValueExists(QLatin1String(name)); };
    if (has("FileName"))
        fileName = reg.ReadString(QStringLiteral("FileName"));
    if (has("Printer"))
        printer = reg.ReadString(QStringLiteral("Printer"));
    if (has("Copies"))
        copies = reg.ReadInteger(QStringLiteral("Copies"));
    // The key holds one set of page values, so each page reads the same ones again.
    for (ReportPage &page : report.pages) {
        if (has("Orientation"))
            page.landscape = reg.ReadInteger(QStringLiteral("Orientation")) != 0;
        if (has("PaperWidth"))
            page.width = reg.ReadFloat(QStringLiteral("PaperWidth"));
        if (has("PaperHeight"))
            page.height = reg.ReadFloat(QStringLiteral("PaperHeight"));
        if (has("LeftMargin"))
            page.leftMargin = reg.ReadFloat(QStringLiteral("LeftMargin"));
        if (has("TopMargin"))
            page.topMargin = reg.ReadFloat(QStringLiteral("TopMargin"));
        if (has("RightMargin"))
            page.rightMargin = reg.ReadFloat(QStringLiteral("RightMargin"));
        if (has("BottomMargin"))
            page.bottomMargin = reg.ReadFloat(QStringLiteral("BottomMargin"));
    }
    if (has("Variables")) {
        // ReadBinaryData fills a buffer that must already have its size, so the array is first
        // stretched to the limit and then cut to the count returned: 65536 bytes, then 300 for a
        // 300-byte stream.
        variables.resize(maxVariablesBytes);
        variables.resize(reg.ReadBinaryData(QStringLiteral("Variables"), variables.data(), int(variables.size())));
    }
}

QVariantMap ReportSettings::reportVariables() const
{
    return QJsonDocument::fromJson(variables).object().toVariantMap();
}

void ReportSettings::setReportVariables(const QVariantMap &values)
{
    const QByteArray stream = QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact);
    // The limit is the size of load's buffer, so what is kept here fits when it is read back;
    // 65536 bytes pass, 65537 do not.
    if (stream.size() > maxVariablesBytes) {
        qWarning().noquote() << "Lodrin: the report variables are too large to keep:" << stream.size() << "bytes";
        return;
    }
    variables = stream;
}

void ReportSettings::save(const QString &rKey, const ReportTemplate &report) const
{
    TReg reg;
    if (!reg.OpenKey(settingsKey(rKey), true))
        return;
    reg.WriteString(QStringLiteral("FileName"), fileName);
    reg.WriteString(QStringLiteral("Printer"), printer);
    reg.WriteInteger(QStringLiteral("Copies"), copies);
    for (const ReportPage &page : report.pages) {
        reg.WriteInteger(QStringLiteral("Orientation"), page.landscape ? 1 : 0);
        reg.WriteFloat(QStringLiteral("PaperWidth"), page.width);
        reg.WriteFloat(QStringLiteral("PaperHeight"), page.height);
        // Derived from the two sizes and not read by load, which restores the sizes themselves:
        // 210 x 297 writes 9, 100 x 150 writes 256.
        reg.WriteInteger(QStringLiteral("PaperSize"), isA4(page) ? paperA4 : paperCustom);
        reg.WriteFloat(QStringLiteral("LeftMargin"), page.leftMargin);
        reg.WriteFloat(QStringLiteral("TopMargin"), page.topMargin);
        reg.WriteFloat(QStringLiteral("RightMargin"), page.rightMargin);
        reg.WriteFloat(QStringLiteral("BottomMargin"), page.bottomMargin);
    }
    reg.WriteBinaryData(QStringLiteral("Variables"), variables.constData(), int(variables.size()));
}
