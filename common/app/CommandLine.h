#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// Start switches: an argument of at least two characters whose first is '-'
// or '/' and whose second is the switch letter in either case; the value is
// the rest. An argument that names an existing absolute path is a path, never
// a switch. Words ("KANDREL_ON", "UPDATE_DBPATH") match whole arguments in
// exact case.

// The program's command line, read once: every program (the Server's own
// switches included, ServerCommandLine.h) takes what it needs from here.
class TCommandLine
{
public:
    // The arguments without the program file.
    explicit TCommandLine(const QStringList &arguments);
    // This process's own arguments.
    static TCommandLine Own();

    const QStringList &arguments() const { return m_arguments; }
    // The switch arguments, in order.
    const QStringList &switches() const { return m_switches; }
    // The value of the last switch with that letter, or nothing.
    std::optional<QString> value(QChar letter) const;
    // A decimal switch value; fallback when absent or not a number.
    int number(QChar letter, int fallback = 0) const;
    // A whole argument in exact case.
    bool hasWord(const QString &word) const;
    // The text anywhere in an argument.
    bool contains(const QString &text, Qt::CaseSensitivity cs) const;

    // -D: the database (a file, or a folder holding the alias's file).
    std::optional<QString> databasePath() const { return value('D'); }
    // "UPDATE_DBPATH": store the -D path as the alias's path and end.
    bool updatesDatabasePath() const { return hasWord(QStringLiteral("UPDATE_DBPATH")); }

private:
    QStringList m_arguments;
    QStringList m_switches;
};

// The same over a list, or over this program's own arguments.
std::optional<QString> SwitchValue(const QStringList &arguments, QChar letter);
std::optional<QString> SwitchValue(QChar letter);
int SwitchNumber(QChar letter, int fallback = 0);
bool HasWord(const QStringList &arguments, const QString &word);

// Whether an argument counts as a switch at all.
bool IsSwitchArgument(const QString &argument);
