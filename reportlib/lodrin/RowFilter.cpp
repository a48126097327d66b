/*
 * Builds a FilterExpression from a filter text, with a callback that turns field names into the
 * table's field indexes.
 */
#include "RowFilter.h"

#include "ReportError.h"

namespace {

FilterExpression read(const QString &text, const ReportTable &table)
{
    FilterSyntax syntax;
    syntax.field = [&table](const QString &name) {
        const int field = table.fieldIndex(name);
        if (field < 0)
            throw EFilterSyntax(QStringLiteral("в таблице %1 нет поля %2").arg(table.name, name));
        return field;
    };
    // An unknown field throws the same exception type as bad syntax, so one catch gives both the
    // full filter text.
    try {
        return FilterExpression(text, syntax);
    } catch (const EFilterSyntax &error) {
        throw ReportError(QStringLiteral("Фильтр «%1»: %2").arg(text, error.why()));
    }
}

} // namespace

RowFilter::RowFilter(const QString &text, const ReportTable &table) : m_expression(read(text, table))
{
}
