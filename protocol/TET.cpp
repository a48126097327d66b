/*
 * Carries requests and answers over non-blocking TCP connections held in three slots, one of them
 * current. prepare comes first: it picks the slot, empties the receive buffer and starts or reuses
 * the connection. write then completes a pending connection before sending, and read hands out
 * bytes from the buffer, filling it from the socket when it is empty. All slots share that buffer
 * and its read position, which the mutex guards. A connection found broken is closed, and the next
 * prepare opens it anew.
 */
#include "TET.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gardix {
namespace {

constexpr int ReceiveChunk = 4096;

sockaddr_in socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, &address, 4); // lowest byte = first dotted part
    return sa;
}

// True also when the socket reports an error or hang-up, so callers learn the real outcome from
// their next socket call. A signal restarts the wait at its full length.
bool pollOne(int fd, short events, int waitMs)
{
    pollfd p{fd, events, 0};
    int r;
    do
        r = poll(&p, 1, waitMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

} // namespace

TET::~TET() { closeAll(); }

// Address and port stay in the slot, so currentPeer still answers after a close.
void TET::close(Socket &s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.connecting = false;
}

void TET::closeAll()
{
    for (Socket &s : sockets_)
        close(s);
}

PrepareResult TET::prepare(uint32_t address, uint16_t port, bool controllerItself)
{
    if (controllerItself) {
        current_ = 0;
    } else if (sockets_[current_].port != port) {
        int chosen = -1;
        // Takes the first slot in this order that serves the port or has no open socket. With slot
        // 0 on port 4001 and the others unused, a request for 4002 lands in slot 1.
        for (int i : {1, 2, 0}) {
            const Socket &s = sockets_[i];
            if (s.port == port || s.fd < 0) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            return PrepareResult::DeviceUnreachable;
        current_ = chosen;
    }
    // Ready may mean just that the connection has been started; write finds out whether it
    // succeeded.
    return connect(sockets_[current_], address, port) ? PrepareResult::Ready : PrepareResult::DeviceUnreachable;
}

bool TET::connect(Socket &s, uint32_t address, uint16_t port)
{
    std::lock_guard lock(mutex_);
    // Bytes left from an earlier exchange, perhaps on another slot, must not be read as the answer
    // to the next request.
    buffer_.clear();
    readPos_ = 0;
    if (s.fd >= 0 && s.address == address && s.port == port) {
        drain(s);
        return true;
    }
    close(s);
    s.address = address;
    s.port = port;
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.fd < 0)
        return false;
    int one = 1;
    // Sends small requests at once instead of holding them back to be merged with later data.
    setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa = socketAddress(address, port);
    if (::connect(s.fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0)
        return true;
    // The normal result for a non-blocking socket: the attempt goes on in the background until
    // finishConnect settles it.
    if (errno == EINPROGRESS) {
        s.connecting = true;
        return true;
    }
    close(s);
    return false;
}

bool TET::finishConnect(Socket &s)
{
    if (!s.connecting)
        return s.fd >= 0;
    int error = 0;
    socklen_t len = sizeof error;
    // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    if (!pollOne(s.fd, POLLOUT, ConnectWaitMs) || getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
        close(s);
        return false;
    }
    s.connecting = false;
    return true;
}

int TET::write(const uint8_t *buf, int count)
{
    Socket &s = sockets_[current_];
    if (!finishConnect(s))
        return 0;
    int done = 0;
    while (done < count) {
        // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a lost peer into an
        // error return instead of a SIGPIPE that could end the process.
        ssize_t n = ::send(s.fd, buf + done, count - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<int>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!pollOne(s.fd, POLLOUT, ConnectWaitMs))
                return 0;
        } else {
            close(s); // a broken connection is made again by the next try
            return 0;
        }
    }
    return done;
}

void TET::receive(Socket &s)
{
    uint8_t chunk[ReceiveChunk];
    ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
    if (n > 0) {
        std::lock_guard lock(mutex_);
        buffer_.insert(buffer_.end(), chunk, chunk + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Reached when the peer has closed (0 bytes) or on a real error; having no data yet, or
        // being interrupted, keeps the socket open.
        close(s);
    }
}

void TET::drain(Socket &s)
{
    if (s.connecting)
        return;
    uint8_t chunk[ReceiveChunk];
    // The socket does not block, so this ends as soon as nothing more is waiting.
    while (::recv(s.fd, chunk, sizeof chunk, 0) > 0) {
    }
}

// Makes at most one receive per call, and none while buffered bytes remain. If 10 bytes arrive and
// count is 6, this call returns 6 and the next returns 4 without waiting; 0 means nothing came in
// time.
int TET::read(uint8_t *buf, int count, int waitMs)
{
    Socket &s = sockets_[current_];
    bool empty;
    {
        std::lock_guard lock(mutex_);
        empty = readPos_ >= buffer_.size();
    }
    if (empty && s.fd >= 0 && !s.connecting && pollOne(s.fd, POLLIN, waitMs))
        receive(s);
    else if (empty && (s.fd < 0 || s.connecting))
        pollOne(-1, 0, waitMs); // nothing to wait on: pass the time without spinning
    std::lock_guard lock(mutex_);
    int n = 0;
    while (n < count && readPos_ < buffer_.size())
        buf[n++] = buffer_[readPos_++];
    return n;
}

bool TET::currentPeer(uint32_t &address, uint16_t &port) const
{
    const Socket &s = sockets_[current_];
    // Port 0 marks a slot that prepare has not yet used.
    if (s.port == 0)
        return false;
    address = s.address;
    port = s.port;
    return true;
}

} // namespace gardix
