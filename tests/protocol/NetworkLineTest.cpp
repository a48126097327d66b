// TCP and UDP lines over real sockets on the loopback address.
#include "Codecs.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace gardix;
using namespace gardix::testing;

namespace {

// Runs the library's network lines against real sockets: type 2 lines over TCP, type 6 over UDP.
// NetworkLine opens the connection for one test and closes it at the end of the scope; since the
// open and close calls take no handle, only one may exist at a time. Devices carry their own
// address and port, so one line can reach several ports. The other end is the emulator, a scripted
// TCP device on its own thread where a test needs exact bytes or timing, or plain UDP sockets
// where the sender matters.
const int32_t Loopback = 127 | 1 << 24; // 127.0.0.1, first part in the lowest byte

TDA networkDevice(uint16_t address, int port)
{
    TDA da{};
    GetDAI(&da, address, Loopback, static_cast<uint16_t>(port), 0);
    return da;
}

// The library is given the address of the recorder inside this object, so the object must stay
// where it is while the line is open.
struct NetworkLine
{
    NetworkLine(uint8_t type, int port, int localPort = 0)
    {
        TDA def = networkDevice(0, port);
        // In the line's definition this field carries the local UDP port; it stays 0 unless a test
        // has to know the port in advance.
        def.ObjectDA = static_cast<uint16_t>(localPort);
        InitConnection(&def, type, &CallbackRecorder::callback, reinterpret_cast<intptr_t>(&recorder));
        opened = OpenConnection(0, 0) == -1;
    }
    // The body runs before the members are destroyed, so the recorder is still there for callbacks
    // during closing.
    ~NetworkLine() { CloseConnection(); }
    CallbackRecorder recorder;
    bool opened = false;
};

// Binds to port 0 so that the system picks a free port, then reads the choice back into the
// argument. The caller owns the descriptor and has to close it.
int udpSocket(int &port)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), len);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}

