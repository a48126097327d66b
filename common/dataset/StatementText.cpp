/*
 * Edits SQL statements as plain text, by character offsets and without a parse tree. NextToken
 * cuts the text into words, literals, comments and single signs; walk passes over parenthesised
 * parts, and FindClause uses it to give the span of a clause, at which the edits then insert,
 * replace or cut. ParseOrderBy turns an ORDER BY into keys, which ReverseOrderBy can write back
 * and which, paired with parameters, BuildKeyCondition turns into a condition. An offset holds
 * only for the text it was found in, so loops that edit as they go resume from a place in the
 * changed text.
 */
#include "StatementText.h"

#include "FBSqlText.h"

#include <QStringList>
#include <array>

namespace StatementText {

namespace {

// Built on the first call and then shared by the whole process; the reference lets AddWordChar
// extend it. The dot and the double quote belong to it so that a qualified name such as C."NAME"
// stays one token.
std::array<bool, 256> &wordChars()
{
    static std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int c = 0x7F; c <= 0xFF; ++c)
            t[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = t[c + 32] = true;
        for (char c : {'"', '$', '\'', '-', '.', '_'})
            t[uchar(c)] = true;
        return t;
    }();
    return table;
}

// A character above 0xFF is no word character, so outside quotes and comments it forms a token of
// its own; the range test also keeps the index inside the table.
bool isWordChar(QChar c)
{
    return c.unicode() <= 0xFF && wordChars()[c.unicode()];
}

bool isComment(const Token &t)
{
    return t.text.startsWith("--") || t.text.startsWith("/*");
}

// BY has to end the text or have a blank or control character after it, so ORDER BYTES does not
// pass.
bool followedByBy(const QString &text, qsizetype pos)
{
    while (pos < text.size() && text[pos] <= QChar(' '))
        ++pos;
    if (pos + 2 > text.size() || text[pos].toUpper() != 'B' || text[pos + 1].toUpper() != 'Y')
        return false;
    return pos + 2 == text.size() || text[pos + 2] <= QChar(' ');
}

// A clause word at the top level; ORDER and GROUP only with BY.
bool isClauseAt(const QString &text, const Token &t)
{
    if (!IsClauseWord(t.text))
        return false;
    const QString word = t.text.toUpper();
    return (word != "ORDER" && word != "GROUP") || followedByBy(text, t.end);
}

// Walks the tokens from pos, skipping parenthesised parts, and calls visit
// on each top-level token until it returns true; returns that token, or an
// empty one at start -1.
template <typename Visit> Token walk(const QString &text, qsizetype pos, int dialect, Visit visit)
{
    // An unmatched closing parenthesis leaves depth at 0; a negative depth would hide the
    // top-level tokens that follow from visit.
    int depth = 0;
    for (Token t = NextToken(text, pos, dialect); !t.text.isEmpty(); t = NextToken(text, t.end, dialect)) {
        if (t.text == "(")
            ++depth;
        else if (t.text == ")" && depth > 0)
            --depth;
        else if (depth == 0 && visit(t))
            return t;
    }
    return Token{QString(), -1, -1};
}

// The end is the start of the next top-level clause word, so the span takes in the blanks and line
// break before that word. In "select A from T order by A" the FROM clause is [9, 16).
qsizetype clauseEnd(const QString &text, qsizetype from, int dialect)
{
    const Token next = walk(text, from, dialect, [&](const Token &t) { return isClauseAt(text, t); });
    return next.start < 0 ? text.size() : next.start;
}

// Deletes the list item [itemStart, itemEnd) with its following comma, or
// for the last item with the comma before it; returns where the deletion began.
qsizetype deleteListItem(QString &text, qsizetype itemStart, qsizetype itemEnd, int dialect)
{
    // In "A, B, C", deleting B takes the comma behind it and leaves "A,  C"; deleting C goes back
    // over the blanks to the comma before it and leaves "A, B".
    const Token after = NextToken(text, itemEnd, dialect);
    if (after.text == ",") {
        text.remove(itemStart, after.end - itemStart);
        return itemStart;
    }
    qsizetype from = itemStart - 1;
    while (from >= 0 && text[from] == ' ')
        --from;
    // Without a comma in front, step forward again so that the character found there is kept.
    if (from < 0 || text[from] != ',')
        ++from;
    text.remove(from, itemEnd - from);
    return from;
}

QString nullTerm(const KeyParam &k, const QString &op)
{
    if (!k.nullable)
        return k.key.name + " " + op + " :" + k.param;
    // A plain = gives unknown when both sides are null, so rows that share a null key would not
    // count as equal.
    if (op == "=")
        return k.key.name + " IS NOT DISTINCT FROM :" + k.param;
    // With >, every non-null key lies after a null parameter; with <, a null key lies before every
    // non-null parameter. The plain comparison gives unknown in both cases, so the OR adds them.
    const QString nullOrder = op == ">" ? k.key.name + " IS NOT NULL AND :" + k.param + " IS NULL"
                                        : k.key.name + " IS NULL AND :" + k.param + " IS NOT NULL";
    return "(" + k.key.name + " " + op + " :" + k.param + " OR " + nullOrder + ")";
}

} // namespace

