#pragma once

class DataSet;

// What a second row of one name means in a table whose rows operators tell
// apart by their names. An operator is picked by his name at the login, so
// two operators of one name cannot both log in: refused. Two time zones or
// departments of one name only confuse the lists that show them: the
// operator is warned and may keep the name.
enum class TNameRule { Refuse, Warn };

struct TNamedTable
{
    const char *table;     // the table the dataset writes
    const char *nameField; // the column operators know the row by
    const char *scopeField; // names repeat freely across its values (departments of other firms); "" for none
    TNameRule rule;
};

// The rule of the dataset's table; nullptr for a table not told apart by name.
const TNamedTable *NamedTableOf(const DataSet &dataSet);

// Before a post: a new or renamed row whose name another row of its table
// (and scope) already bears, compared without case and outer blanks, is
// refused with EInputError, or asked about (No aborts the post with EAbort,
// keeping the edits). Rows of other tables, and rows whose name stays as it
// was stored, pass without a look.
void CheckRowName(DataSet &dataSet);
