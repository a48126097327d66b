#pragma once
// The emulator's event loop: a serial line (a pseudo-terminal end), TCP
// ports and a UDP port, all answered by one controller model.
#include "ControllerModel.h"
#include "LineFaults.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace emulator {

struct EndpointSetup
{
    std::string serialPath;
    std::string ptyLink;       // a pseudo-terminal of the emulator's own, its other end linked here
    std::vector<int> tcpPorts; // 0: any free port
    int udpPort = -1;          // -1: none, 0: any free port
    std::string readyFile;     // written once listening: "tcp <port>" / "udp <port>" lines
    std::string traceFile;     // each request as a line: kind, address, command, data
    std::string stateFile;     // what the device commands set, rewritten whole before each answer
    std::string memoryFile;    // each panel's memory and counts, rewritten whole before each answer
    std::vector<std::string> barcodeScans;
    int scanIntervalMs = 200;
};

class Emulator
{
public:
    Emulator(ControllerModel &model, LineFaults faults, EndpointSetup endpoints);
    ~Emulator();
    // Opens the endpoints; false with a message on stderr when one fails.
    bool open();
    // Serves until SIGTERM or SIGINT.
    void run();

private:
    struct Stream
    {
        int fd;
        bool tcp;
        std::unique_ptr<RequestParser> parser;
    };

    bool openSerial(int fd);
    bool openOwnPty();
    void serveStream(Stream &s);
    void serveUdp();
    // `received`: when the request was read off the line.
    void answerOn(int fd, const Request &r, bool tcp, const sockaddr_in *to,
                  std::chrono::steady_clock::time_point received);
    void send(int fd, const Bytes &bytes, std::chrono::steady_clock::time_point start, const sockaddr_in *to);
    void sendScan();
    void writeReadyFile();
    void trace(const Request &r);
    void writeState();
    void replaceWhenChanged(const std::string &path, std::string text, std::optional<std::string> &written);

    ControllerModel &model_;
    LineFaults faults_;
    EndpointSetup endpoints_;
    std::vector<int> listeners_;
    std::vector<int> listenerPorts_;
    std::vector<Stream> streams_;
    int serialIndex_ = -1;
    int ptyHostEnd_ = -1; // kept open so that the line stays up between the library's opens
    int udpFd_ = -1;
    int udpPort_ = 0;
    size_t nextScan_ = 0;
    std::FILE *trace_ = nullptr;
    std::optional<std::string> state_; // the state last written
    std::optional<std::string> memory_; // the memory last written
    std::chrono::steady_clock::time_point stalledUntil_{};
};

} // namespace emulator
