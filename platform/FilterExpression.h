#pragma once
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

// What a filter text may hold beyond fields, integers, comparisons (=, <>,
// <, >, <=, >=), "is [not] null", "and", "or", "not" and parentheses.
struct FilterSyntax
{
    // The index of a field the text may name, -1 for a name it may not.
    std::function<int(const QString &)> field;
    bool textLiterals = true;    // 'quoted' texts ('' for a quote)
    bool decimalLiterals = true; // 1.5
    bool fieldOperands = true;   // a field on the right of a comparison
};

// The stored filters of the card file's group declines: the fields a
// decline editor writes and integer literals only.
FilterSyntax GroupDeclineFilterSyntax();
// The field names of that syntax, in their index order.
const QStringList &GroupDeclineFilterFields();

// Why a filter text was refused (without the text itself).
class EFilterSyntax : public std::runtime_error
{
public:
    explicit EFilterSyntax(const QString &why) : std::runtime_error(why.toStdString()), m_why(why) {}
    QString why() const { return m_why; }

private:
    QString m_why;
};

// A row condition in the filter syntax of client datasets, read once into
// a tree and tested against values in memory: it never reaches SQL and is
// never run as code. Names and words are matched without regard to case;
// a comparison with a null value is false. An empty text accepts every row.
class FilterExpression
{
public:
    FilterExpression() = default;
    // Throws EFilterSyntax for a text the syntax does not allow.
    FilterExpression(const QString &text, const FilterSyntax &syntax);

    bool isEmpty() const { return !m_test; }
    // valueOf gives the value of the field with that index.
    bool matches(const std::function<QVariant(int)> &valueOf) const;
    bool matches(const QVariantList &row) const;

    using Test = std::function<bool(const std::function<QVariant(int)> &)>;

private:
    std::shared_ptr<const Test> m_test;
};
