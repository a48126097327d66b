#pragma once
// The UDP transport: one socket on the local port, a listener thread that
// appends the datagrams of the configured peer to the receive buffer.
#include "LineTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gardix {

class TUDP
{
public:
    TUDP() = default;
    TUDP(const TUDP &) = delete;
    TUDP &operator=(const TUDP &) = delete;
    ~TUDP();

    // Listens on localPort (0: any free port) and takes datagrams from the
    // peer only; empties the receive buffer.
    PrepareResult activate(uint16_t localPort, uint32_t peerAddress, uint16_t peerPort);
    void deactivate();
    int write(const uint8_t *buf, int count);
    int read(uint8_t *buf, int count, int waitMs);
    // The sender of the last datagram taken; false before any.
    bool lastSender(uint32_t &address, uint16_t &port);

private:
    void listen();
    void dropQueued();

    int fd_ = -1;
    uint16_t localPort_ = 0;
    std::thread listener_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
    uint32_t peerAddress_ = 0;
    uint16_t peerPort_ = 0;
    uint32_t senderAddress_ = 0;
    uint16_t senderPort_ = 0;
};

} // namespace gardix
