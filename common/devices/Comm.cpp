#include "Comm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

int ComPortNumber = 0;

namespace {

constexpr int ReadMsPerByte = 3;
constexpr int WriteMsPerByte = 27;
// The last bytes of a read that are waited for by waking on their arrival:
// a sleep may end a byte time late at the higher speeds.
constexpr int WokenForLast = 2;

int portFd = -1;
// Ten bits a byte at the speed set up (8N1 with its start bit).
std::chrono::nanoseconds byteTime{0};

using SteadyClock = std::chrono::steady_clock;

int msLeft(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

speed_t speedCode(int baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

// Waits until the port is ready for the given direction or the deadline passes.
bool waitReady(short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{portFd, events, 0};
        int r = poll(&p, 1, msLeft(deadline));
        if (r > 0)
            return (p.revents & events) != 0;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Moves bytes until all are done or the deadline of msPerByte per byte
// passes: the count moved, or -1 on a port error.
int transfer(void *buf, int count, int msPerByte, bool writing)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(msPerByte * count);
    auto bytes = static_cast<uint8_t *>(buf);
    int done = 0;
    while (done < count) {
        ssize_t n = writing ? ::write(portFd, bytes + done, count - done) : ::read(portFd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (!waitReady(writing ? POLLOUT : POLLIN, deadline))
            break;
    }
    return done;
}

} // namespace

std::string ComDeviceName(int port)
{
    std::string key = "GARDIX_COM" + std::to_string(port);
    if (const char *mapped = std::getenv(key.c_str()); mapped && *mapped)
        return mapped;
    return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

bool ComIsOpen() { return portFd >= 0; }

bool ComOpen()
{
    if (portFd >= 0)
        return true;
    int fd = ::open(ComDeviceName(ComPortNumber).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Not shared: a second opener of the same device is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    portFd = fd;
    return true;
}

bool ComClose()
{
    if (portFd < 0)
        return true;
    int r = ::close(portFd);
    portFd = -1;
    return r == 0;
}

bool ComSetup(int baudRate)
{
    if (portFd < 0)
        return false;
    termios tio{};
    speed_t speed = speedCode(baudRate);
    bool ok = speed != 0 && tcgetattr(portFd, &tio) == 0;
    if (ok) {
        cfmakeraw(&tio);
        tio.c_cflag &= ~(CSTOPB | PARENB | CSIZE | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ok = cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0
             && tcsetattr(portFd, TCSANOW, &tio) == 0;
    }
    if (ok)
        byteTime = std::chrono::nanoseconds(10'000'000'000LL / baudRate);
    if (!ok)
        ComClose();
    return ok;
}

bool ComPurge()
{
    return portFd >= 0 && tcflush(portFd, TCIOFLUSH) == 0;
}

int ComWrite(const void *buf, int count)
{
    if (portFd < 0 || count < 0)
        return -1;
    int done = transfer(const_cast<void *>(buf), count, WriteMsPerByte, true);
    return done == count ? count : -1;
}

int ComRead(void *buf, int count)
{
    if (portFd < 0 || count < 0)
        return -1;
    return transfer(buf, count, ReadMsPerByte, false);
}

int ComReadSome(void *buf, int count, int wanted)
{
    if (portFd < 0 || count < 0)
        return -1;
    if (count == 0)
        return 0;
    wanted = std::clamp(wanted, 1, count);
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(ReadMsPerByte);
    auto bytes = static_cast<uint8_t *>(buf);
    int got = 0;
    for (;;) {
        ssize_t n = ::read(portFd, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<int>(n);
            if (got >= wanted)
                return got;
            // The rest comes at the line's pace: its bytes before the last
            // few are slept through, not woken for one by one.
            if (const int slept = wanted - got - WokenForLast; slept > 0)
                std::this_thread::sleep_until(std::min(deadline, SteadyClock::now() + byteTime * slept));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return got > 0 ? got : -1;
        if (!waitReady(POLLIN, deadline))
            return got;
    }
}
