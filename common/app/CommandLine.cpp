#include "CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>

bool IsSwitchArgument(const QString &argument)
{
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
        return false;
    // "/srv/gardix/base.gdb" is a path, not the switch "/s".
    return !(argument[0] == '/' && QFileInfo::exists(argument));
}

std::optional<QString> SwitchValue(const QStringList &arguments, QChar letter)
{
    std::optional<QString> value;
    for (const QString &argument : arguments)
        if (IsSwitchArgument(argument) && argument[1].toUpper() == letter.toUpper())
            value = argument.mid(2);
    return value;
}

std::optional<QString> SwitchValue(QChar letter)
{
    return SwitchValue(QCoreApplication::arguments().mid(1), letter);
}

int SwitchNumber(QChar letter, int fallback)
{
    const auto text = SwitchValue(letter);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->left(127).toInt(&ok);
    return ok ? value : fallback;
}

bool HasWord(const QStringList &arguments, const QString &word)
{
    return arguments.contains(word, Qt::CaseSensitive);
}

bool IsUpdateDBPath()
{
    return HasWord(QCoreApplication::arguments(), QStringLiteral("UPDATE_DBPATH"));
}
