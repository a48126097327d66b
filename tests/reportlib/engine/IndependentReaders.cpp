/*
 * Hands exported files to outside programs and turns what they print into Qt values or text. Both
 * readers go through run(), whose empty result stands for a failure as well as for no output. A
 * sheet comes back from one Python script as a JSON array of rows. A document is first brought to
 * HTML, by unrtf or straight from the file, and a second script strips that to text.
 */
#include "IndependentReaders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

namespace {

// JSON has no date type, so a date cell travels as an object, {"moment": "2026-12-01T08:00:00"},
// which valueOf() turns back into a QDateTime.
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

// The text of HTML on standard input: the data outside styles and titles,
// a line for each block.
const char *const htmlText = R"(
import html.parser, sys
class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.skip = [], 0
    def handle_starttag(self, tag, attrs):
        if tag in ('style', 'title', 'script'): self.skip += 1
        if tag in ('p', 'div', 'br'): self.parts.append('\n')
    def handle_endtag(self, tag):
        if tag in ('style', 'title', 'script'): self.skip -= 1
    def handle_data(self, data):
        if not self.skip: self.parts.append(data)
reader = Text()
reader.feed(sys.stdin.buffer.read().decode('utf-8', 'replace'))
sys.stdout.write(''.join(reader.parts))
)";

// The system's interpreter, which the distribution's readers are installed for.
const QString python = QStringLiteral("/usr/bin/python3");

QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // The HTML script reads standard input to its end, so it can finish only once this channel is
    // closed.
    process.closeWriteChannel();
    // waitForFinished() is also false when the program cannot start or runs past 60 seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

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
    const QByteArray json = run(python, {QStringLiteral("-c"), QString::fromUtf8(reader), QFileInfo(path).absoluteFilePath()});
    QList<QVariantList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array()) {
        QVariantList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << valueOf(cell);
        // openpyxl pads every row to the sheet's width.
        while (!cells.isEmpty() && !cells.last().isValid())
            cells.removeLast();
        // A wholly empty row stays as an empty list, so later rows keep their positions; empty CSV
        // fields are valid texts and are not trimmed.
        rows << cells;
    }
    return rows;
}

QString DocumentTextReadBack(const QString &path)
{
    QByteArray html;
    if (path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)) {
        html = run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            html = file.readAll();
    }
    // An unreadable file or a failed unrtf ends here, before Python is started.
    if (html.isEmpty())
        return {};
    return QString::fromUtf8(run(python, {QStringLiteral("-c"), QString::fromUtf8(htmlText)}, html));
}
