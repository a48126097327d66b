// gardix-monitor: a client of a Server's monitor port that prints every event
// record received as one line, until it is stopped (or has printed --count
// records). A line to standard error tells when the connection is up.
#include "MonitorLine.h"
#include "MonitorLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using gardix::link::MonitorLink;
using gardix::link::TEventData;

namespace {

// "host:port", the host being a name or an address literal.
bool splitEndpoint(const QString &text, QString &host, int &port)
{
    const qsizetype colon = text.lastIndexOf(':');
    bool ok = false;
    host = text.left(colon);
    port = text.mid(colon + 1).toInt(&ok);
    return colon > 0 && ok && port > 0 && port <= 0xFFFF;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the event records that a Gardix Server sends to its monitors, one line each:\n"
                       "number | date time | event | object | key | card owner."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("count"), QStringLiteral("Stop after this many records."), QStringLiteral("n")});
    parser.addPositionalArgument(QStringLiteral("server"), QStringLiteral("The monitor port as host:port."));
    parser.process(app);
    QString host;
    int port = 0;
    if (parser.positionalArguments().size() != 1 || !splitEndpoint(parser.positionalArguments().constFirst(), host, port)) {
        std::fputs("gardix-monitor: give the Server's monitor port as host:port\n", stderr);
        return 2;
    }
    const bool countGiven = parser.isSet(QStringLiteral("count"));
    const int count = parser.value(QStringLiteral("count")).toInt();
    if (countGiven && count <= 0) {
        std::fputs("gardix-monitor: --count takes a number above 0\n", stderr);
        return 2;
    }

    QTextStream out(stdout);
    int printed = 0;
    MonitorLink link;
    QObject::connect(&link, &MonitorLink::serverConnected, [](const QString &server, int serverPort) {
        std::fprintf(stderr, "gardix-monitor: connected to %s:%d\n", qPrintable(server), serverPort);
    });
    QObject::connect(&link, &MonitorLink::eventReceived, [&](const TEventData &record, const QString &, int) {
        out << gardix::link::MonitorLine(record) << Qt::endl; // flushed: another program may be reading
        if (countGiven && ++printed == count)
            QCoreApplication::quit();
    });
    link.AddServerSocket(host, port);
    link.setMonitoring(true);
    return app.exec();
}
