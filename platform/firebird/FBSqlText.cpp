/*
 * Scans SQL text from left to right and turns named parameters into the '?' marks that Firebird
 * takes. ParseNamedParams steps over whole quoted runs and comments with SqlQuotedEnd and
 * SqlCommentEnd, so only colons in plain SQL reach readName.
 */
#include "FBSqlText.h"

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Reads the name after a colon at i; returns the index after it, or i when
// no name follows.
qsizetype readName(const QString &sql, qsizetype i, QString &name)
{
    qsizetype start = i + 1;
    if (start < sql.size() && sql[start] == '"') {
        const qsizetype end = SqlQuotedEnd(sql, start, '"');
        // Drops the two outer quotes and undoubles inner ones: :"a""b" names a"b, with its case
        // kept.
        name = sql.mid(start + 1, end - start - 2).replace("\"\"", "\"");
        return end;
    }
    qsizetype end = start;
    while (end < sql.size() && isNameChar(sql[end]))
        ++end;
    name = sql.mid(start, end - start).toUpper();
    // A colon without a name yields i, and the caller then copies it as ordinary text.
    return end == start ? i : end;
}

} // namespace

qsizetype SqlQuotedEnd(const QString &sql, qsizetype pos, QChar q)
{
    for (qsizetype i = pos + 1; i < sql.size(); ++i) {
        if (sql[i] != q)
            continue;
        if (i + 1 < sql.size() && sql[i + 1] == q)
            ++i;
        else
            return i + 1;
    }
    return sql.size();
}

qsizetype SqlCommentEnd(const QString &sql, qsizetype pos)
{
    const QStringView rest = QStringView(sql).mid(pos);
    if (rest.startsWith(u"--")) {
        const qsizetype end = sql.indexOf('\n', pos);
        return end < 0 ? sql.size() : end;
    }
    if (rest.startsWith(u"/*")) {
        const qsizetype end = sql.indexOf("*/", pos + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    return -1;
}

FBParsedSql ParseNamedParams(const QString &sql)
{
    // For "a = :id or b = ? or c = :Id" the text gets three '?' and names becomes ID, empty, ID.
    FBParsedSql parsed;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        qsizetype next = i + 1;
        if (c == '\'' || c == '"') {
            next = SqlQuotedEnd(sql, i, c);
        } else if (const qsizetype after = SqlCommentEnd(sql, i); after >= 0) {
            next = after;
        } else if (c == '?') {
            // Only the name is noted here; the mark itself is copied below.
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
