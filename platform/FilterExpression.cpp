/*
 * Turns a filter text into a tree of closures and runs it against rows. The constructor splits the
 * text into tokens, then Parser descends through or, and, not and comparison, building each Test
 * from the levels below. Field names become indexes during parsing, so matches needs only a
 * function from index to value. Syntax errors surface from the constructor, not while rows are
 * tested.
 */
#include "FilterExpression.h"

#include <QStringList>

namespace {

using ValueOf = std::function<QVariant(int)>;
using Test = FilterExpression::Test;
using Value = std::function<QVariant(const ValueOf &)>;

struct Token
{
    enum Kind { Name, Number, Text, Operator, Open, Close, End } kind = End;
    QString text;
};

// Enters with i on the opening quote and leaves it just past the closing one, where tokens goes
// on. 'it''s' gives it's.
QString quotedText(const QString &text, qsizetype &i)
{
    QString value;
    for (++i;; ++i) {
        if (i >= text.size())
            throw EFilterSyntax(QStringLiteral("не закрыта кавычка"));
        if (text.at(i) != QLatin1Char('\'')) {
            value += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
            value += QLatin1Char('\'');
            ++i;
        } else {
            ++i;
            return value;
        }
    }
}

QList<Token> tokens(const QString &text)
{
    QList<Token> list;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            list << Token{c == QLatin1Char('(') ? Token::Open : Token::Close, c};
            ++i;
        } else if (c == QLatin1Char('\'')) {
            list << Token{Token::Text, quotedText(text, i)};
        } else if (QStringLiteral("=<>").contains(c)) {
            // Two characters are tried first, or <= would split into < and a stray =.
            const QString two = text.mid(i, 2);
            const QString op = two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ? two : QString(c);
            list << Token{Token::Operator, op};
            i += op.size();
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && next.isDigit())) {
            const qsizetype start = i++;
            while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.')))
                ++i;
            list << Token{Token::Number, text.mid(start, i - start)};
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i++;
            while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_')))
                ++i;
            list << Token{Token::Name, text.mid(start, i - start)};
        } else {
            throw EFilterSyntax(QStringLiteral("непонятный знак «%1»").arg(c));
        }
    }
    // The End mark gives Parser::peek a token to read even when the text is used up.
    list << Token{};
    return list;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default: return false;
    }
}

