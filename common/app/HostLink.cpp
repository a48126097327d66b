/*
 * Holds the host window's handle, where zero means the program runs alone, and sends that window
 * messages carrying this process's own handle.
 */
#include "HostLink.h"

#include "CommandLine.h"
#include "MessageChannel.h"
#include "ProgramState.h"

#include <QCoreApplication>

namespace {

quint32 hostWindow = 0;

} // namespace

quint32 HostWindow() { return hostWindow; }
void SetHostWindow(quint32 handle) { hostWindow = handle; }
bool IsHosted() { return hostWindow != 0; }

void ReadHostSwitch()
{
    if (const auto value = SwitchValue('S')) {
        SetShowsMainForm(false);
        hostWindow = MessageChannel::handleFromText(*value);
    }
}

MessageChannel *ProcessChannel()
{
    // Built on the first call, which needs the application object to exist already, as qApp
    // becomes the parent.
    static MessageChannel *channel = nullptr;
    if (!channel) {
        channel = new MessageChannel(qApp);
        channel->listen();
    }
    return channel;
}

bool SendToHost(qint64 kind, quint32 size, const QByteArray &data)
{
    if (!IsHosted())
        return false;
    CopyDataMessage message;
    message.wParam = MessageChannel::ownHandle();
    message.kind = kind;
    message.size = size;
    message.data = data;
    // Only the presence of a result counts; its value is dropped.
    return MessageChannel::sendCopyData(hostWindow, message).has_value();
}
