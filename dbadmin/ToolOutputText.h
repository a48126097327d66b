#pragma once
// The database tools (backup and restore) report their progress in English,
// line by line. The information list shows those lines in our words; the
// run log keeps them as the tool wrote them.
#include <QString>

// Our words for a line of the backup's or the restore's output; the line
// itself when it is none of those we know (a table's name, a figure).
QString ToolOutputText(const QString &line);
