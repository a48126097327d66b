/*
 * Works out which COM numbers can be offered for choice by probing the devices themselves.
 * ListComPorts walks the numbers from 1 to MaxPort, drops those that are neither mapped by the
 * environment nor known to the system, and asks TestComPort about the rest. A busy port gets a few
 * more tries and is kept if the caller's callback claims it for the service.
 */
#include "ComPorts.h"

#include "Comm.h"

#include <QSerialPortInfo>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int MaxPort = 255;
constexpr int BusyTries = 3;
constexpr int BusyRetryMs = 5;

bool isMapped(int port)
{
    // A variable that is set but empty counts as no mapping.
    const char *mapped = std::getenv(("GARDIX_COM" + std::to_string(port)).c_str());
    return mapped && *mapped;
}

QSet<QString> systemPorts()
{
    QSet<QString> locations;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        locations.insert(info.systemLocation());
    return locations;
}

bool busyError(int error) { return error == EBUSY || error == EWOULDBLOCK || error == EACCES; }

} // namespace

// Opened and locked as the line opens it (exclusive tty, advisory lock), then
// closed at once: a port another program holds reports busy.
TPortTest TestComPort(int port)
{
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the process's controlling terminal.
    const int fd = ::open(ComDeviceName(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return busyError(errno) ? TPortTest::Busy : TPortTest::Missing;
    // The lock belongs to this open descriptor, so the close below also releases it.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked ? TPortTest::Free : TPortTest::Busy;
}

TComPortList ListComPorts(int currentPort, const std::function<bool(int port)> &usedByService)
{
    TComPortList list;
    const QSet<QString> system = systemPorts();
    for (int port = 1; port <= MaxPort; ++port) {
        // Stands before the device check, so the current port stays in the list even when its
        // device has gone.
        if (port == currentPort) {
            list.ports.append(port);
            list.selected = port;
            continue;
        }
        if (!isMapped(port) && !system.contains(QString::fromStdString(ComDeviceName(port))))
            continue;
        // A busy port may be the installed service's own: asked up to three times.
        for (int attempt = 0; attempt < BusyTries; ++attempt) {
            const TPortTest test = TestComPort(port);
            if (test == TPortTest::Free)
                list.ports.append(port);
            // Free and Missing are final; Busy alone is worth another try.
            if (test != TPortTest::Busy)
                break;
            if (usedByService && usedByService(port)) {
                list.ports.append(port);
                list.selected = port;
                break;
            }
            QThread::msleep(BusyRetryMs);
        }
    }
    return list;
}
