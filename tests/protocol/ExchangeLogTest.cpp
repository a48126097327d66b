// The frame log, "COMLOG_ON": golden lines with the clock set by the test.
#include "Codecs.h"
#include "ExchangeLog.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace gardix;
using namespace gardix::testing;

namespace {

// Checks the text, size limit, location and permissions of the log of serial frames. The fixture
// points the log at a temporary folder, puts the enabling word into the host arguments and fixes
// the clock, so time stamps can be compared literally. Tests then write through a scripted line or
// by calling logLine directly, and read the file back with lines(), which splits at CRLF and drops
// an unterminated tail. These settings are shared by the whole process, so they must be in place
// before a log is opened and are put back afterwards.
std::vector<std::string> lines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> out;
    std::string text = all.str(), line;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

class ExchangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = uniqueTempFolder("gardix-log");
        setExchangeLogFolder(folder_ + "/");
        setHostArguments({"Server", "-k3", "comlog_on"});
        DateParts p;
        p.year = 2026, p.month = 12, p.day = 16, p.hour = 9, p.minute = 7, p.second = 3, p.millisecond = 45;
        TDateTime now;
        encodeDateTime(p, now);
        clock_.set(now);
        setClock(&clock_);
    }
    // The clock is detached first because clock_ dies with the fixture and the global pointer
    // would outlive it. The limit goes back to 16 MiB since one test lowers it to 300 bytes.
    void TearDown() override
    {
        setClock(nullptr);
        setHostArguments({});
        setExchangeLogLimit(16 * 1024 * 1024);
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
    ManualClock clock_{0};
};

TEST_F(ExchangeLogTest, GoldenLinesOfAnExchange)
{
    std::string path;
    {
        ScriptedSerialLine line;
        ASSERT_TRUE(line.opened);
        path = exchangeLogPath(ScriptedSerialLine::Port, 9600);
        EXPECT_EQ(path, folder_ + "/com8_9600.log");
        TDA da{};
        GetDA(&da, 5, 0);
        // One entry per try: the first call uses up the silence and the good answer, the second
        // call, with a single try, gets the answer from address 7.
        line.answerEachTry({{}, sealed({0x10, 0, 5, 0x39}), sealed({0x10, 0, 7, 0x39})});
        // Silent first try, checked second try.
        EXPECT_NE(ReadData(&da, nullptr, 0, 0x10, 57, 57, 100, 0, 0, 2, 0), nullptr);
        // A complete answer from the wrong address.
        EXPECT_EQ(ReadData(&da, nullptr, 0, 0x10, 57, 57, 100, 0, 0, 1, 0), nullptr);
    }
    auto log = lines(path);
    // The heading, then two lines for each of the three tries: the request and its outcome.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "---- Gardix 0.1.0.0 ----");
    // A request carries the address low byte first (05 00), while an answer carries it high byte
    // first (00 05).
    EXPECT_EQ(log[1], "09:07:03.045         -> 10 05 00 39 2F 13");
    EXPECT_EQ(log[2], "09:07:03.045         <-No_Answer");
    EXPECT_EQ(log[3], "09:07:03.045         -> 10 05 00 39 2F 13");
    EXPECT_EQ(log[4].substr(0, 12), "09:07:03.045");
    EXPECT_EQ(log[4].substr(12, 1), "/");
    EXPECT_EQ(log[4].substr(21), "<- 10 00 05 39 E5 13");
    // The number of milliseconds is not fixed here, so only its form is checked: " ms" must follow
    // the digits directly, without leading zeros. For 999 that is position 12 + 1 + 3 = 16.
    EXPECT_EQ(log[4].find(" ms"), log[4].find('/') + 1 + std::to_string(std::stoi(log[4].substr(13))).size());
    EXPECT_EQ(log[5], "09:07:03.045         -> 10 05 00 39 2F 13");
    EXPECT_EQ(log[6].substr(21, 25), "<-Err_Answer(DA,CMD,CRC):");
}