// -1, 0, +1: numbers as numbers and everything else as text.
int compare(const QVariant &a, const QVariant &b)
{
    // One numeric side is enough: the text 10 against the number 9 compares as 10 and 9, whereas
    // two texts compare by character code and put 10 before 9.
    if (isNumeric(a) || isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int order = QString::compare(a.toString(), b.toString());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool holds(const QString &sign, int order)
{
    if (sign == QLatin1String("=")) return order == 0;
    if (sign == QLatin1String("<>")) return order != 0;
    if (sign == QLatin1String("<")) return order < 0;
    if (sign == QLatin1String(">")) return order > 0;
    if (sign == QLatin1String("<=")) return order <= 0;
    // The tokenizer yields six operators, so only >= is left here.
    return order >= 0;
}

// Recursive descent with one token of look-ahead: each level consumes its own construct and leaves
// m_at on the next token. The closures capture values, indexes and other closures, never the
// Parser, so they may outlive it and the syntax it refers to.
class Parser
{
public:
    Parser(const QString &text, const FilterSyntax &syntax) : m_syntax(syntax), m_tokens(tokens(text)) {}

    Test parse()
    {
        Test test = disjunction();
        // Catches leftovers after a complete condition, such as a second closing parenthesis,
        // which would otherwise be ignored.
        if (peek().kind != Token::End)
            throw EFilterSyntax(QStringLiteral("лишнее «%1»").arg(peek().text));
        return test;
    }

private:
    const Token &peek() const { return m_tokens.at(m_at); }
    // Wherever End can be taken the caller throws at once, so peek is not reached past the list.
    Token take() { return m_tokens.at(m_at++); }
    bool word(const char *keyword) const
    {
        return peek().kind == Token::Name && peek().text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // Lowest precedence: x or y and z reads as x or (y and z), because conjunction consumes the
    // and first.
    Test disjunction()
    {
        Test left = conjunction();
        while (word("or")) {
            take();
            // The right side is parsed once, while the closure is built, and a copies the tree so
            // far. A chain of three becomes ((x or y) or z) and stops at the first true side.
            left = [a = left, b = conjunction()](const ValueOf &row) { return a(row) || b(row); };
        }
        return left;
    }

    Test conjunction()
    {
        Test left = negation();
        while (word("and")) {
            take();
            left = [a = left, b = negation()](const ValueOf &row) { return a(row) && b(row); };
        }
        return left;
    }

    // A not covers just the next comparison or parenthesis: not x = 1 and y = 2 reads as (not x =
    // 1) and y = 2.
    Test negation()
    {
        if (word("not")) {
            take();
            // Plain two-valued inversion: a null field makes x = 1 false and therefore not x = 1
            // true.
            return [a = negation()](const ValueOf &row) { return !a(row); };
        }
        if (peek().kind == Token::Open) {
            take();
            Test inner = disjunction();
            if (take().kind != Token::Close)
                throw EFilterSyntax(QStringLiteral("не закрыта скобка"));
            return inner;
        }
        return comparison();
    }

    Test comparison()
    {
        // The left side may name a field under either setting of fieldOperands, which limits the
        // right side only.
        const Value left = operand(true);
        if (word("is")) {
            take();
            const bool negated = word("not");
            if (negated)
                take();
            if (!word("null"))
                throw EFilterSyntax(QStringLiteral("после IS ожидается NULL"));
            take();
            return [left, negated](const ValueOf &row) { return left(row).isNull() != negated; };
        }
        const Token op = take();
        if (op.kind != Token::Operator)
            throw EFilterSyntax(QStringLiteral("ожидается сравнение"));
        const Value right = operand(m_syntax.fieldOperands);
        return [left, right, sign = op.text](const ValueOf &row) {
            const QVariant a = left(row), b = right(row);
            return !a.isNull() && !b.isNull() && holds(sign, compare(a, b));
        };
    }

    Value constant(const QVariant &value) { return [value](const ValueOf &) { return value; }; }

    Value operand(bool fieldAllowed)
    {
        const Token token = take();
        switch (token.kind) {
        case Token::Number: {
            const bool decimal = token.text.contains(QLatin1Char('.'));
            bool ok = false;
            // An integer beyond 64 bits, such as 9223372036854775808, leaves ok false and is
            // refused like a malformed decimal.
            const QVariant number = decimal ? QVariant(token.text.toDouble(&ok)) : QVariant(token.text.toLongLong(&ok));
            if (!ok || (decimal && !m_syntax.decimalLiterals))
                throw EFilterSyntax(QStringLiteral("ожидается целое число, а не «%1»").arg(token.text));
            return constant(number);
        }
        case Token::Text:
            if (!m_syntax.textLiterals)
                throw EFilterSyntax(QStringLiteral("текст «%1» здесь недопустим").arg(token.text));
            return constant(token.text);
        case Token::Name: {
            const int field = fieldAllowed ? m_syntax.field(token.text) : -1;
            if (field < 0)
                throw EFilterSyntax(fieldAllowed ? QStringLiteral("нет поля %1").arg(token.text)
                                                 : QStringLiteral("ожидается число, а не «%1»").arg(token.text));
            return [field](const ValueOf &row) { return row(field); };
        }
        default: throw EFilterSyntax(QStringLiteral("ожидается поле или значение"));
        }
    }

    // Held by reference, so the syntax must live until parse returns.
    const FilterSyntax &m_syntax;
    QList<Token> m_tokens;
    qsizetype m_at = 0;
};

} // namespace

// The position in this list is the index a parsed filter passes to valueOf, so row values must
// follow the same order, from PGroup at 0 to PWGraph at 4.
const QStringList &GroupDeclineFilterFields()
{
    static const QStringList fields = {QStringLiteral("PGroup"), QStringLiteral("PFirm"), QStringLiteral("PDepartment"),
                                       QStringLiteral("PPost"), QStringLiteral("PWGraph")};
    return fields;
}

FilterSyntax GroupDeclineFilterSyntax()
{
    FilterSyntax syntax;
    syntax.field = [](const QString &name) {
        const QStringList &fields = GroupDeclineFilterFields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // With these three off, PPost = 5 and PFirm is null pass, while PPost = 1.5, PPost = 'x' and
    // PPost = PFirm are refused.
    syntax.textLiterals = false;
    syntax.decimalLiterals = false;
    syntax.fieldOperands = false;
    return syntax;
}

FilterExpression::FilterExpression(const QString &text, const FilterSyntax &syntax)
{
    // A blank text leaves m_test null, which matches takes as accepting the row. Copies of the
    // expression share one immutable tree.
    if (!text.trimmed().isEmpty())
        m_test = std::make_shared<const Test>(Parser(text, syntax).parse());
}

bool FilterExpression::matches(const std::function<QVariant(int)> &valueOf) const
{
    return !m_test || (*m_test)(valueOf);
}

bool FilterExpression::matches(const QVariantList &row) const
{
    // QList::value gives an invalid variant beyond the end of the row, so a short row reads as
    // having null fields.
    return matches([&row](int field) { return row.value(field); });
}
