#pragma once
// A port for a program under test to listen on, free when asked. It lies
// below the range the system hands out as the local ports of outgoing
// connections: a port of that range, free a moment ago, may be some test's
// connection by the time the program binds it, on a loaded machine.
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <random>

inline quint16 FreeListeningPort()
{
    int lowestEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        lowestEphemeral = QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).toInt();
    if (lowestEphemeral <= 10000)
        lowestEphemeral = 32768;
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(10000, lowestEphemeral - 1);
    for (int tries = 0; tries < 100; ++tries) {
        const auto port = quint16(pick(random));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return port;
    }
    return 0;
}
