#include "FBSqlText.h"

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Index after the quoted run that starts at i with the quote character q;
// a doubled quote stays inside the run.
qsizetype skipQuoted(const QString &sql, qsizetype i, QChar q)
{
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != q)
            continue;
        if (i + 1 < sql.size() && sql[i + 1] == q)
            ++i;
        else
            return i + 1;
    }
    return sql.size();
}

// Index after the comment that starts at i, or i when none starts there.
qsizetype skipComment(const QString &sql, qsizetype i)
{
    if (sql.mid(i, 2) == "--") {
        const qsizetype end = sql.indexOf('\n', i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (sql.mid(i, 2) == "/*") {
        const qsizetype end = sql.indexOf("*/", i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    return i;
}

// Reads the name after a colon at i; returns the index after it, or i when
// no name follows.
qsizetype readName(const QString &sql, qsizetype i, QString &name)
{
    qsizetype start = i + 1;
    if (start < sql.size() && sql[start] == '"') {
        const qsizetype end = skipQuoted(sql, start, '"');
        name = sql.mid(start + 1, end - start - 2).replace("\"\"", "\"");
        return end;
    }
    qsizetype end = start;
    while (end < sql.size() && isNameChar(sql[end]))
        ++end;
    name = sql.mid(start, end - start).toUpper();
    return end == start ? i : end;
}

} // namespace

FBParsedSql ParseNamedParams(const QString &sql)
{
    FBParsedSql parsed;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        qsizetype next = i + 1;
        if (c == '\'' || c == '"') {
            next = skipQuoted(sql, i, c);
        } else if (const qsizetype after = skipComment(sql, i); after != i) {
            next = after;
        } else if (c == '?') {
            parsed.names << QString();
        } else if (c == ':') {
            QString name;
            if (const qsizetype end = readName(sql, i, name); end != i) {
                parsed.text += '?';
                parsed.names << name;
                i = end;
                continue;
            }
        }
        parsed.text += sql.mid(i, next - i);
        i = next;
    }
    return parsed;
}