void AddWordChar(QChar c)
{
    wordChars()[c.unicode() & 0xFF] = true;
}

Token NextToken(const QString &text, qsizetype pos, int dialect)
{
    while (pos < text.size() && text[pos] <= QChar(' '))
        ++pos;
    Token t;
    t.start = pos;
    // An empty token marks the end of the text; the scanning loops stop on it.
    if (pos >= text.size()) {
        t.end = pos;
        return t;
    }
    qsizetype end = SqlCommentEnd(text, pos);
    if (end < 0 && text[pos] == '\'')
        end = SqlQuotedEnd(text, pos, '\'');
    // Signs such as the comma, the parentheses, = and the colon are tokens of one character, so
    // :NAME is read as two tokens, the colon and NAME.
    if (end < 0 && !isWordChar(text[pos]))
        end = pos + 1;
    if (end < 0) {
        end = pos;
        while (end < text.size() && isWordChar(text[end])) {
            // A quoted part may hold blanks and commas, so jump past its closing quote and let the
            // word go on: C."My Name" is one token.
            if (dialect == 3 && text[end] == '"')
                end = SqlQuotedEnd(text, end, '"');
            else
                ++end;
        }
    }
    t.text = text.mid(pos, end - pos);
    t.end = end;
    return t;
}

bool IsClauseWord(const QString &token)
{
    // The stars make only whole entries match: OR is looked up as *OR*, which ORDER does not
    // contain. VALUES and INTO are not listed, so FindClause can look for them but they never end
    // another clause.
    static const QString words = "*ORDER*WHERE*SELECT*FROM*GROUP*HAVING*UNION*PLAN*";
    return !token.isEmpty() && !token.contains('*') && words.contains("*" + token.toUpper() + "*");
}

Clause FindClause(const QString &text, const QString &keyword, int dialect)
{
    const QString word = keyword.toUpper();
    const bool needsBy = word == "ORDER" || word == "GROUP";
    const Token match = walk(text, 0, dialect, [&](const Token &t) {
        return t.text.toUpper() == word && (!needsBy || followedByBy(text, t.end));
    });
    if (match.start < 0)
        return {};
    qsizetype from = match.end;
    if (needsBy)
        from = NextToken(text, match.end, dialect).end; // past BY
    return {match.start, clauseEnd(text, from, dialect)};
}

QString NormalizeName(const QString &name, int dialect)
{
    // Only a quoted name in dialect 3 keeps its case: "My ""x""" becomes My "x", while an unquoted
    // emp becomes EMP.
    const QString trimmed = name.trimmed();
    if (dialect == 3 && trimmed.startsWith('"'))
        return trimmed.mid(1, trimmed.size() - 2).replace("\"\"", "\"");
    return trimmed.toUpper();
}

QString QuoteName(const QString &name, int dialect)
{
    if (dialect != 3)
        return name.trimmed().toUpper();
    // A quote at either end counts as already quoted. Otherwise the case is kept, so emp becomes
    // "emp", which is a different name from "EMP".
    if (name.startsWith('"') || name.endsWith('"'))
        return name;
    return "\"" + QString(name).replace("\"", "\"\"") + "\"";
}

