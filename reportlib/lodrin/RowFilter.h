#pragma once
#include "ReportTable.h"

#include <QString>

#include <functional>

// A row condition in the filter syntax of client datasets, as the card
// file's work-time tree writes it: a field compared with a number, a quoted
// text or another field (=, <>, <, >, <=, >=), "is null" and "is not null",
// joined by "and", "or", "not" and parentheses; names and words without
// regard to case. A comparison with a null value is false. Raises
// ReportError for a text it cannot read or a field the table does not have.
class RowFilter
{
public:
    RowFilter(const QString &text, const ReportTable &table);

    bool matches(const QVariantList &row) const;

private:
    std::function<bool(const QVariantList &)> m_test;
};
