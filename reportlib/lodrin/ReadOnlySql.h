#pragma once
#include <QString>

// A template's datasets only read: their text must be one plain SELECT (or
// a WITH ... SELECT) that steps no generator and locks no rows. A read-only
// transaction already refuses writes, but generators move outside
// transactions. Answers why the text is refused; empty when it is plain.
QString ReadOnlySelectRefusal(const QString &sql);

// A dataset's SELECT narrowed by the host's filter: the dataset's rows as a
// derived table E, kept where the condition holds. The condition is the
// host program's own SQL over the journal's columns (E.PCard, PAZoneIn...),
// built from its filter pages with numbers only; it is never text a user
// typed. Raises ReportError for a condition that is not one expression:
// with a comment, a ';' or parentheses that would close the wrapper.
QString HostFilteredSql(const QString &sql, const QString &condition);
