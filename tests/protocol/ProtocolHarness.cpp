/*
 * Starts the emulator or a socat pseudo-terminal pair as child processes in temporary folders,
 * opens the library on them and reads back what was exchanged. A line object first starts its far
 * end and waits for it, then resets the library's adaptive state, maps the port where it is
 * serial, registers the recorder and opens the connection. Destruction runs the other way: the
 * connection closes while the far end still lives, then the child is ended. The adaptive state,
 * the connection and the port variables belong to the whole process, so only one line should be
 * open at a time.
 */
#include "ProtocolHarness.h"

#include "CRC.h"
#include "TransactionEngine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace gardix::testing {
namespace {

constexpr auto StartTimeout = std::chrono::seconds(5);

// Tests the condition before the first sleep, then about every 10 ms, and gives up after
// StartTimeout. The steady clock keeps a change of the system time from stretching or cutting the
// wait.
bool waitFor(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// Returns 0 when no pseudo-terminal could be opened or no byte came back; a run that breaks off
// early gives the median of the rounds it finished.
double ptyRoundTripMicros(int rounds)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char *name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
        if (master >= 0)
            ::close(master);
        return 0;
    }
    // Both ends must be raw: in the default mode the terminal would hold the byte back until a
    // line end and echo it by itself.
    for (int fd : {master, slave}) {
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    constexpr int WaitMs = 1000;
    // The device's side: every byte goes straight back.
    std::thread echo([master, rounds] {
        uint8_t b;
        for (int i = 0; i < rounds; ++i) {
            // The wait is bounded, so a lost byte ends the thread instead of blocking the join
            // below.
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, WaitMs) <= 0 || ::read(master, &b, 1) != 1 || ::write(master, &b, 1) != 1)
                return;
        }
    });
    std::vector<double> micros;
    uint8_t b = 0x55;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pollfd p{slave, POLLIN, 0};
        if (::write(slave, &b, 1) != 1 || poll(&p, 1, WaitMs) <= 0 || ::read(slave, &b, 1) != 1)
            break;
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // Exchanges leave the line idle for a while, as a host between polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(slave); // an echo still waiting sees the line hang up
    // The thread still uses the master's descriptor, so it has to end before that is closed.
    echo.join();
    ::close(master);
    if (micros.empty())
        return 0;
    // Only the middle element needs its sorted place, so a full sort is spared. With 400 rounds
    // this is index 200, the upper of the two middle values.
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    return micros[micros.size() / 2];
}

