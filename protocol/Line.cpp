/*
 * Routes the bytes of an exchange to the serial port, TCP or UDP. openLine sets up what the
 * connection type needs, prepareLine must run before each try to select the peer and give the
 * address byte, and lineWrite and lineRead then carry the data. An open serial port takes
 * precedence over the sockets in both. The transports, the last write error and the ownEndpoint
 * flag are shared by these calls.
 */
#include "Line.h"

#include "Comm.h"
#include "LibraryState.h"
#include "TET.h"
#include "TUDP.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <new>

namespace gardix {
namespace {

constexpr int Attempts = 3;
constexpr int ReaderSpeed = 9600;
constexpr int HeldChunk = 512;

std::unique_ptr<TET> tet;
std::unique_ptr<TUDP> udp;
int lastError = 0;
// Whether the device of the last try is reached over an endpoint of its own.
bool ownEndpoint = false;

uint32_t addressOf(const TDA &da) { return da.IPAddr.S_addr; }

PrepareResult purgeSerial()
{
    return ComPurge() ? PrepareResult::Ready : PrepareResult::LineUnusable;
}

PrepareResult prepareTcp(const TDA &da, uint8_t &addressByte)
{
    if (!tet)
        return PrepareResult::LineUnusable;
    // With the serial port open, even a TCP connection goes over it, addressed to 255.
    if (ComIsOpen()) {
        addressByte = 255;
        return purgeSerial();
    }
    const TDA &def = library().defaultDA;
    bool controller = da.DA == 0;
    // Only the port is compared, because the IP address passed on below is the default one's for
    // every device.
    ownEndpoint = !controller && da.IPPort != def.IPPort;
    // The segment does not travel over TCP; 255 (all devices) stays 255.
    addressByte = controller || da.DA == 255 ? 255 : static_cast<uint8_t>(da.DA & 0x7F);
    return tet->prepare(addressOf(def), controller ? def.IPPort : da.IPPort, controller);
}

PrepareResult prepareUdp(const TDA &da, uint8_t &addressByte)
{
    if (!udp)
        return PrepareResult::LineUnusable;
    const TDA &def = library().defaultDA;
    addressByte = static_cast<uint8_t>(da.DA);
    // Device 0 is reached at the default address, any other at its own; the first argument of
    // activate comes from the default in both cases.
    const TDA &peer = da.DA == 0 ? def : da;
    return udp->activate(def.ObjectDA, addressOf(peer), peer.IPPort);
}

} // namespace

TET *tcpTransport() { return tet.get(); }
TUDP *udpTransport() { return udp.get(); }
int lastLineError() { return lastError; }

bool lineWriteFailsTheLine()
{
    return !ownEndpoint;
}

bool openLine(int port, int speed)
{
    ComPortNumber = port;
    library().lineSpeed = speed;
    switch (library().connectionType) {
    case ConnTcp:
        // A transport that already exists is kept. No peer is chosen here; prepareLine does that
        // for each try.
        if (!tet)
            tet.reset(new (std::nothrow) TET);
        return tet != nullptr;
    case ConnUdp:
        if (!udp)
            udp.reset(new (std::nothrow) TUDP);
        return udp != nullptr;
    case ConnReader:
        // Refused before the port is touched; at the right speed the reader opens like any serial
        // line.
        if (speed != ReaderSpeed)
            return false;
        [[fallthrough]];
    default:
        return ComOpen() && ComSetup(speed);
    }
}

bool closeLine()
{
    bool ok = ComClose();
    // Both transports are closed whatever the connection type is now, as it may have changed since
    // opening.
    if (tet) {
        tet->closeAll();
        tet.reset();
    }
    if (udp) {
        udp->deactivate();
        udp.reset();
    }
    return ok;
}

PrepareResult prepareLine(const TDA &da, uint8_t &addressByte)
{
    // Cleared for each try, so that a device on its own port does not affect how a later failure
    // on another is judged.
    ownEndpoint = false;
    switch (library().connectionType) {
    case ConnTcp:
        return prepareTcp(da, addressByte);
    case ConnUdp:
        return prepareUdp(da, addressByte);
    case ConnBarcode:
        // Scanned lines wait on the port between listens: nothing is purged.
        addressByte = static_cast<uint8_t>(da.DA);
        return ComIsOpen() ? PrepareResult::Ready : PrepareResult::LineUnusable;
    default:
        addressByte = static_cast<uint8_t>(da.DA);
        return purgeSerial();
    }
}

int lineWrite(const uint8_t *frame, int count)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        int n;
        errno = 0;
        if (ComIsOpen())
            n = ComWrite(frame, count);
        else if (library().connectionType == ConnTcp && tet)
            n = tet->write(frame, count);
        else if (library().connectionType == ConnUdp && udp)
            n = udp->write(frame, count);
        else
            n = -1;
        // A short count is a failed attempt too, and the next one passes the whole frame again. As
        // errno is cleared first, lastError is 0 when the transport set no error.
        if (n == count)
            return count;
        lastError = errno;
    }
    return -1;
}

void dropHeldBytes(int limitMs)
{
    if (library().connectionType == ConnBarcode)
        return; // scanned lines wait on the port for the next listen
    uint8_t chunk[HeldChunk];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // At least one read is made, and the limit is checked only after a read that brought bytes, so
    // the last read may run past it.
    while (lineRead(chunk, sizeof chunk) > 0 && std::chrono::steady_clock::now() < end) {
    }
}

int lineRead(uint8_t *buf, int count, int wanted)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        int n = -1;
        if (ComIsOpen())
            n = ComReadSome(buf, count, wanted);
        else if (library().connectionType == ConnTcp && tet)
            n = tet->read(buf, count, SocketReadWaitMs);
        else if (library().connectionType == ConnUdp && udp)
            n = udp->read(buf, count, SocketReadWaitMs);
        // Zero means that nothing came and is returned at once; only errors are tried again.
        if (n >= 0)
            return n;
    }
    return -1;
}

} // namespace gardix
