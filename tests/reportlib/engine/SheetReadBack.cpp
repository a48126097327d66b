/*
 * Runs a short Python script in a child process and turns the JSON it prints, an array of rows of
 * cells, into Qt values. JSON has no type for dates, so the script wraps them in an object under
 * the key "moment" and valueOf unwraps them; both sides must keep the same key.
 */
#include "SheetReadBack.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

namespace {

// After -c, argv[1] is the path. The utf-8-sig codec drops a byte order mark, which would
// otherwise stick to the first field.
const char *const reader = R"(
import csv, datetime, json, sys
path = sys.argv[1]
rows = []
if path.lower().endswith('.csv'):
    with open(path, newline='', encoding='utf-8-sig') as f:
        rows = [list(r) for r in csv.reader(f, delimiter=';')]
else:
    import openpyxl
    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    for r in sheet.iter_rows(values_only=True):
        rows.append([{'moment': v.isoformat()} if isinstance(v, (datetime.datetime, datetime.date, datetime.time)) else v
                     for v in r])
json.dump(rows, sys.stdout)
)";

QVariant valueOf(const QJsonValue &value)
{
    if (value.isObject())
        return QDateTime::fromString(value.toObject().value(QStringLiteral("moment")).toString(), Qt::ISODateWithMs);
    if (value.isNull())
        return {};
    return value.toVariant();
}

} // namespace

QList<QVariantList> SheetReadBack(const QString &path)
{
    QProcess python;
    // The system's interpreter, which the distribution's reader is installed for.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), QFileInfo(path).absoluteFilePath()});
    // A Python that could not be started also makes waitForFinished return false.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
        return {};
    }
    QList<QVariantList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QVariantList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << valueOf(cell);
        // openpyxl pads every row to the sheet's width.
        while (!cells.isEmpty() && !cells.last().isValid())
            cells.removeLast();
        // A row of empty cells stays as an empty list, so row indexes still match the sheet.
        rows << cells;
    }
    return rows;
}
