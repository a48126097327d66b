/*
 * Checks that a dataset's text is a single reading SELECT, and wraps such a text in an outer
 * SELECT that applies the host's condition. The two public functions are independent:
 * HostFilteredSql checks the condition but not the dataset's own text, which is the job of
 * ReadOnlySelectRefusal.
 */
#include "ReadOnlySql.h"

#include "ReportError.h"

#include <QRegularExpression>

namespace {

// The statement with comments, string literals and quoted names blanked
// out, so that words inside them are neither refused nor let through.
QString bareText(const QString &sql)
{
    // The closing quote or comment mark is optional, so an unclosed one hides everything up to the
    // end of the text.
    static const QRegularExpression hidden(QStringLiteral(R"(--[^\n]*|/\*.*?(\*/|$)|'(?:[^']|'')*'?|"(?:[^"]|"")*"?)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString text = sql;
    text.replace(hidden, QStringLiteral(" "));
    return text.trimmed().toUpper();
}

} // namespace

QString ReadOnlySelectRefusal(const QString &sql)
{
    QString text = bareText(sql);
    // Trailing semicolons are dropped first, so one found later must separate two statements. For
    // "select ';' from T;" the quoted one is already blanked and the last is cut, and the text
    // passes.
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    static const QRegularExpression leading(QStringLiteral(R"(^(SELECT|WITH)\b)"));
    if (!leading.match(text).hasMatch())
        return QStringLiteral("допускается только запрос SELECT");
    if (text.contains(QLatin1Char(';')))
        return QStringLiteral("допускается только один запрос");
    static const QRegularExpression generator(QStringLiteral(R"(\bGEN_ID\s*\(|\bNEXT\s+VALUE\s+FOR\b)"));
    if (generator.match(text).hasMatch())
        return QStringLiteral("запрос не может менять генераторы");
    static const QRegularExpression locking(QStringLiteral(R"(\bWITH\s+LOCK\b|\bFOR\s+UPDATE\b)"));
    if (locking.match(text).hasMatch())
        return QStringLiteral("запрос не может блокировать записи");
    static const QRegularExpression block(QStringLiteral(R"(\bEXECUTE\s+(BLOCK|PROCEDURE|STATEMENT)\b)"));
    if (block.match(text).hasMatch())
        return QStringLiteral("запрос не может выполнять процедуры и блоки");
    return QString();
}

namespace {

// Comments and ';' end or hide the wrapper's text; parentheses must close
// within the condition.
bool isOneCondition(const QString &condition)
{
    // Looked for in the raw text, so a condition with "--" inside a string literal is refused too.
    if (condition.contains(QLatin1String("--")) || condition.contains(QLatin1String("/*")))
        return false;
    static const QRegularExpression literals(QStringLiteral(R"('(?:[^']|'')*'|"(?:[^"]|"")*")"));
    QString bare = condition;
    bare.replace(literals, QStringLiteral(" "));
    // Complete literals are gone by now; a quote still here opens one that never closes.
    if (bare.contains(QLatin1Char(';')) || bare.contains(QLatin1Char('\'')) || bare.contains(QLatin1Char('"')))
        return false;
    int depth = 0;
    for (const QChar c : bare) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        // A final count of zero is not enough: "A=1) OR (B=2" balances, but its first parenthesis
        // takes the depth to -1 and would close the wrapper's own.
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

QString HostFilteredSql(const QString &sql, const QString &condition)
{
    if (!isOneCondition(condition))
        throw ReportError(QStringLiteral("Фильтр программы не является условием запроса: %1").arg(condition.left(200)));
    // Trailing semicolons would end the statement inside the derived table. Both texts are then
    // filled in by one arg() call, so a "%2" within the dataset's SQL is not taken for the place
    // of the condition.
    QString inner = sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The inner text on lines of its own: a comment ending it cannot hide the wrapper.
    return QStringLiteral("SELECT * FROM (\n%1\n) E WHERE (%2)").arg(inner, condition);
}
