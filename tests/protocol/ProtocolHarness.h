#pragma once
// What the protocol tests and the line benchmark stand on: a socat
// pseudo-terminal pair, the controller emulator as a child process, and a
// recorder for the library's callback.
#include "Gardix.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gardix::testing {

// A child process, ended (SIGTERM, then waited for) when this goes.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string> &argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    bool running() const;
    void stop();
    void signal(int number) const;

private:
    int pid_ = -1;
};

// Two linked pseudo-terminals: bytes written to one end come out of the other.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;
    const std::string &deviceEnd() const { return a_; } // the emulator's side
    const std::string &hostEnd() const { return b_; }   // the library's side

private:
    std::string folder_;
    std::string a_, b_;
    ChildProcess socat_;
};

// The emulator, started with the given arguments; waits until it listens.
class EmulatorProcess
{
public:
    explicit EmulatorProcess(std::vector<std::string> args);
    ~EmulatorProcess();
    int tcpPort(int index = 0) const { return tcpPorts_.at(index); }
    int udpPort() const { return udpPort_; }
    // A controller that stops answering, its connections held (SIGSTOP),
    // and goes on where it stood (SIGCONT).
    void freeze() const;
    void thaw() const;

private:
    std::string folder_;
    std::string readyFile_;
    std::vector<int> tcpPorts_;
    int udpPort_ = -1;
    ChildProcess process_;
};

// Maps serial port number `port` to a device path for the library.
void mapComPort(int port, const std::string &device);

// Records the codes the library reports; `answer` decides each answer
// (default: go on).
struct CallbackRecorder
{
    std::vector<intptr_t> codes;
    std::function<bool(intptr_t)> answer;
    static int32_t callback(void *, uintptr_t, intptr_t code, intptr_t info);
    // The codes with runs of code 5 folded into one.
    std::vector<intptr_t> folded() const;
};

std::string uniqueTempFolder(const std::string &stem);

// The median time, in microseconds, of a byte sent over a pseudo-terminal
// of its own and echoed back, the line idle a millisecond between: about
// what every exchange with the emulator costs above the line's bound, on
// this machine, now (the kernel hands pty bytes over through a worker).
double ptyRoundTripMicros(int rounds = 400);
std::string emulatorProgram();


// One request as the emulator's trace shows it.
struct TracedRequest
{
    char kind = 0;    // S short, T three-byte, L long, R reader, M modem, X line text
    int address = 0;
    int command = 0;
    std::string data; // upper-case hexadecimal
};

// Bytes as upper-case hexadecimal, as the trace writes them.
std::string hexText(const uint8_t *bytes, size_t count);
// Requests as "<kind> <command> <data>" lines, for comparing with a table.
std::vector<std::string> shownRequests(const std::vector<TracedRequest> &requests);

// A trace file for the emulator ("--trace"): what it received, in order.
class EmulatorTrace
{
public:
    EmulatorTrace();
    ~EmulatorTrace();
    EmulatorTrace(const EmulatorTrace &) = delete;
    EmulatorTrace &operator=(const EmulatorTrace &) = delete;
    // Emulator arguments with the trace switch added.
    std::vector<std::string> with(std::vector<std::string> args) const;
    std::vector<TracedRequest> requests() const;
    // The requests after the first `from`.
    std::vector<TracedRequest> since(size_t from) const;

private:
    std::string folder_, path_;
};

// The library opened on a line that the emulator serves.
class EmulatedLineBase
{
public:
    virtual ~EmulatedLineBase() = default;
    virtual TDA device(uint16_t address) const = 0;
    CallbackRecorder recorder;
    bool opened = false;
};

// ... on a serial line: a pseudo-terminal the emulator holds, with no
// relay between, so that the line's timing is the emulator's own.
class EmulatedSerialLine : public EmulatedLineBase
{
public:
    static constexpr int Port = 7;
    EmulatedSerialLine(std::vector<std::string> emulatorArgs, uint8_t connectionType, int speed);
    ~EmulatedSerialLine() override;
    TDA device(uint16_t address) const override;

private:
    std::string folder_; // holds the link to the line's end
    EmulatorProcess emulator_;
};

// ... over TCP (connection type 2) on the loopback address.
class EmulatedTcpLine : public EmulatedLineBase
{
public:
    explicit EmulatedTcpLine(std::vector<std::string> emulatorArgs);
    ~EmulatedTcpLine() override;
    TDA device(uint16_t address) const override;

private:
    EmulatorProcess emulator_;
};

// The library opened on a serial line whose other end the test plays itself.
class ScriptedSerialLine
{
public:
    static constexpr int Port = 8;
    explicit ScriptedSerialLine(uint8_t connectionType = 0, int speed = 9600);
    ~ScriptedSerialLine();
    // Bytes the device end received so far.
    std::vector<uint8_t> received();
    // Writes bytes as the device.
    void answer(const std::vector<uint8_t> &bytes);
    // Answers with the given bytes at the first wait report of each try.
    void answerEachTry(std::vector<std::vector<uint8_t>> answers);
    // Answers the first try in pieces: the first at its first wait report,
    // each next one a few wait reports (read waits) later, so that they
    // reach the library in separate reads.
    void answerInPieces(std::vector<std::vector<uint8_t>> pieces);
    CallbackRecorder recorder;
    bool opened = false;
    void breakLine();

private:
    std::unique_ptr<PtyPair> pty_;
    int deviceFd_ = -1;
    // Per try, the pieces of its answer.
    std::vector<std::vector<std::vector<uint8_t>>> script_;
    size_t tryIndex_ = 0;
    const std::vector<std::vector<uint8_t>> *thisTry_ = nullptr;
    int waitsThisTry_ = 0;
};

// Seals a frame the way a device does: CRC-8 and the end mark appended.
std::vector<uint8_t> sealed(std::vector<uint8_t> frame);

} // namespace gardix::testing
