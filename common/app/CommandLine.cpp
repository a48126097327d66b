/*
 * Sorts command-line arguments into switches and plain words and answers lookups over them. The
 * constructor picks the switches out once with IsSwitchArgument; value() and number() search that
 * list, while hasWord() and contains() search all arguments. The free lookup functions build a
 * temporary TCommandLine for each call.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>

bool IsSwitchArgument(const QString &argument)
{
    // The length test also protects value(), which reads the second character of every switch
    // without checking.
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
        return false;
    // "/srv/gardix/base.gdb" is a path, not the switch "/s".
    return !(argument[0] == '/' && QFileInfo::exists(argument));
}

TCommandLine::TCommandLine(const QStringList &arguments) : m_arguments(arguments)
{
    for (const QString &argument : arguments)
        if (IsSwitchArgument(argument))
            m_switches << argument;
}

TCommandLine TCommandLine::Own()
{
    return TCommandLine(QCoreApplication::arguments().mid(1));
}

std::optional<QString> TCommandLine::value(QChar letter) const
{
    std::optional<QString> found;
    // The search runs to the end so that the last match wins: with -Da -Db, letter D gives "b". A
    // bare -D gives an empty string, not nothing.
    for (const QString &argument : m_switches)
        if (argument[1].toUpper() == letter.toUpper())
            found = argument.mid(2);
    return found;
}

int TCommandLine::number(QChar letter, int fallback) const
{
    const auto text = value(letter);
    if (!text)
        return fallback;
    bool ok = false;
    const int result = text->left(127).toInt(&ok);
    // -N12 gives 12, while -N and -N12x both give the fallback.
    return ok ? result : fallback;
}

bool TCommandLine::hasWord(const QString &word) const
{
    return m_arguments.contains(word, Qt::CaseSensitive);
}

bool TCommandLine::contains(const QString &text, Qt::CaseSensitivity cs) const
{
    for (const QString &argument : m_arguments)
        if (argument.contains(text, cs))
            return true;
    return false;
}

std::optional<QString> SwitchValue(const QStringList &arguments, QChar letter)
{
    return TCommandLine(arguments).value(letter);
}

std::optional<QString> SwitchValue(QChar letter)
{
    return TCommandLine::Own().value(letter);
}

int SwitchNumber(QChar letter, int fallback)
{
    return TCommandLine::Own().number(letter, fallback);
}

bool HasWord(const QStringList &arguments, const QString &word)
{
    return TCommandLine(arguments).hasWord(word);
}