QString AddWhere(const QString &condition, const QString &text, int dialect)
{
    const Clause where = FindClause(text, "WHERE", dialect);
    if (where.found())
        return QString(text).insert(where.start + 5, " " + condition + " AND ");
    const Clause from = FindClause(text, "FROM", dialect);
    if (!from.found())
        return text;
    // Goes in before the last character of the FROM clause, which must be a blank or part of the
    // line end, or the insertion would split a name. In "from T order by A" the condition lands
    // between T and the blank before order.
    return QString(text).insert(from.end - 1, " where " + condition + " ");
}

QString AddFirstOne(const QString &text, int dialect)
{
    const Clause select = FindClause(text, "SELECT", dialect);
    return select.found() ? QString(text).insert(select.start + 6, " FIRST 1") : text;
}

QString RemovePlan(const QString &text, int dialect)
{
    // The cut takes the blanks after the plan too; those before it stay and keep the neighbouring
    // clauses apart.
    const Clause plan = FindClause(text, "PLAN", dialect);
    return plan.found() ? QString(text).remove(plan.start, plan.end - plan.start) : text;
}

QString SetPlan(const QString &text, const QString &plan, int dialect)
{
    const Clause current = FindClause(text, "PLAN", dialect);
    if (current.found())
        return QString(text).replace(current.start, current.end - current.start, plan);
    // Firebird expects PLAN ahead of ORDER BY. A text with neither clause comes back unchanged.
    const Clause order = FindClause(text, "ORDER", dialect);
    if (order.found())
        return QString(text).insert(order.start, plan + "\r\n");
    return text;
}

KeyList ParseOrderBy(const QString &text, int dialect)
{
    KeyList keys;
    const Clause order = FindClause(text, "ORDER", dialect);
    if (!order.found())
        return keys;
    // ORDER contains no B, so the first B from here on is that of BY.
    qsizetype pos = order.start;
    while (pos < text.size() && text[pos].toUpper() != 'B')
        ++pos;
    for (Token t = NextToken(text, pos + 2, dialect); !t.text.isEmpty() && !isClauseAt(text, t);
         t = NextToken(text, t.end, dialect)) {
        const QString word = t.text.toUpper();
        if (t.text == "," || word == "ASC" || word == "ASCENDING" || isComment(t))
            continue;
        // A direction follows its key, so it applies to the last one collected: "C.NAME desc, ID"
        // gives C.NAME descending and ID ascending.
        if (word == "DESC" || word == "DESCENDING") {
            if (!keys.isEmpty())
                keys.last().descending = true;
            continue;
        }
        keys << OrderKey{t.text, false};
    }
    return keys;
}

QString ReverseOrderBy(const QString &text, const KeyList &keys, int dialect)
{
    const Clause order = FindClause(text, "ORDER", dialect);
    if (!order.found())
        return text;
    QStringList items;
    // The keys come from the caller, not from the text: C.NAME descending and ID ascending give
    // "order by C.NAME, ID DESC".
    for (const OrderKey &key : keys)
        items << " " + key.name + (key.descending ? "" : " DESC");
    QString clause = "order by" + items.join(",");
    if (order.end < text.size())
        clause += " "; // keep the following clause apart
    return QString(text).replace(order.start, order.end - order.start, clause);
}

QString BuildKeyCondition(const QList<KeyParam> &keys, bool forward)
{
    QStringList groups;
    // Each group holds one key fewer than the one before: equal on all its keys but the last, and
    // past the row on that one. Ascending A and B, forward, give "(( A = :A AND B > :B) OR ( A >
    // :A))".
    for (qsizetype g = 0; g < keys.size(); ++g) {
        const qsizetype last = keys.size() - g - 1;
        QString group = "(";
        for (qsizetype i = 0; i < last; ++i)
            group += " " + nullTerm(keys[i], "=") + " AND";
        // An ascending key read forward or a descending key read backward needs >; the other two
        // cases need <.
        const bool greater = keys[last].key.descending != forward;
        group += " " + nullTerm(keys[last], greater ? ">" : "<") + ")";
        groups << group;
    }
    const QString condition = groups.join(" OR ");
    // The outer parentheses hold the ORs together when the condition is joined to others with AND.
    return keys.size() > 1 ? "(" + condition + ")" : condition;
}

