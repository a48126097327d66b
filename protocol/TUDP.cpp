/*
 * Exchanges datagrams with one peer through a single socket. activate sets the peer, empties the
 * receive buffer and, if needed, binds the socket and starts a listener thread. The listener
 * appends the peer's datagrams to the buffer and wakes read, while write sends from the caller's
 * thread. The mutex guards the buffer, the read position and the peer and sender fields, which
 * both threads use.
 */
#include "TUDP.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gardix {
namespace {

// Bounds how long the listener sleeps before it looks at stop_ again, and so roughly how long
// deactivate has to wait for it.
constexpr int StopCheckMs = 50;
// More than the largest UDP payload over IPv4 (65507 bytes), so no datagram is cut off.
constexpr int MaxDatagram = 65536;

sockaddr_in socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, &address, 4);
    return sa;
}

} // namespace

TUDP::~TUDP() { deactivate(); }

PrepareResult TUDP::activate(uint16_t localPort, uint32_t peerAddress, uint16_t peerPort)
{
    {
        std::lock_guard lock(mutex_);
        buffer_.clear();
        readPos_ = 0;
        peerAddress_ = peerAddress;
        peerPort_ = peerPort;
        // The socket and its thread are kept when the caller names the same port or leaves the
        // choice open with 0; the new peer set above applies to them at once.
        if (fd_ >= 0 && (localPort == 0 || localPort == localPort_)) {
            dropQueued();
            return PrepareResult::Ready;
        }
    }
    // Called after the lock is released: deactivate joins the listener, which may itself be
    // waiting for the mutex, and holding it here would deadlock.
    deactivate();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return PrepareResult::LineUnusable;
    sockaddr_in local = socketAddress(0, localPort); // INADDR_ANY
    socklen_t len = sizeof local;
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&local), len) != 0
        || getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &len) != 0) {
        deactivate();
        return PrepareResult::LineUnusable;
    }
    // When port 0 was asked for, this is the port the system chose, so a later call naming it
    // reuses the socket.
    localPort_ = ntohs(local.sin_port);
    // deactivate has left this true; it must be cleared before the thread starts, or listen would
    // return at once.
    stop_ = false;
    listener_ = std::thread(&TUDP::listen, this);
    return PrepareResult::Ready;
}

// The order matters: the listener must have ended before the descriptor is closed, since it still
// polls it. Repeated calls, or one before activate, do no harm.
void TUDP::deactivate()
{
    stop_ = true;
    if (listener_.joinable())
        listener_.join();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    localPort_ = 0;
}

// Datagrams that reached the socket but not yet the buffer are dropped too
// (under the lock: the listener takes them under it).
void TUDP::dropQueued()
{
    uint8_t head;
    // Reading one byte removes the whole datagram, as the rest is discarded. An empty datagram
    // returns 0 and must not end the loop, hence >= 0.
    while (::recv(fd_, &head, 1, MSG_DONTWAIT) >= 0) {
    }
}

void TUDP::listen()
{
    std::vector<uint8_t> datagram(MaxDatagram);
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, StopCheckMs) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // Taken under the lock, so that emptying the line for a request
        // never races with a datagram on its way into the buffer.
        std::lock_guard lock(mutex_);
        // Must not block: dropQueued may have taken the datagram between the poll and the lock,
        // and waiting here would hold the mutex against the other thread.
        ssize_t n = ::recvfrom(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                               &len);
        if (n <= 0)
            continue;
        uint32_t address;
        std::memcpy(&address, &from.sin_addr.s_addr, 4);
        uint16_t port = ntohs(from.sin_port);
        // Only the controller we talk to may fill the receive buffer.
        if (address != peerAddress_ || port != peerPort_)
            continue;
        // Datagram borders are lost here; read sees one run of bytes.
        buffer_.insert(buffer_.end(), datagram.begin(), datagram.begin() + n);
        senderAddress_ = address;
        senderPort_ = port;
        arrived_.notify_all();
    }
}

int TUDP::write(const uint8_t *buf, int count)
{
    uint32_t address;
    uint16_t port;
    {
        std::lock_guard lock(mutex_);
        // The peer is copied under the lock, so the send itself runs without holding up the
        // listener.
        address = peerAddress_;
        port = peerPort_;
    }
    if (fd_ < 0)
        return 0;
    sockaddr_in to = socketAddress(address, port);
    ssize_t n = ::sendto(fd_, buf, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return n > 0 ? static_cast<int>(n) : 0;
}

int TUDP::read(uint8_t *buf, int count, int waitMs)
{
    std::unique_lock lock(mutex_);
    // The mutex is released while waiting, which lets the listener append. Bytes already buffered
    // end the wait at once, and the condition guards against wake-ups without data.
    arrived_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return readPos_ < buffer_.size(); });
    int n = 0;
    while (n < count && readPos_ < buffer_.size())
        buf[n++] = buffer_[readPos_++];
    return n;
}

bool TUDP::lastSender(uint32_t &address, uint16_t &port)
{
    std::lock_guard lock(mutex_);
    // activate does not reset the sender, so after a change of peer the previous one is reported
    // until the new one's first datagram arrives.
    if (senderPort_ == 0)
        return false;
    address = senderAddress_;
    port = senderPort_;
    return true;
}

} // namespace gardix
