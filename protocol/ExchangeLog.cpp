/*
 * Writes an optional text log of the frames on one connection. Opening closes any earlier log,
 * looks for the switch in the host's arguments, fixes the path and creates a fresh file; logLine
 * then turns a frame into one line, makes room for it if needed and appends it. A non-null logFile
 * is the one sign that logging is on, so logLine returns at once while it is null. Changed
 * arguments or folder reach a running log only when it is reopened, a changed limit with the next
 * line.
 */
#include "ExchangeLog.h"

#include "GardixClock.h"
#include "Codecs.h"
#include "DeviceConstants.h"
#include "Frame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GARDIX_VERSION_TEXT
#define GARDIX_VERSION_TEXT "0.0.0.0"
#endif

namespace gardix {
namespace {

constexpr char InternalName[] = "Gardix";
constexpr char LogSwitch[] = "COMLOG_ON";
constexpr int StampWidth = 21;
constexpr int64_t DefaultLimit = 16 * 1024 * 1024;

std::FILE *logFile = nullptr;
std::string logPath;
int64_t logLimit = DefaultLimit;
std::optional<std::string> folderOverride;
std::optional<std::vector<std::string>> argumentsOverride;

// The kernel ends each argument with a zero byte, which serves as the separator here. If the file
// cannot be read the list is empty, and no log is asked for.
std::vector<std::string> processArguments()
{
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

bool commandLineAsksForLog()
{
    auto args = argumentsOverride ? *argumentsOverride : processArguments();
    // Each argument is taken by value, so upper-casing changes only a copy. The switch may stand
    // anywhere in an argument: "/comlog_on" matches too.
    return std::any_of(args.begin(), args.end(), [](std::string a) {
        std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::toupper(c); });
        return a.find(LogSwitch) != std::string::npos;
    });
}

std::string programName()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(InternalName) : exe.filename().string();
}

// The program's own data folder, the one its other per-user files use:
// "$XDG_DATA_HOME/<program>/" (default ~/.local/share), private to the user.
std::string dataFolder()
{
    // An override is used exactly as given, and the file name is appended directly: "/tmp/x/"
    // gives "/tmp/x/com1_9600.log", but "/tmp/x" gives "/tmp/xcom1_9600.log".
    if (folderOverride)
        return *folderOverride;
    std::filesystem::path base;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    std::filesystem::path folder = base / programName();
    std::error_code ec;
    // Errors of both steps are left to show up when the log file itself is opened. A program
    // folder that already exists keeps its mode.
    std::filesystem::create_directories(base, ec);
    ::mkdir(folder.c_str(), 0700);
    return folder.string() + "/";
}

std::string header()
{
    return std::string("---- ") + InternalName + " " + GARDIX_VERSION_TEXT + " ----\r\n";
}

// The log shows every frame of the line: created private (0600) from its
// first byte, never opened through a file or link someone else put there.
bool startFile()
{
    // O_EXCL makes this fail while the path exists, so callers must first remove or rename the
    // previous file.
    int fd = ::open(logPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    logFile = ::fdopen(fd, "w+b");
    if (!logFile) {
        ::close(fd);
        return false;
    }
    std::fputs(header().c_str(), logFile);
    std::fflush(logFile);
    return true;
}

// Past the limit the log moves to "<name>.old" and starts again, so the
// newest exchanges are always kept and the disk never fills.
void keepWithinLimit(size_t adding)
{
    // The position is the file's size, since the header and every line are written at the end.
    long size = std::ftell(logFile);
    if (size < 0 || size + static_cast<int64_t>(adding) <= logLimit)
        return;
    std::fclose(logFile);
    std::error_code ec;
    std::filesystem::rename(logPath, logPath + ".old", ec);
    if (ec)
        std::filesystem::remove(logPath, ec);
    // The old handle is already closed, and a failed open leaves logFile untouched; without the
    // reset it would dangle.
    if (!startFile())
        logFile = nullptr;
}

std::string stamp(int timeOutMs)
{
    DateParts p = decodeDateTime(clock().now());
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.millisecond);
    std::string s = text;
    // A time-out of 300 gives "12:34:56.789/300 ms", 19 characters, padded with two spaces to 21
    // so that the directions line up. Longer stamps are not cut.
    if (timeOutMs >= 0)
        s += "/" + std::to_string(timeOutMs) + " ms";
    if (s.size() < StampWidth)
        s.append(StampWidth - s.size(), ' ');
    return s;
}

// Data bytes of a frame: after the head, before seal and end mark.
std::pair<int, int> dataRange(const uint8_t *bytes, int count)
{
    using namespace gardix::device;
    using gardix::frame::ReaderFrameLength;
    int start;
    switch (bytes[0]) {
    case LongFrame: start = 6; break;
    case ThreeByteFrame: start = count == ReaderFrameLength ? 3 : 4; break; // reader requests start 0xA2 too
    case ReaderFrame: start = 3; break;
    default: return {0, count}; // texts: all of it
    }
    // Half-open range: a 15-byte reader frame gives 3 to 13, its ten data bytes, leaving CRC and
    // end mark readable.
    return {start, count - 2};
}

} // namespace

std::string exchangeLogPath(int port, int speed)
{
    char name[64];
    std::snprintf(name, sizeof name, "com%d_%d.log", port, speed);
    return dataFolder() + name;
}

void openExchangeLog(int port, int speed)
{
    closeExchangeLog();
    if (!commandLineAsksForLog())
        return;
    logPath = exchangeLogPath(port, speed);
    std::error_code ec;
    std::filesystem::remove(logPath, ec);
    startFile();
}

void closeExchangeLog()
{
    if (logFile)
        std::fclose(logFile);
    logFile = nullptr;
}

bool exchangeLogOpen() { return logFile != nullptr; }

void logLine(const uint8_t *bytes, int count, const std::string &mark, const char *direction,
             int timeOutMs, bool maskData)
{
    if (!logFile)
        return;
    std::string line = stamp(timeOutMs) + direction + mark;
    // An empty frame must not reach dataRange, which reads the first byte. The range 0 to 0 masks
    // nothing.
    auto [maskFrom, maskTo] = maskData && count > 0 ? dataRange(bytes, count) : std::pair{0, 0};
    char hex[4];
    for (int i = 0; i < count; ++i) {
        if (i >= maskFrom && i < maskTo) {
            line += " **";
            continue;
        }
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    line += "\r\n";
    keepWithinLimit(line.size());
    // Starting the file again may have failed and ended the log.
    if (!logFile)
        return;
    std::fseek(logFile, 0, SEEK_END);
    std::fputs(line.c_str(), logFile);
    std::fflush(logFile);
}

void setExchangeLogFolder(const std::string &folder)
{
    if (folder.empty())
        folderOverride.reset();
    else
        folderOverride = folder;
}
void setExchangeLogLimit(int64_t bytes) { logLimit = bytes; }
void setHostArguments(const std::vector<std::string> &args) { argumentsOverride = args; }

} // namespace gardix
