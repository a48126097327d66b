#pragma once
#include <QString>
#include <QStringList>

// Splits an SQL script into statements the way isql reads it: statements end
// with the terminator (';' until a "SET TERM" line changes it), and string
// literals, quoted names and comments never end a statement.
QStringList SplitSqlScript(const QString &script);

// Splits a script whose statements are separated by lines holding only "-"
// (the format of the upgrade and replication scripts). Blocks that hold only
// comments and blanks are dropped.
QStringList SplitBlockScript(const QString &script);
