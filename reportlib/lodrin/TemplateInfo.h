#pragma once
#include <QString>

#include <optional>

// True for a report template file (".fr3"): the only files the library opens.
bool IsTemplate(const QString &fileName);

// An attribute text of a template decoded: the numeric references of line
// feed, carriage return, double quote, "<" and ">" first, "&" last, so that
// an encoded "&" is not decoded twice. Named references stay as they are.
QString DecodeXmlText(const QString &text);

// The attribute ("ReportOptions.Name", "ReportOptions.Description.Text") as
// the first line holding "ReportOptions" carries it, without reading the rest
// of the template; none when that line or the attribute is missing. Raises
// ReportError when the file cannot be read.
std::optional<QString> ReadReportOption(const QString &fileName, const QString &attribute);
