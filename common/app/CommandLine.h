#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// Start switches: an argument of at least two characters whose first is '-'
// or '/' and whose second is the switch letter in either case; the value is
// the rest. An argument that names an existing absolute path is a path, never
// a switch. Words ("KANDREL_ON", "UPDATE_DBPATH") match whole arguments in
// exact case.

// The value of the last argument with that switch letter, or nothing.
std::optional<QString> SwitchValue(const QStringList &arguments, QChar letter);
// The same over this program's own arguments (the program file excluded).
std::optional<QString> SwitchValue(QChar letter);
// A decimal switch value; fallback when absent or not a number.
int SwitchNumber(QChar letter, int fallback = 0);

bool HasWord(const QStringList &arguments, const QString &word);
bool IsUpdateDBPath();

// Whether an argument counts as a switch at all.
bool IsSwitchArgument(const QString &argument);
