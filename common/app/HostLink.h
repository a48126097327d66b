#pragma once
#include <QByteArray>
#include <QString>

class MessageChannel;

// A program runs on its own or hosted: the shell (or a master server) starts
// it hidden with its own handle (-S<hex>) and talks to it over the message
// channel. This is the part of hosting that needs no window.

// The host's handle; 0 when the program runs on its own.
quint32 HostWindow();
void SetHostWindow(quint32 handle);
bool IsHosted();

// Reads -S, which makes the start hidden and names the host.
void ReadHostSwitch();

// This process's end of the message channel, listening from the first call;
// hosts (the shell, a master server) install their copy-data handler on it.
MessageChannel *ProcessChannel();

// Sends a copy-data message to the host; false when not hosted or the host did not answer.
bool SendToHost(qint64 kind, quint32 size, const QByteArray &data = QByteArray());