// The receiver sees the port that fd is bound to as the source, which is how a test chooses who
// seems to answer.
void sendDatagram(int fd, int port, const std::vector<uint8_t> &bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

TEST(TcpLine, ThreePortsWorkWhileAFourthFails)
{
    EmulatorProcess emulator({"--tcp", "0", "--tcp", "0", "--tcp", "0", "--tcp", "0", "--panel", "1:0", "--panel", "3:0",
                              "--panel", "4:0", "--panel", "5:0"});
    // Opens on the first device's port, so the three devices below use three ports in all, not
    // four.
    NetworkLine line(2, emulator.tcpPort(0));
    ASSERT_TRUE(line.opened);
    TDA devices[] = {networkDevice(1, emulator.tcpPort(0)), networkDevice(3, emulator.tcpPort(1)),
                     networkDevice(4, emulator.tcpPort(2))};
    for (TDA &da : devices)
        EXPECT_EQ(TestCom(&da), -1) << da.IPPort;
    // The emulator listens on this port and has panel 5, so the failure comes from the library's
    // side.
    TDA fourth = networkDevice(5, emulator.tcpPort(3));
    line.recorder.codes.clear();
    EXPECT_EQ(ReadData(&fourth, nullptr, 0, 0x10, 0, 0, 200, 0, 0, 3, 0), nullptr);
    // The codes were cleared just before, so this is the whole sequence of the failed call.
    EXPECT_EQ(line.recorder.codes, (std::vector<intptr_t>{2, 4, CodeDeviceFailed, 3}));
    for (TDA &da : devices)
        EXPECT_EQ(TestCom(&da), -1) << "still served: " << da.IPPort;
}

TEST(TcpLine, SegmentDoesNotTravelButTheAnswerIsAccepted)
{
    EmulatorProcess emulator({"--tcp", "0", "--panel", "130:4"});
    NetworkLine line(2, emulator.tcpPort());
    TDA da = networkDevice(130, emulator.tcpPort()); // segment 1, address 2: the wire carries 2
    uint8_t type = 0;
    ASSERT_EQ(GetPanelType(&da, &type), -1);
    EXPECT_EQ(type, 4);
    TDA controller = networkDevice(0, emulator.tcpPort());
    TSN sn{};
    ASSERT_EQ(GetSN(&controller, &sn), -1); // 32 hexadecimal digits over TCP
    // The casts compare bit patterns, because the second word has its top bit set.
    EXPECT_EQ(static_cast<uint32_t>(sn.SN_l[0]), 0x00123456u);
    EXPECT_EQ(static_cast<uint32_t>(sn.SN_l[1]), 0x89ABCDEFu);
}

// A TCP device the test plays: it records every request and answers each
// with the chunks `reply` gives, 30 ms apart.
class ScriptedTcpDevice
{
public:
    using Reply = std::function<std::vector<std::vector<uint8_t>>(const std::vector<uint8_t> &)>;
    // The socket listens and its port is known before the constructor returns, so a client can
    // connect at once. The thread starts last, in the body, when the mutex and request list
    // declared after it already exist.
    explicit ScriptedTcpDevice(Reply reply) : reply_(std::move(reply))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&sa), len);
        ::listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The loop notices the flag within its 20 ms poll when idle. The listener is closed only after
    // the join, as the thread uses it until then.
    ~ScriptedTcpDevice()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Returns a copy made under the lock, since the serving thread may append at any moment.
    std::vector<std::vector<uint8_t>> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Entry 0 is the listener and the rest are accepted connections. A new one starts with revents
    // 0, so it is not read before the next poll. Answers are sent on this same thread, so other
    // connections wait meanwhile.
    void serve()
    {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        while (!stop_) {
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                fds.push_back({::accept(listener_, nullptr, nullptr), POLLIN, 0});
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    answer(fds[i].fd);
        }
        for (size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }
    // Whatever one recv delivers counts as one request, up to 512 bytes.
    void answer(int fd)
    {
        uint8_t buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        std::vector<uint8_t> request(buf, buf + n);
        {
            // The request is stored before the reply goes out, so a test holding its answer finds
            // it in the list. The lock ends here and is not held through the pauses between
            // chunks.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        for (const auto &chunk : reply_(request)) {
            ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            // The pause keeps the chunks apart, so that the client is likely to read them
            // separately.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    Reply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> requests_;
};

TEST(TcpLine, AnswerArrivingInTwoChunksIsKeptWhole)
{
    ScriptedTcpDevice device([](const std::vector<uint8_t> &) {
        std::vector<uint8_t> answer = sealed({0x68, 0, 4, 0x68, 5, 57, 1, 2, 3, 4});
        // Twelve bytes are split into five and seven: the first chunk holds the length but ends
        // before the command.
        return std::vector<std::vector<uint8_t>>{{answer.begin(), answer.begin() + 5}, {answer.begin() + 5, answer.end()}};
    });
    NetworkLine line(2, device.port());
    TDA da = networkDevice(5, device.port());
    auto *answer = static_cast<uint8_t *>(ReadData(&da, nullptr, 0, 0x10, 57, 57, 500, 0, 0, 1, 0));
    ASSERT_NE(answer, nullptr);
    // Index 9 is the last data byte and lies in the second chunk, so it proves that the parts were
    // joined.
    EXPECT_EQ(answer[9], 4);
}

// The segment stays off the wire; all devices (255) and the controller
// itself (0) go as 255; each answer carries the address byte it was sent.
TEST(TcpLine, AddressByteOnTheWire)
{
    ScriptedTcpDevice device([](const std::vector<uint8_t> &request) {
        // Puts the address byte of the request into the third byte of the answer, where a short
        // answer carries it.
        return std::vector<std::vector<uint8_t>>{sealed({0x10, 0, request[1], 0})};
    });
    NetworkLine line(2, device.port());
    for (uint16_t address : {130, 255, 0, 5}) {
        TDA da = networkDevice(address, device.port());
        EXPECT_NE(ReadData(&da, nullptr, 0, 0x10, 0, 0, 500, 0, 0, 1, 0), nullptr) << address;
    }
    auto requests = device.requests();
    // Exactly four requests also shows that no exchange was repeated. In order: 130 goes as 2, 255
    // as 255, 0 as 255 and 5 as 5.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0][1], 2);
    EXPECT_EQ(requests[1][1], 255);
    EXPECT_EQ(requests[2][1], 255);
    EXPECT_EQ(requests[3][1], 5);
}

TEST(UdpLine, ExchangeWithTheEmulator)
{
    EmulatorProcess emulator({"--udp", "0", "--line", "6", "--panel", "5:10"});
    NetworkLine line(6, emulator.udpPort());
    TDA da = networkDevice(5, emulator.udpPort());
    uint8_t type = 0;
    ASSERT_EQ(GetPanelType(&da, &type), -1);
    EXPECT_EQ(type, 10);
    TDA controller = networkDevice(0, emulator.udpPort());
    EXPECT_EQ(TestCom(&controller), -1);
}

// Panels of type 10 keep their clock as seconds since 2000-01-01; the peer
// of a UDP line is the sender of the last datagram.
TEST(UdpLine, TypeTenClockAndThePeer)
{
    EmulatorTrace trace;
    EmulatorProcess emulator(trace.with({"--udp", "0", "--line", "6", "--panel", "5:10"}));
    NetworkLine line(6, emulator.udpPort());
    TDA da = networkDevice(5, emulator.udpPort());
    const TDateTime set = fromSeconds2000(0x1F2E3D4C);
    ASSERT_EQ(SetClock(&da, set), -1);
    std::vector<TracedRequest> requests = trace.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().command, 115);
    // 0x1F2E3D4C travels as 4C 3D 2E 1F. Skipping two hex digits drops 4C, which may have grown by
    // a second or so before the request was built.
    EXPECT_EQ(requests.back().data.substr(2), "3D2E1F") << "lowest byte first, the first may have moved on";
    TDateTime read = 0;
    ASSERT_EQ(GetClock(&da, &read), -1);
    // A TDateTime counts days, so the factor 86400 turns the difference into seconds.
    EXPECT_NEAR((read - set) * 86400.0, 0.0, 2.0);

    TDA peer{};
    // Needs a finished exchange before it, since the peer is taken from the last datagram
    // received.
    ASSERT_EQ(ReadParams(&da, &peer, 2), -1);
    EXPECT_EQ(peer.IPAddr.S_addr, static_cast<uint32_t>(Loopback));
    EXPECT_EQ(peer.IPPort, emulator.udpPort());
}

TEST(UdpLine, DatagramFromAForeignPortIsIgnored)
{
    int controllerPort = 0, foreignPort = 0, localPort = 0;
    int controller = udpSocket(controllerPort);
    int foreign = udpSocket(foreignPort);
    ::close(udpSocket(localPort)); // a free port for the library
    NetworkLine line(6, controllerPort, localPort);
    TDA da = networkDevice(5, controllerPort);
    // Both runs send these same valid bytes, so the port of the sender is the only difference
    // between them.
    const std::vector<uint8_t> answer = sealed({0x10, 0, 5, 0});
    int from = foreign;
    bool sent = false;
    // The lambda holds from and sent by reference, so the second run only needs new values in
    // them. The datagram goes out once per run, while the library reports that it is waiting.
    line.recorder.answer = [&](intptr_t code) {
        if (code == CodeWaiting && !sent) {
            sent = true;
            sendDatagram(from, localPort, answer);
        }
        return true;
    };
    EXPECT_EQ(ReadData(&da, nullptr, 0, 0x10, 0, 0, 150, 0, 0, 1, 0), nullptr);
    from = controller;
    sent = false;
    EXPECT_NE(ReadData(&da, nullptr, 0, 0x10, 0, 0, 150, 0, 0, 1, 0), nullptr);
    ::close(controller);
    ::close(foreign);
}

} // namespace
