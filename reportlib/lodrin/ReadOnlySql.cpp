#include "ReadOnlySql.h"

#include <QRegularExpression>

namespace {

// The statement with comments, string literals and quoted names blanked
// out, so that words inside them are neither refused nor let through.
QString bareText(const QString &sql)
{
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
