#pragma once
// The TCP transport: three client sockets to one controller address, one of
// them current, and a receive buffer guarded by a mutex.
#include "LineTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace gardix {

class TET
{
public:
    TET() = default;
    TET(const TET &) = delete;
    TET &operator=(const TET &) = delete;
    ~TET();

    // Makes the socket for `port` current (keeping it when it already serves
    // that port, else the second, third, first socket that serves it or is
    // free) and starts its connection to `address` (lowest byte = first
    // dotted part). DeviceUnreachable when all three serve other ports.
    PrepareResult prepare(uint32_t address, uint16_t port, bool controllerItself);
    // Bytes sent (waiting for a pending connection first), 0 on failure.
    int write(const uint8_t *buf, int count);
    // Buffered bytes; waits up to waitMs for the current socket when none are buffered.
    int read(uint8_t *buf, int count, int waitMs);
    void closeAll();
    // The address and port of the current socket's peer; false before any.
    bool currentPeer(uint32_t &address, uint16_t &port) const;

private:
    struct Socket
    {
        int fd = -1;
        uint32_t address = 0;
        uint16_t port = 0;
        bool connecting = false;
    };

    bool connect(Socket &s, uint32_t address, uint16_t port);
    bool finishConnect(Socket &s);
    void receive(Socket &s);
    void drain(Socket &s);
    static void close(Socket &s);

    Socket sockets_[3];
    int current_ = 0;
    std::mutex mutex_;
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
};

} // namespace gardix
