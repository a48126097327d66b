/*
 * Converts a query object between its stored comma text and its two parts, moves grid settings in
 * and out through a memory registry, and prepares the SQL to run. A stored image passes through
 * ReadQueryObject, whose layout ApplyGridLayout accepts; GridLayoutText supplies the layout that
 * QueryObjectText packs. CheckQueryText has to come before QueryDataSetSelect, which wraps the
 * text without judging it.
 */
#include "QueryObject.h"

#include "CommaText.h"
#include "GridSettings.h"
#include "Reg.h"

#include <QRegularExpression>

const char *const QueryRowField = "QUERY$ROW";

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// The ini text's lines as a string list holds them: a final line break
// ends the last line and opens no new one.
QStringList linesOf(const QString &text)
{
    // "a\r\nb\r\n" splits into "a", "b" and an empty tail, which is dropped; an empty text gives
    // no lines at all.
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString textOf(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(lineBreak) + lineBreak;
}

// The statement's words without comments, string literals and quoted
// names, which may hold anything.
QString bareStatement(const QString &sql)
{
    // A doubled quote stays inside its literal, so 'a;''b' is one match. The dot must match line
    // breaks for block comments that span lines.
    static const QRegularExpression hidden(QStringLiteral(R"(--[^\n]*|/\*.*?\*/|'(?:[^']|'')*'|"(?:[^"]|"")*")"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString bare = sql;
    // A space, not nothing, keeps the words on both sides of a comment apart.
    bare.replace(hidden, QStringLiteral(" "));
    return bare.trimmed();
}

} // namespace

TQueryObject ReadQueryObject(const QString &image)
{
    const QStringList items = FromCommaText(image);
    TQueryObject query;
    query.sql = items.value(0);
    if (items.size() >= 2)
        query.layout = textOf(FromCommaText(items[1]));
    return query;
}

QString QueryObjectText(const TQueryObject &query)
{
    return ToCommaText({query.sql, ToCommaText(linesOf(query.layout))});
}

QString GridLayoutText(TDBGridEh *grid)
{
    TMemRegistry registry;
    SaveGridSettings(grid, QString(), &registry);
    return registry.AsString();
}

void ApplyGridLayout(TDBGridEh *grid, const QString &layout)
{
    TMemRegistry registry;
    registry.SetAsString(layout);
    LoadGridSettings(grid, QString(), &registry);
}

QString CheckQueryText(const QString &sql)
{
    // The tests see the bare text, so SELECT ';' FROM T is not taken for two statements. One
    // closing semicolon is allowed; another one left after it refuses the text.
    QString bare = bareStatement(sql);
    if (bare.endsWith(QLatin1Char(';')))
        bare.chop(1);
    if (bare.trimmed().isEmpty())
        return QStringLiteral("Текст запроса пуст.");
    if (bare.contains(QLatin1Char(';')))
        return QStringLiteral("Запрос должен состоять из одного оператора SELECT.");
    // Opening parentheses before the first word are skipped. Without a word the capture is empty
    // and the text is refused below.
    static const QRegularExpression firstWord(QStringLiteral(R"(^\s*\(*\s*(\w+))"));
    const QString word = firstWord.match(bare).captured(1).toUpper();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
        return QStringLiteral("Запрос может только читать данные: допускается только оператор SELECT.");
    static const QRegularExpression lock(QStringLiteral(R"(\bWITH\s+LOCK\b|\bFOR\s+UPDATE\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (lock.match(bare).hasMatch())
        return QStringLiteral("Запрос может только читать данные: блокировка строк не допускается.");
    return QString();
}

QString QueryDataSetSelect(const QString &sql)
{
    // The body goes in with the last arg call, which fills both places in one pass, so a "%1" or
    // "%2" inside the query's own text stays as typed.
    QString body = sql.trimmed();
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    // The line break ends a closing line comment of the query's own text.
    return QStringLiteral("SELECT * FROM (SELECT FIRST %1 ROW_NUMBER() OVER () AS %2, Q$.* FROM (\n%3\n) Q$) "
                          "ORDER BY %2")
        .arg(QueryRowLimit).arg(QString::fromLatin1(QueryRowField), body);
}
