// Another program on the machine: "send <handle> <kind> <size> <text> [wParam]"
// sends a copy-data message and prints the answer (or "none");
// "post <handle> <message> <lParam>" posts a message and prints "posted" or "gone".
#include "MessageChannel.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.size() >= 5 && args[0] == QLatin1String("send")) {
        CopyDataMessage message;
        message.wParam = args.size() > 5 ? args[5].toULongLong() : MessageChannel::ownHandle();
        message.kind = args[2].toLongLong();
        message.size = args[3].toUInt();
        message.data = args[4].toUtf8();
        const auto answer = MessageChannel::sendCopyData(MessageChannel::handleFromText(args[1]), message);
        out << (answer ? QString::number(*answer) : QStringLiteral("none")) << Qt::endl;
        return 0;
    }
    if (args.size() == 4 && args[0] == QLatin1String("post")) {
        const bool posted = MessageChannel::postMessage(MessageChannel::handleFromText(args[1]), args[2].toUInt(),
                                                        MessageChannel::ownHandle(), args[3].toLongLong());
        out << (posted ? "posted" : "gone") << Qt::endl;
        return 0;
    }
    return 2;
}
