#pragma once
#include "FilterExpression.h"
#include "ReportTable.h"

#include <QString>

// A row condition in the filter syntax of client datasets, as the card
// file's work-time tree writes it: a field compared with a number, a quoted
// text or another field, "is [not] null", "and", "or", "not" and
// parentheses (the shared FilterExpression reader). Raises ReportError for a
// text it cannot read or a field the table does not have.
class RowFilter
{
public:
    RowFilter(const QString &text, const ReportTable &table);

    bool matches(const QVariantList &row) const { return m_expression.matches(row); }

private:
    FilterExpression m_expression;
};