std::string uniqueTempFolder(const std::string &stem)
{
    // mkdtemp replaces the six X in place, so it needs a writable string, and creates the folder.
    // Removing it is left to the caller.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

std::string emulatorProgram() { return GARDIX_EMULATOR_PROGRAM; }

ChildProcess::ChildProcess(const std::vector<std::string> &argv)
{
    // The pointers refer to the strings in argv and end with a null, as execvp requires. The list
    // is built before the fork, so the child need not allocate memory.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    if (pid == 0) {
        // A test that crashes must not leave the child holding the test's
        // output open, or ctest waits for it until its timeout.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call. If it died between
        // the fork and that call, the child already has another parent and ends here.
        if (getppid() != parent)
            _exit(127);
        // A group of its own: a child frozen by the test (SIGSTOP) is then no
        // stopped job of the test's group, which the system hangs up when
        // the group loses its last process outside (the shell that started
        // the run ending meanwhile), ending the frozen child by SIGHUP.
        setpgid(0, 0);
        // Searches PATH, so a bare "socat" will do. It returns only on failure; _exit then skips
        // the exit handlers and buffers copied from the test. The constructor in the parent does
        // not notice, so callers wait for a sign of life.
        execvp(args[0], args.data());
        _exit(127);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() const
{
    // waitpid gives 0 only while the child lives. The call that finds it ended also collects its
    // exit status, and later calls get an error, which is false as well.
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

void ChildProcess::stop()
{
    // Makes a second call harmless: PtyPair and EmulatorProcess stop their child in their own
    // destructors, and the child's destructor calls this again.
    if (pid_ <= 0)
        return;
    // socat may miss a SIGTERM that comes while it is still setting up.
    kill(pid_, SIGTERM);
    // Grants up to 100 waits of 10 ms, about a second, before the harder signal. A child frozen by
    // SIGSTOP does not act on SIGTERM while stopped, but SIGKILL ends it.
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

void ChildProcess::signal(int number) const
{
    // The check matters: with a pid of -1, kill would signal every process the user may reach.
    if (pid_ > 0)
        kill(pid_, number);
}

PtyPair::PtyPair()
    : folder_(uniqueTempFolder("gardix-pty")), a_(folder_ + "/device"), b_(folder_ + "/host"),
      socat_({"socat", "pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_})
{
    // socat makes the two links one after the other, so both have to be there before either end is
    // opened.
    if (!waitFor([this] { return std::filesystem::exists(a_) && std::filesystem::exists(b_); }))
        throw std::runtime_error("socat made no pseudo-terminals");
}

PtyPair::~PtyPair()
{
    // Stopped here and not left to the member's destructor, which would run only after the folder
    // is gone.
    socat_.stop();
    std::filesystem::remove_all(folder_);
}

EmulatorProcess::EmulatorProcess(std::vector<std::string> args)
    : folder_(uniqueTempFolder("gardix-emu")), readyFile_(folder_ + "/ready"),
      process_([&] {
          args.insert(args.begin(), {emulatorProgram(), "--ready-file", readyFile_});
          return args;
      }())
{
    // A child that ends early stops the wait at once instead of using up the timeout; the second
    // look for the file tells that case from a good start.
    if (!waitFor([this] { return std::filesystem::exists(readyFile_) || !process_.running(); })
        || !std::filesystem::exists(readyFile_))
        throw std::runtime_error("the emulator did not start");
    std::ifstream in(readyFile_);
    std::string kind;
    int port;
    // Reads pairs of a kind and a port up to the word "ready": "tcp 40001 ready" gives one TCP
    // port, 40001. Any kind other than tcp sets the UDP port.
    while (in >> kind && kind != "ready" && in >> port)
        (kind == "tcp" ? tcpPorts_.push_back(port) : void(udpPort_ = port));
}

EmulatorProcess::~EmulatorProcess()
{
    process_.stop();
    std::filesystem::remove_all(folder_);
}

void EmulatorProcess::freeze() const { process_.signal(SIGSTOP); }

void EmulatorProcess::thaw() const { process_.signal(SIGCONT); }

void mapComPort(int port, const std::string &device)
{
    // Port 7 becomes GARDIX_COM7. An earlier value is replaced, so lines that follow each other on
    // one port each get their own device; the call has to come before OpenConnection.
    setenv(("GARDIX_COM" + std::to_string(port)).c_str(), device.c_str(), 1);
}

int32_t CallbackRecorder::callback(void *, uintptr_t, intptr_t code, intptr_t info)
{
    // The pointer was handed to InitConnection as a number and comes back here, so the recorder
    // must outlive the connection. The line classes close it in their destructor bodies, before
    // their members go.
    auto *self = reinterpret_cast<CallbackRecorder *>(info);
    self->codes.push_back(code);
    // -1 tells the library to go on and 0 to stop; without an answer function it goes on.
    return !self->answer || self->answer(code) ? -1 : 0;
}

std::vector<intptr_t> CallbackRecorder::folded() const
{
    std::vector<intptr_t> out;
    for (intptr_t c : codes)
        if (c != 5 || out.empty() || out.back() != 5)
            out.push_back(c);
    return out;
}


std::vector<uint8_t> sealed(std::vector<uint8_t> frame)
{
    // The CRC starts at 0 and runs over the frame in order; the end mark is not part of it. An
    // empty frame gives 00 13.
    int crc = 0;
    for (uint8_t b : frame)
        crc = CRC8(b, crc);
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(0x13);
    return frame;
}

EmulatedSerialLine::EmulatedSerialLine(std::vector<std::string> args, uint8_t connectionType, int speed)
    : folder_(uniqueTempFolder("gardix-line")), emulator_([&] {
          args.insert(args.begin(), {"--pty", folder_ + "/line"});
          return args;
      }())
{
    // This state outlasts a line object; without the reset, what an earlier test left there would
    // carry over into this one.
    adaptiveState() = AdaptiveState{};
    mapComPort(Port, folder_ + "/line");
    TDA def{};
    InitConnection(&def, connectionType, &CallbackRecorder::callback, reinterpret_cast<intptr_t>(&recorder));
    opened = OpenConnection(Port, speed) == -1;
}

EmulatedSerialLine::~EmulatedSerialLine()
{
    CloseConnection();
    std::filesystem::remove_all(folder_);
}

namespace {
const int32_t Loopback = 127 | 1 << 24; // 127.0.0.1, first part in the lowest byte
}

EmulatedTcpLine::EmulatedTcpLine(std::vector<std::string> args)
    : emulator_([&] {
          args.insert(args.begin(), {"--tcp", "0"});
          return args;
      }())
{
    adaptiveState() = AdaptiveState{};
    // Takes the port from the running emulator, which is started with port 0 and reports the real
    // one in its ready file.
    TDA def = device(0);
    InitConnection(&def, 2, &CallbackRecorder::callback, reinterpret_cast<intptr_t>(&recorder));
    opened = OpenConnection(0, 0) == -1;
}

EmulatedTcpLine::~EmulatedTcpLine() { CloseConnection(); }

TDA EmulatedTcpLine::device(uint16_t address) const
{
    TDA da{};
    GetDAI(&da, address, Loopback, static_cast<uint16_t>(emulator_.tcpPort()), 0);
    return da;
}

EmulatorTrace::EmulatorTrace() : folder_(uniqueTempFolder("gardix-trace")), path_(folder_ + "/trace") {}

EmulatorTrace::~EmulatorTrace() { std::filesystem::remove_all(folder_); }

std::string hexText(const uint8_t *bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<std::string> shownRequests(const std::vector<TracedRequest> &requests)
{
    std::vector<std::string> out;
    // The address is left out. A request without data keeps the space after its command, hence "S
    // 1 " in the expected lists.
    for (const TracedRequest &r : requests)
        out.push_back(std::string(1, r.kind) + " " + std::to_string(r.command) + " " + r.data);
    return out;
}

std::vector<std::string> EmulatorTrace::with(std::vector<std::string> args) const
{
    args.insert(args.end(), {"--trace", path_});
    return args;
}

// Reads the whole file afresh at each call. A line without a data field leaves data empty, and a
// file not yet made gives an empty list.
std::vector<TracedRequest> EmulatorTrace::requests() const
{
    std::vector<TracedRequest> out;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TracedRequest r;
        fields >> r.kind >> r.address >> r.command >> r.data;
        out.push_back(r);
    }
    return out;
}

std::vector<TracedRequest> EmulatorTrace::since(size_t from) const
{
    std::vector<TracedRequest> all = requests();
    // A start beyond the end is cut to the size and gives an empty list.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
}

TDA EmulatedSerialLine::device(uint16_t address) const
{
    TDA da{};
    GetDA(&da, address, 0);
    return da;
}

ScriptedSerialLine::ScriptedSerialLine(uint8_t connectionType, int speed) : pty_(std::make_unique<PtyPair>())
{
    adaptiveState() = AdaptiveState{};
    deviceFd_ = ::open(pty_->deviceEnd().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    tcgetattr(deviceFd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(deviceFd_, TCSANOW, &tio);
    mapComPort(Port, pty_->hostEnd());
    TDA def{};
    InitConnection(&def, connectionType, &CallbackRecorder::callback, reinterpret_cast<intptr_t>(&recorder));
    opened = OpenConnection(Port, speed) == -1;
    // Plays the script from inside the library's own callback, so the answers need no second
    // thread. It is set after the opening, so reports made while opening use up no answers.
    recorder.answer = [this](intptr_t code) {
        constexpr int WaitsBetweenPieces = 3;
        if (code == CodeTry) {
            thisTry_ = nullptr;
            waitsThisTry_ = 0;
        }
        if (code != CodeWaiting)
            return true;
        // The next answer is taken at the first wait of a try, so a try that never waits uses none
        // up. Once the script has run out, tries stay unanswered.
        if (waitsThisTry_ == 0 && tryIndex_ < script_.size())
            thisTry_ = &script_[tryIndex_++];
        const int wait = waitsThisTry_++;
        // Pieces go out at waits 0, 3 and 6 of a try: at wait 3, 3 / 3 = 1 picks the second piece.
        if (thisTry_ && wait % WaitsBetweenPieces == 0 && size_t(wait / WaitsBetweenPieces) < thisTry_->size())
            answer((*thisTry_)[wait / WaitsBetweenPieces]);
        return true;
    };
}

ScriptedSerialLine::~ScriptedSerialLine()
{
    CloseConnection();
    if (deviceFd_ >= 0)
        ::close(deviceFd_);
}

// The bytes pass through socat on their way: they are taken until the line
// has been quiet for a while.
std::vector<uint8_t> ScriptedSerialLine::received()
{
    constexpr int QuietMs = 250; // socat relays late on a loaded machine
    std::vector<uint8_t> out;
    uint8_t buf[512];
    // After breakLine the descriptor is -1, which poll ignores: the call then waits out the quiet
    // time and returns nothing.
    pollfd p{deviceFd_, POLLIN, 0};
    while (poll(&p, 1, QuietMs) > 0) {
        ssize_t n = ::read(deviceFd_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void ScriptedSerialLine::answer(const std::vector<uint8_t> &bytes)
{
    // An empty answer sends nothing, so a script can leave a try without reply.
    if (!bytes.empty())
        (void)!::write(deviceFd_, bytes.data(), bytes.size());
}

void ScriptedSerialLine::answerEachTry(std::vector<std::vector<uint8_t>> answers)
{
    // Load a script only between exchanges, as thisTry_ points into it during a try. The answers
    // {empty, reply} leave the first try silent and serve the second.
    script_.clear();
    for (std::vector<uint8_t> &a : answers)
        script_.push_back({std::move(a)});
    tryIndex_ = 0;
}

void ScriptedSerialLine::answerInPieces(std::vector<std::vector<uint8_t>> pieces)
{
    // One entry holding all the pieces: only the first try is answered, and a repeat finds the
    // script used up.
    script_ = {std::move(pieces)};
    tryIndex_ = 0;
}

void ScriptedSerialLine::breakLine()
{
    ::close(deviceFd_);
    // Keeps the destructor from closing the descriptor twice. Dropping the pair then ends socat,
    // and with it the library's end of the line.
    deviceFd_ = -1;
    pty_.reset();
}

} // namespace gardix::testing
