#pragma once
#include "CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the Server's own switches ask for, taken from the program's one
// command line (TCommandLine). The common switches (-D, -N, -U, -T,
// UPDATE_DBPATH) are the start-up's; the host window (-s) is read here too,
// because a hosted server starts hidden and reports to it.
struct TServerCommandLine
{
    bool service = false;         // "SERVICE": run as the watcher of a server process
    int controllerTag = 0;        // -K<id>: a CONTROLS ID; 0 = none chosen
    int comPort = 0;              // -COM<n>: the serial port; > 0 switches autoconnect off
    QString controllerName;       // -C<name>: resolved against CONTROLS, then the group settings
    bool socketOn = false;        // "SOCKET_ON": serve the monitors
    bool diagOff = false;         // "DIAG_OFF": never create the diagnostics bridge
    bool kandrelOn = false;       // KANDREL_ON: hosted for a portable reader
    bool developmentMode = false; // "DEVELOPMENT_MODE_ON"
    std::optional<quint32> hostWindow; // -s<8 hex digits>

    bool hosted() const { return hostWindow.has_value(); }
};

// Reads the arguments (the program file excluded). -K and -C choose the
// controller in argument order: the later one wins.
TServerCommandLine ParseServerCommandLine(const TCommandLine &commandLine);
TServerCommandLine ParseServerCommandLine(const QStringList &arguments);
