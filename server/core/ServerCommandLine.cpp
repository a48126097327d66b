/*
 * Turns the program's arguments into one settings record: the switches are applied to it in order,
 * then four words are looked up in the whole command line.
 */
#include "ServerCommandLine.h"

#include "CommandLine.h"

namespace {

// "-COM<n>" with n > 0; a port 0 or a missing number is no port.
int portOf(const QString &argument)
{
    if (argument.mid(1, 3).compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0)
        return 0;
    bool ok = false;
    const int port = argument.mid(4).toInt(&ok);
    // A 0 sends the argument on to the later branches: -COM3 is port 3, but -COM0 names a
    // controller OM0.
    return ok && port > 0 ? port : 0;
}

void readSwitch(const QString &argument, TServerCommandLine &line)
{
    // Needs at least one character after the dash. SERVICE and COM are tested before the single
    // letters S and C, which they also begin with.
    const QChar letter = argument[1].toUpper();
    const QString value = argument.mid(2);
    if (argument.mid(1).compare(QLatin1String("SERVICE"), Qt::CaseInsensitive) == 0) {
        line.service = true;
    } else if (letter == 'K') {
        // A value that is no number gives 0, none chosen, and still drops an earlier name.
        line.controllerTag = value.toInt();
        line.controllerName.clear();
    } else if (const int port = portOf(argument); port > 0) {
        line.comPort = port;
    } else if (letter == 'C' && !value.isEmpty()) {
        line.controllerName = value;
        line.controllerTag = 0;
    } else if (letter == 'S' && !value.isEmpty()) {
        bool ok = false;
        // Hexadecimal: -s1A2B gives 6699; text that does not parse leaves the window as it was.
        const quint32 handle = value.toUInt(&ok, 16);
        if (ok)
            line.hostWindow = handle;
    }
}

} // namespace

TServerCommandLine ParseServerCommandLine(const TCommandLine &commandLine)
{
    TServerCommandLine line;
    for (const QString &argument : commandLine.switches())
        readSwitch(argument, line);
    // Words that may stand anywhere in the command line.
    line.socketOn = commandLine.contains(QStringLiteral("SOCKET_ON"), Qt::CaseInsensitive);
    line.diagOff = commandLine.contains(QStringLiteral("DIAG_OFF"), Qt::CaseInsensitive);
    line.kandrelOn = commandLine.contains(QStringLiteral("KANDREL_ON"), Qt::CaseSensitive);
    line.developmentMode = commandLine.contains(QStringLiteral("DEVELOPMENT_MODE_ON"), Qt::CaseSensitive);
    return line;
}

TServerCommandLine ParseServerCommandLine(const QStringList &arguments)
{
    return ParseServerCommandLine(TCommandLine(arguments));
}
