#pragma once
#include <QVariant>

class Field;

// The default expression of a table dataset's data column (its own or its
// domain's), as the value the column takes: a number for numeric columns,
// else the text without its quotes. Invalid when the column has none or the
// field is not a column of a table dataset. Read from the catalogue once per
// table and database.
QVariant ColumnDefault(const Field *field);
// Sets the field to its default, or to null when it has none.
void SetColumnDefault(Field *field);
