#include "Emulator.h"

#include "DeviceConstants.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace emulator {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

using SteadyClock = std::chrono::steady_clock;

int boundSocket(int type, int port, int &actualPort)
{
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), len) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    actualPort = ntohs(sa.sin_port);
    return fd;
}

void writeAll(int fd, const uint8_t *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return; // the other end went away
        }
    }
}

// A sleep wakes some tens of microseconds late, a good part of a byte time
// at the higher speeds: a wait that must end on time sleeps to a little
// before and spins the rest.
constexpr auto SpinMargin = std::chrono::microseconds(200);

void waitUntil(SteadyClock::time_point deadline, bool onTime)
{
    if (!onTime) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    std::this_thread::sleep_until(deadline - SpinMargin);
    while (SteadyClock::now() < deadline) {
    }
}

} // namespace

Emulator::Emulator(ControllerModel &model, LineFaults faults, EndpointSetup endpoints)
    : model_(model), faults_(faults), endpoints_(std::move(endpoints))
{
    // The line's byte times are a tenth of a millisecond at the higher
    // speeds: the system's default timer slack (50 us a sleep) would make
    // the imitated line slower than the one it imitates.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

Emulator::~Emulator()
{
    for (Stream &s : streams_)
        ::close(s.fd);
    for (int fd : listeners_)
        ::close(fd);
    if (udpFd_ >= 0)
        ::close(udpFd_);
    if (ptyHostEnd_ >= 0) {
        ::close(ptyHostEnd_);
        ::unlink(endpoints_.ptyLink.c_str());
    }
    if (trace_)
        std::fclose(trace_);
}

// The line's end is set raw: bytes pass as they are, both ways.
bool Emulator::openSerial(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    serialIndex_ = static_cast<int>(streams_.size());
    streams_.push_back({fd, false, std::make_unique<RequestParser>(model_.parserMode())});
    return true;
}

// The emulator holds the master end itself, so a byte crosses one
// pseudo-terminal and no relay: the line's timing is the emulator's pacing.
bool Emulator::openOwnPty()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const char *hostEnd = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (hostEnd)
        ptyHostEnd_ = ::open(hostEnd, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (ptyHostEnd_ < 0 || ::symlink(hostEnd, endpoints_.ptyLink.c_str()) != 0) {
        std::perror(endpoints_.ptyLink.c_str());
        if (master >= 0)
            ::close(master);
        return false;
    }
    termios tio{};
    if (tcgetattr(ptyHostEnd_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(ptyHostEnd_, TCSANOW, &tio);
    }
    return openSerial(master);
}

bool Emulator::open()
{
    if (!endpoints_.ptyLink.empty() && !openOwnPty())
        return false;
    if (!endpoints_.serialPath.empty()) {
        int fd = ::open(endpoints_.serialPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            std::perror(endpoints_.serialPath.c_str());
            return false;
        }
        openSerial(fd);
    }
    for (int port : endpoints_.tcpPorts) {
        int actual = 0;
        int fd = boundSocket(SOCK_STREAM, port, actual);
        if (fd < 0 || ::listen(fd, 8) != 0) {
            std::fprintf(stderr, "tcp port %d: %s\n", port, std::strerror(errno));
            return false;
        }
        listeners_.push_back(fd);
        listenerPorts_.push_back(actual);
    }
    if (endpoints_.udpPort >= 0) {
        udpFd_ = boundSocket(SOCK_DGRAM, endpoints_.udpPort, udpPort_);
        if (udpFd_ < 0) {
            std::fprintf(stderr, "udp port %d: %s\n", endpoints_.udpPort, std::strerror(errno));
            return false;
        }
    }
    if (!endpoints_.traceFile.empty() && !(trace_ = std::fopen(endpoints_.traceFile.c_str(), "w"))) {
        std::perror(endpoints_.traceFile.c_str());
        return false;
    }
    writeReadyFile();
    return true;
}

// One line per request, written before it is answered: a letter for the
// frame kind (S short, T three-byte, L long, R reader, M modem, X line
// text), the address, the command and the data in hexadecimal (texts as
// they are).
void Emulator::trace(const Request &r)
{
    if (!trace_)
        return;
    static const char letters[] = {'S', 'T', 'L', 'R', 'M', 'X'};
    std::fprintf(trace_, "%c %d %d ", letters[static_cast<int>(r.kind)], r.address, r.command);
    if (!r.text.empty())
        std::fputs(r.text.c_str(), trace_);
    for (uint8_t b : r.data)
        std::fprintf(trace_, "%02X", b);
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

// Tells where the emulator listens: in the ready file when one is given
// (it appears whole), else on the standard output for a person.
void Emulator::writeReadyFile()
{
    std::string text;
    for (int port : listenerPorts_)
        text += "tcp " + std::to_string(port) + "\n";
    if (udpFd_ >= 0)
        text += "udp " + std::to_string(udpPort_) + "\n";
    text += "ready\n";
    if (endpoints_.readyFile.empty()) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    std::string temp = endpoints_.readyFile + ".tmp";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), endpoints_.readyFile.c_str());
}

void Emulator::run()
{
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // Paced bytes wake on time: the default 50 us timer slack would stretch every answer.
    prctl(PR_SET_TIMERSLACK, 1UL);
    auto nextScanAt = SteadyClock::now() + std::chrono::milliseconds(endpoints_.scanIntervalMs);
    while (!stopRequested) {
        std::vector<pollfd> fds;
        for (int fd : listeners_)
            fds.push_back({fd, POLLIN, 0});
        // A stalled controller reads nothing: requests pile up in the line.
        const bool stalled = SteadyClock::now() < stalledUntil_;
        for (const Stream &s : streams_)
            fds.push_back({stalled ? -1 : s.fd, POLLIN, 0});
        if (udpFd_ >= 0)
            fds.push_back({stalled ? -1 : udpFd_, POLLIN, 0});
        int r = poll(fds.data(), fds.size(), 20);
        if (SteadyClock::now() >= nextScanAt) {
            sendScan();
            nextScanAt = SteadyClock::now() + std::chrono::milliseconds(endpoints_.scanIntervalMs);
        }
        if (r <= 0)
            continue;
        size_t i = 0;
        for (; i < listeners_.size(); ++i)
            if (fds[i].revents & POLLIN) {
                int client = ::accept4(listeners_[i], nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client >= 0) {
                    int one = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    streams_.push_back({client, true, std::make_unique<RequestParser>(model_.parserMode())});
                }
            }
        size_t streamCount = fds.size() - listeners_.size() - (udpFd_ >= 0 ? 1 : 0);
        for (size_t k = 0; k < streamCount && k < streams_.size(); ++k)
            if (fds[i + k].revents & (POLLIN | POLLHUP | POLLERR))
                serveStream(streams_[k]);
        if (udpFd_ >= 0 && (fds.back().revents & POLLIN))
            serveUdp();
        std::erase_if(streams_, [](const Stream &s) { return s.fd < 0; });
    }
}

void Emulator::serveStream(Stream &s)
{
    uint8_t buf[4096];
    ssize_t n = ::read(s.fd, buf, sizeof buf);
    if (n <= 0) {
        if (s.tcp && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
            ::close(s.fd);
            s.fd = -1;
        } else if (!s.tcp) {
            pollfd p{-1, 0, 0};
            poll(&p, 1, 10); // the other pty end is closed for now
        }
        return;
    }
    // A request's line time runs from its reading, not from when the
    // emulator has worked out its answer; requests that came together are
    // answered one after the other.
    auto received = SteadyClock::now();
    s.parser->feed(buf, static_cast<int>(n));
    while (auto request = s.parser->next()) {
        answerOn(s.fd, *request, s.tcp, nullptr, received);
        received = SteadyClock::now();
    }
}

void Emulator::serveUdp()
{
    uint8_t buf[65536];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(udpFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n <= 0)
        return;
    auto received = SteadyClock::now();
    RequestParser parser(model_.parserMode());
    parser.feed(buf, static_cast<int>(n));
    while (auto request = parser.next()) {
        answerOn(udpFd_, *request, false, &from, received);
        received = SteadyClock::now();
    }
}

void Emulator::answerOn(int fd, const Request &r, bool tcp, const sockaddr_in *to, SteadyClock::time_point received)
{
    trace(r);
    std::optional<Bytes> answer = model_.answer(r, tcp);
    writeState();
    if (answer && faults_.drops(r.command))
        return;
    if (!answer || !faults_.shape(r.address, *answer))
        return;
    // The answer starts when the request would have finished arriving.
    const auto requestTime = faults_.byteTime() * r.wireLength;
    auto start = received + requestTime;
    if (std::optional<Bytes> replay = faults_.replayBefore(*answer)) {
        send(fd, *replay, start, to);
        start = SteadyClock::now() + requestTime;
    }
    send(fd, *answer, start, to);
    if (r.command == gardix::device::CmdNextEvent && (*answer)[0] == gardix::device::LongFrame)
        if (auto stall = faults_.stallAfterEvent(); stall.count() > 0)
            stalledUntil_ = SteadyClock::now() + stall;
}

// The state and memory files are replaced whole, so that a reader never
// sees half of one.
void Emulator::writeState()
{
    if (!endpoints_.stateFile.empty())
        replaceWhenChanged(endpoints_.stateFile, model_.stateText(), state_);
    if (!endpoints_.memoryFile.empty())
        replaceWhenChanged(endpoints_.memoryFile, model_.memoryText(), memory_);
}

void Emulator::replaceWhenChanged(const std::string &path, std::string text, std::optional<std::string> &written)
{
    if (written == text)
        return;
    written = std::move(text);
    const std::string temporary = path + ".new";
    std::ofstream(temporary, std::ios::trunc) << *written;
    std::rename(temporary.c_str(), path.c_str());
}

// Paces the answer like a line of the throttled speed from `start` on:
// each byte takes its bit time.
void Emulator::send(int fd, const Bytes &bytes, SteadyClock::time_point start, const sockaddr_in *to)
{
    auto byteTime = faults_.byteTime();
    if (to) {
        std::this_thread::sleep_until(start + byteTime * static_cast<long>(bytes.size()));
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(to), sizeof *to);
        return;
    }
    auto delay = std::chrono::milliseconds(faults_.byteDelayMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        auto now = SteadyClock::now();
        size_t due = bytes.size();
        if (byteTime.count() > 0) // a byte is out once its ten bits have passed
            due = now < start ? 0 : std::min(bytes.size(), static_cast<size_t>((now - start) / byteTime));
        if (faults_.byteDelayMs > 0)
            due = std::min(due, sent + 1);
        if (now >= start && due > sent) {
            writeAll(fd, bytes.data() + sent, due - sent);
            sent = due;
            if (faults_.byteDelayMs > 0 && sent < bytes.size())
                std::this_thread::sleep_for(delay);
        } else {
            // The last byte ends the answer: the reader waits for it, so it
            // goes out on its time and not a scheduler's wake-up later.
            waitUntil(start + byteTime * static_cast<long>(sent + 1), sent + 1 == bytes.size());
        }
    }
}

void Emulator::sendScan()
{
    if (serialIndex_ < 0 || nextScan_ >= endpoints_.barcodeScans.size())
        return;
    std::string line = endpoints_.barcodeScans[nextScan_++] + "\r\n";
    writeAll(streams_[serialIndex_].fd, reinterpret_cast<const uint8_t *>(line.data()), line.size());
}

} // namespace emulator
