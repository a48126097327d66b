/*
 * Cuts SQL scripts into statements by scanning the text instead of parsing SQL. Both splitters
 * drop pieces that hold nothing but comments and blanks. The terminator splitter steps over
 * literals, quoted names and comments as whole units, while the block splitter looks only at
 * separator lines.
 */
#include "SqlScript.h"

#include <QRegularExpression>

namespace {

// Length of the literal, quoted name or comment starting at pos, or 0.
qsizetype skippableLength(const QString &text, qsizetype pos)
{
    const QChar c = text[pos];
    const QChar next = pos + 1 < text.size() ? text[pos + 1] : QChar();
    if (c == '\'' || c == '"') {
        qsizetype end = pos + 1;
        while (end < text.size()) {
            if (text[end] == c) {
                if (end + 1 < text.size() && text[end + 1] == c) { // doubled quote
                    end += 2;
                    continue;
                }
                return end + 1 - pos;
            }
            ++end;
        }
        // An unclosed quote runs to the end of the text, so everything after it stays in one
        // statement.
        return text.size() - pos;
    }
    if (c == '-' && next == '-') {
        // The line break is not counted, so the scan goes on from it as ordinary text.
        const qsizetype end = text.indexOf('\n', pos);
        return (end < 0 ? text.size() : end) - pos;
    }
    if (c == '/' && next == '*') {
        const qsizetype end = text.indexOf("*/", pos + 2);
        return (end < 0 ? text.size() : end + 2) - pos;
    }
    return 0;
}

// Empty text also gives true, which is how a stray terminator yields no statement.
bool onlyCommentsAndBlanks(const QString &text)
{
    for (qsizetype pos = 0; pos < text.size();) {
        if (text[pos].isSpace()) {
            ++pos;
            continue;
        }
        const qsizetype skip = skippableLength(text, pos);
        // A quoted text is skippable for the scanner but is still content, so it ends the check
        // here.
        if (skip == 0 || text[pos] == '\'' || text[pos] == '"')
            return false;
        pos += skip;
    }
    return true;
}

} // namespace

QStringList SplitSqlScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    qsizetype start = 0;
    qsizetype pos = 0;
    while (pos < script.size()) {
        if (const qsizetype skip = skippableLength(script, pos)) {
            pos += skip;
            continue;
        }
        if (!script.mid(pos).startsWith(terminator)) {
            ++pos;
            continue;
        }
        const QString statement = script.mid(start, pos - start).trimmed();
        pos += terminator.size();
        start = pos;
        // With ';' in force, "SET TERM ^ ;" is cut to "SET TERM ^" and makes '^' the terminator;
        // "SET TERM ; ^" later restores ';'. Only the last line is matched, so comments may stand
        // above it, and the command itself is not returned.
        const auto match = setTerm.match(statement.section('\n', -1).trimmed());
        if (match.hasMatch() && onlyCommentsAndBlanks(statement.section('\n', 0, -2))) {
            terminator = match.captured(1);
            continue;
        }
        if (!onlyCommentsAndBlanks(statement))
            statements << statement;
    }
    // The last statement may lack a terminator.
    const QString rest = script.mid(start).trimmed();
    if (!onlyCommentsAndBlanks(rest))
        statements << rest;
    return statements;
}

QStringList SplitBlockScript(const QString &script)
{
    QStringList blocks;
    QStringList lines;
    const auto flush = [&] {
        const QString block = lines.join('\n').trimmed();
        if (!onlyCommentsAndBlanks(block))
            blocks << block;
        lines.clear();
    };
    for (const QString &line : script.split('\n')) {
        if (line.trimmed() == QLatin1String("-"))
            flush();
        else
            lines << line;
    }
    // No separator needs to follow the last block, so it is flushed here.
    flush();
    return blocks;
}
