#include "RowFilter.h"

#include "ReportError.h"

namespace {

using Row = QVariantList;
using Test = std::function<bool(const Row &)>;
using Value = std::function<QVariant(const Row &)>;

struct Token
{
    enum Kind { Name, Number, Text, Operator, Open, Close, End } kind = End;
    QString text;
};

QList<Token> tokens(const QString &text)
{
    QList<Token> list;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            list << Token{c == QLatin1Char('(') ? Token::Open : Token::Close, c};
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString value;
            for (++i;; ++i) {
                if (i >= text.size())
                    throw ReportError(QStringLiteral("Фильтр «%1»: не закрыта кавычка").arg(text));
                if (text.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i);
            }
            list << Token{Token::Text, value};
        } else if (QStringLiteral("=<>").contains(c)) {
            QString op(c);
            if (i + 1 < text.size() && (text.mid(i, 2) == QLatin1String("<>") || text.mid(i, 2) == QLatin1String("<=") ||
                                        text.mid(i, 2) == QLatin1String(">=")))
                op = text.mid(i, 2);
            list << Token{Token::Operator, op};
            i += op.size();
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < text.size() && text.at(i + 1).isDigit())) {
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
            throw ReportError(QStringLiteral("Фильтр «%1»: непонятный знак «%2»").arg(text, c));
        }
    }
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

// -1, 0, +1, numbers as numbers and everything else as text.
int compare(const QVariant &a, const QVariant &b)
{
    if (isNumeric(a) || isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int order = QString::compare(a.toString(), b.toString());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

class Parser
{
public:
    Parser(const QString &text, const ReportTable &table) : m_text(text), m_table(table), m_tokens(tokens(text)) {}

    Test parse()
    {
        Test test = disjunction();
        if (peek().kind != Token::End)
            fail(QStringLiteral("лишнее «%1»").arg(peek().text));
        return test;
    }

private:
    const Token &peek() const { return m_tokens.at(m_at); }
    Token take() { return m_tokens.at(m_at++); }
    bool word(const char *keyword) const
    {
        return peek().kind == Token::Name && peek().text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString &why) const
    {
        throw ReportError(QStringLiteral("Фильтр «%1»: %2").arg(m_text, why));
    }

    Test disjunction()
    {
        Test left = conjunction();
        while (word("or")) {
            take();
            left = [a = left, b = conjunction()](const Row &row) { return a(row) || b(row); };
        }
        return left;
    }

    Test conjunction()
    {
        Test left = negation();
        while (word("and")) {
            take();
            left = [a = left, b = negation()](const Row &row) { return a(row) && b(row); };
        }
        return left;
    }

    Test negation()
    {
        if (word("not")) {
            take();
            return [a = negation()](const Row &row) { return !a(row); };
        }
        if (peek().kind == Token::Open) {
            take();
            Test inner = disjunction();
            if (take().kind != Token::Close)
                fail(QStringLiteral("не закрыта скобка"));
            return inner;
        }
        return comparison();
    }

    Test comparison()
    {
        const Value left = operand();
        if (word("is")) {
            take();
            const bool negated = word("not");
            if (negated)
                take();
            if (!word("null"))
                fail(QStringLiteral("после IS ожидается NULL"));
            take();
            return [left, negated](const Row &row) { return left(row).isNull() != negated; };
        }
        const Token op = take();
        if (op.kind != Token::Operator)
            fail(QStringLiteral("ожидается сравнение"));
        const Value right = operand();
        const QString sign = op.text;
        return [left, right, sign](const Row &row) {
            const QVariant a = left(row), b = right(row);
            if (a.isNull() || b.isNull())
                return false;
            const int order = compare(a, b);
            if (sign == QLatin1String("=")) return order == 0;
            if (sign == QLatin1String("<>")) return order != 0;
            if (sign == QLatin1String("<")) return order < 0;
            if (sign == QLatin1String(">")) return order > 0;
            if (sign == QLatin1String("<=")) return order <= 0;
            return order >= 0;
        };
    }

    Value operand()
    {
        const Token token = take();
        switch (token.kind) {
        case Token::Number: {
            const QVariant number = token.text.contains(QLatin1Char('.')) ? QVariant(token.text.toDouble())
                                                                          : QVariant(token.text.toLongLong());
            return [number](const Row &) { return number; };
        }
        case Token::Text: {
            const QVariant text = token.text;
            return [text](const Row &) { return text; };
        }
        case Token::Name: {
            const int field = m_table.fieldIndex(token.text);
            if (field < 0)
                fail(QStringLiteral("в таблице %1 нет поля %2").arg(m_table.name, token.text));
            return [field](const Row &row) { return row.value(field); };
        }
        default: fail(QStringLiteral("ожидается поле или значение"));
        }
    }

    QString m_text;
    const ReportTable &m_table;
    QList<Token> m_tokens;
    qsizetype m_at = 0;
};

} // namespace

RowFilter::RowFilter(const QString &text, const ReportTable &table) : m_test(Parser(text, table).parse())
{
}

bool RowFilter::matches(const QVariantList &row) const
{
    return m_test(row);
}