QString BuildBoundedKeyCondition(const QList<KeyParam> &keys, bool forward)
{
    const QString condition = BuildKeyCondition(keys, forward);
    // On a nullable first key the range would lose rows, since >= and <= are never true for a
    // null.
    if (keys.size() < 2 || keys.first().nullable)
        return condition;
    const KeyParam &first = keys.first();
    const bool greater = first.key.descending != forward;
    // The range repeats what every group already implies, so it changes no result; it only stands
    // outside the OR. The equal sign keeps the rows that share the first key's value.
    return "(" + first.key.name + (greater ? " >= :" : " <= :") + first.param + " AND " + condition + ")";
}

namespace {

QString replaceInWhere(QString text, int dialect, const std::function<bool(const QString &)> &isNull)
{
    const Clause where = FindClause(text, "WHERE", dialect);
    if (!where.found())
        return text;
    Token t = NextToken(text, where.start + 5, dialect);
    while (!t.text.isEmpty() && !isClauseAt(text, t)) {
        if (t.text == "=") {
            const Token colon = NextToken(text, t.end, dialect);
            const Token name = NextToken(text, colon.end, dialect);
            if (colon.text == ":" && !name.text.isEmpty() && isNull(NormalizeName(name.text, dialect))) {
                // The replacement is 8 characters long, so scanning resumes right behind it: "A =
                // :P and" becomes "A  IS NULL and".
                text.replace(t.start, name.end - t.start, " IS NULL");
                t = NextToken(text, t.start + 8, dialect);
                continue;
            }
        }
        t = NextToken(text, t.end, dialect);
    }
    return text;
}

// Removes from the list that starts after `from` the items for which drop
// says so; items are ":NAME" (values) or NAME (columns).
QString dropListItems(QString text, qsizetype from, int dialect, bool values,
                      const std::function<bool(const QString &)> &drop)
{
    Token t = NextToken(text, from, dialect);
    while (!t.text.isEmpty() && !isClauseAt(text, t)) {
        const Token name = values && t.text == ":" ? NextToken(text, t.end, dialect) : t;
        // Among values only a colon starts an item, so literals stay; among columns everything but
        // commas and parentheses is one.
        const bool item = values ? t.text == ":" : (t.text != "," && t.text != "(" && t.text != ")");
        if (item && !name.text.isEmpty() && drop(NormalizeName(name.text, dialect))) {
            t = NextToken(text, deleteListItem(text, t.start, name.end, dialect), dialect);
            continue;
        }
        t = NextToken(text, name.end, dialect);
    }
    return text;
}

QString replaceInInsert(QString text, int dialect, const std::function<bool(const QString &)> &isNull)
{
    const Clause values = FindClause(text, "VALUES", dialect);
    if (!values.found())
        return text;
    QStringList removed;
    // Steps over the opening parenthesis, so the walk starts at the first value.
    const qsizetype listStart = NextToken(text, values.start + 6, dialect).end;
    text = dropListItems(text, listStart, dialect, true, [&](const QString &name) {
        if (!isNull(name))
            return false;
        removed << name;
        return true;
    });
    const Clause into = FindClause(text, "INTO", dialect);
    if (removed.isEmpty() || !into.found())
        return text;
    const Token table = NextToken(text, into.start + 4, dialect);
    const qsizetype columnsStart = NextToken(text, table.end, dialect).end;
    const qsizetype valuesAt = FindClause(text, "VALUES", dialect).start;
    // Columns are matched by the names of the dropped parameters, so each parameter must bear its
    // column's name for the two lists to stay paired. Cutting the text at VALUES keeps this pass
    // away from the values.
    const QString head = dropListItems(text.left(valuesAt), columnsStart, dialect, false,
                                       [&](const QString &name) { return removed.contains(name); });
    return head + text.mid(valuesAt);
}

} // namespace

QString ReplaceNullComparisons(const QString &text, NullMode mode, int dialect,
                               const std::function<bool(const QString &)> &isNull)
{
    return mode == NullMode::Where ? replaceInWhere(text, dialect, isNull) : replaceInInsert(text, dialect, isNull);
}

} // namespace StatementText
