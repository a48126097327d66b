#pragma once
// The frame log: with "COMLOG_ON" on the host's command line every frame
// sent and received goes, time-stamped and in hexadecimal, to
// "<program's data folder>com<port>_<speed>.log", readable by its user alone.
#include <cstdint>
#include <string>
#include <vector>

namespace gardix {

constexpr char DirectionSent[] = "->";
constexpr char DirectionReceived[] = "<-";

// Starts a fresh log for this connection when the host's command line asks
// for it; a log that cannot be created is simply not written.
void openExchangeLog(int port, int speed);
void closeExchangeLog();
bool exchangeLogOpen();

// One frame line. timeOutMs >= 0 adds "/<T> ms" to the stamp (received
// frames). With maskData the frame's data bytes show as "**": the frame is
// known to carry a secret (a PIN or a key).
void logLine(const uint8_t *bytes, int count, const std::string &mark, const char *direction,
             int timeOutMs, bool maskData = false);

// The file's path for a port and speed.
std::string exchangeLogPath(int port, int speed);

// Settings of the log, for the host and for tests.
void setExchangeLogFolder(const std::string &folder);       // empty: the program's data folder
void setExchangeLogLimit(int64_t bytes);                    // the file is started again beyond this
void setHostArguments(const std::vector<std::string> &args); // default: the process's command line

} // namespace gardix
