#pragma once
#include <QList>

#include <functional>

// The serial ports a server may choose, by COM number: the system's serial
// ports (QSerialPortInfo; /dev/ttyS<n-1> is COM n) and every number that the
// settings map to a device (GARDIX_COM<n>). A port is listed when it can be
// opened for exclusive use now; the current port is listed without a test;
// a busy port is listed (and selected) when the installed service polls it.
struct TComPortList
{
    QList<int> ports;   // ascending
    int selected = 0;   // the port to select, 0 for none
};

// usedByService(n): whether the installed service runs with " /COM<n>";
// asked up to three times, 5 ms apart, for a busy port.
TComPortList ListComPorts(int currentPort, const std::function<bool(int port)> &usedByService = {});

// The port is free: it opens and can be locked for exclusive use.
enum class TPortTest { Free, Busy, Missing };
TPortTest TestComPort(int port);
