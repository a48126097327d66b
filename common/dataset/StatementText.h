#pragma once
#include <QList>
#include <QString>

#include <functional>

// The small textual edits from which the datasets derive every statement they
// run: find a clause, add a condition, set or remove the plan, reverse the
// ORDER BY, build the continuation condition of a key, replace comparisons
// with null values. Pure functions of the text and the SQL dialect. Texts
// are string-list texts: every line ends with CR LF, the last one included.
namespace StatementText {

struct Token
{
    QString text;
    qsizetype start = 0; // 0-based
    qsizetype end = 0;   // position after the token
};

// One ORDER BY key as written ("C.NAME"), with its direction.
struct OrderKey
{
    QString name;
    bool descending = false;
    bool operator==(const OrderKey &other) const = default;
};
using KeyList = QList<OrderKey>;

// A clause's keyword position (-1 when absent) and the end of its clause.
struct Clause
{
    qsizetype start = -1;
    qsizetype end = -1;
    bool found() const { return start >= 0; }
};

// Adds a character to the word characters for the rest of the process
// (the query dataset's macro character).
void AddWordChar(QChar c);

// A string literal, a comment or a double-quoted name (dialect 3) is one
// token, so clause words inside them are never taken for clauses.
Token NextToken(const QString &text, qsizetype pos, int dialect);
bool IsClauseWord(const QString &token);
// ORDER and GROUP count only when BY follows; nothing inside parentheses is found.
Clause FindClause(const QString &text, const QString &keyword, int dialect);

QString NormalizeName(const QString &name, int dialect);
QString QuoteName(const QString &name, int dialect);

QString AddWhere(const QString &condition, const QString &text, int dialect);
QString AddFirstOne(const QString &text, int dialect);
QString RemovePlan(const QString &text, int dialect);
QString SetPlan(const QString &text, const QString &plan, int dialect);
KeyList ParseOrderBy(const QString &text, int dialect);
QString ReverseOrderBy(const QString &text, const KeyList &keys, int dialect);

// The key of a continuation condition: the ORDER BY key as written, the
// parameter (already quoted) that carries the row's value, and whether the
// column can be null.
struct KeyParam
{
    OrderKey key;
    QString param;
    bool nullable = false;
};
// Rows after (forward) or before the row whose key values the parameters
// carry, in the key order. A nullable key compares NULL-aware, with NULL
// below every value, as Firebird sorts it (first ascending, last descending).
QString BuildKeyCondition(const QList<KeyParam> &keys, bool forward);

// BuildKeyCondition preceded by a range on the first key ("K1 >= :K1 AND
// (...)") when the first key cannot be null and more keys follow, so that
// the database starts reading the first key's index at the row instead of
// filtering every row before it.
QString BuildBoundedKeyCondition(const QList<KeyParam> &keys, bool forward);

enum class NullMode { Where, Insert };
// Where: "= :P" with a null P becomes " IS NULL". Insert: values whose
// parameter is null leave the VALUES list, and their columns the column list.
QString ReplaceNullComparisons(const QString &text, NullMode mode, int dialect,
                               const std::function<bool(const QString &)> &isNull);

} // namespace StatementText