TEST_F(ExchangeLogTest, ReceivedLineCarriesTheTimeOutPaddedTo21)
{
    std::string path;
    {
        ScriptedSerialLine line;
        path = exchangeLogPath(ScriptedSerialLine::Port, 9600);
        // The adaptive state carries over between exchanges; starting from its defaults makes the
        // logged time-out repeatable.
        adaptiveState() = AdaptiveState{};
        TDA da{};
        GetDA(&da, 5, 0);
        line.answerEachTry({sealed({0x10, 0, 5, 0})});
        ASSERT_NE(ReadData(&da, nullptr, 0, 0x10, 0, 0, 1000, 0, 0, 1, 0), nullptr);
    }
    auto log = lines(path);
    ASSERT_EQ(log.size(), 3u);
    // The 12-character stamp and "/999 ms" take 19 places, so two spaces bring the arrow to column
    // 21, where it also stands in lines without a time-out.
    EXPECT_EQ(log[2], "09:07:03.045/999 ms  <- 10 00 05 00 C7 13");
}

TEST_F(ExchangeLogTest, WithoutTheWordNoLogIsWritten)
{
    // Must come before the line is constructed, since that is when the log would be opened.
    setHostArguments({"Server", "-k3"});
    ScriptedSerialLine line;
    EXPECT_FALSE(exchangeLogOpen());
    EXPECT_FALSE(std::filesystem::exists(exchangeLogPath(ScriptedSerialLine::Port, 9600)));
}

TEST_F(ExchangeLogTest, SecretsAreMaskedAndTheFileIsCapped)
{
    openExchangeLog(3, 19200);
    ASSERT_TRUE(exchangeLogOpen());
    const uint8_t pinWrite[] = {0x68, 0x01, 0x04, 0x68, 0x00, 0x83, 0x12, 0x34, 0x56, 0x78, 0xAA, 0x13};
    logLine(pinWrite, sizeof pinWrite, "", DirectionSent, -1, true);
    std::string path = exchangeLogPath(3, 19200);
    // The four masked bytes are the data that the length byte 04 counts; the header, the command
    // 83 and the two closing bytes stay readable.
    EXPECT_EQ(lines(path).at(1), "09:07:03.045         -> 68 01 04 68 00 83 ** ** ** ** AA 13");
    // Each of these lines takes 61 bytes with its CRLF, so the ten below come to 610 and must push
    // the file past the limit. The older text then moves to ".old", and the new file begins with
    // the heading again.
    setExchangeLogLimit(300);
    for (int i = 0; i < 10; ++i)
        logLine(pinWrite, sizeof pinWrite, "", DirectionSent, -1, false);
    closeExchangeLog();
    EXPECT_TRUE(std::filesystem::exists(path + ".old"));
    EXPECT_LE(std::filesystem::file_size(path), 300u);
    EXPECT_EQ(lines(path)[0], "---- Gardix 0.1.0.0 ----");
}

// The log shows the whole line: it lives in the program's data folder and
// only its user may read it, whatever the process's umask.
TEST_F(ExchangeLogTest, PrivateFileInTheProgramsDataFolder)
{
    // An empty folder selects the default place, which depends on XDG_DATA_HOME and the program's
    // name.
    setExchangeLogFolder({});
    const char *oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string keptXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const std::string path = exchangeLogPath(3, 19200);
    EXPECT_EQ(path, folder_ + "/" + program + "/com3_19200.log");
    // No log has been opened yet, so asking for the path is what created this folder, with access
    // for its owner only.
    EXPECT_EQ(std::filesystem::status(folder_ + "/" + program).permissions(), std::filesystem::perms::owner_all);
    // A zero umask removes no permission bits, so the 0600 checked below has to come from the way
    // the log creates its file.
    const mode_t oldMask = ::umask(0);
    openExchangeLog(3, 19200);
    ::umask(oldMask);
    EXPECT_TRUE(exchangeLogOpen());
    closeExchangeLog();
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-ID and sticky bits, so those must be clear
    // too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (oldXdg)
        setenv("XDG_DATA_HOME", keptXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
