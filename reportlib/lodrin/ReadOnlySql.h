#pragma once
#include <QString>

// A template's datasets only read: their text must be one plain SELECT (or
// a WITH ... SELECT) that steps no generator and locks no rows. A read-only
// transaction already refuses writes, but generators move outside
// transactions. Answers why the text is refused; empty when it is plain.
QString ReadOnlySelectRefusal(const QString &sql);
