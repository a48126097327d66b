// The line facade against the controller emulator and the protocol
// library's own reports: opening, the speed and port search, the callback.
#include "Clock.h"
#include "CommonTexts.h"
#include "ControllerTree.h"
#include "ControllerLine.h"
#include "GardixClock.h"
#include "LineTime.h"
#include "ProtocolHarness.h"

#include <QCoreApplication>
#include <QStringList>

#include <climits>
#include <memory>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

const int32_t Loopback = 127 | 1 << 24;

// A host that records what the line tells it.
class TestHost : public TLineHost
{
public:
    bool IsPaused() const override { return paused || (pauseWhen && pauseWhen()); }
    void SendToParent(int value, int kind) override { reports.push_back({value, kind}); }
    void PostStateRow(int event, int pObject, int info, int misc) override
    {
        stateRows << QStringLiteral("%1 %2 %3 %4").arg(event).arg(pObject).arg(info).arg(misc);
    }
    void StoreControllerType(int type) override { storedType = type; }
    void LineOpened() override { ++opened; }
    void LineLost() override { ++lost; }

    bool paused = false;
    std::function<bool()> pauseWhen;
    std::vector<std::pair<int, int>> reports;
    QStringList stateRows;
    int storedType = -1, opened = 0, lost = 0;
};

// Each attempt to open the line, as "port:speed".
void recordAttempts(TControllerLine &line, QStringList &tried)
{
    auto shown = std::make_shared<QString>();
    line.SetChangedHook([&line, &tried, shown] {
        if (line.LineText() != *shown && line.LineText().endsWith(QStringLiteral("...")))
            tried << QStringLiteral("%1:%2").arg(line.ComPort()).arg(line.LineText().split(QLatin1Char(' '))[1]);
        *shown = line.LineText();
    });
}

// A line over TCP to the emulator, configured for controller `id`.
struct TcpLine
{
    explicit TcpLine(int id)
    {
        TDA da{};
        GetDAI(&da, 0, Loopback, uint16_t(emulator.tcpPort()), 0);
        line.Configure(id, 2, da, 0);
    }
    EmulatorProcess emulator{{"--tcp", "0", "--line", "2", "--panel", "1:0"}};
    TestHost host;
    TControllerLine line{host, AppClock()};
};

TEST(ControllerLine, OpensATcpLineAndNamesThePeer)
{
    TcpLine tcp(1);
    TControllerLine &line = tcp.line;
    TestHost &host = tcp.host;
    ASSERT_TRUE(line.ConnectCOM());
    EXPECT_FALSE(line.NoLink(true));
    EXPECT_TRUE(line.LineText().contains(QStringLiteral("127.0.0.1"))) << qPrintable(line.LineText());
    EXPECT_EQ(host.opened, 1);
    ASSERT_GE(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[host.reports.size() - 2].second, 4);
    EXPECT_EQ(host.reports.back().second, 5);

    line.Close();
    EXPECT_TRUE(line.NoLink(false));
}

// No port answers: the speeds run down from the one in use, round to the
// top, then the next port of the list starts again from that speed.
TEST(ControllerLine, SearchesSpeedsThenTheNextPort)
{
    mapComPort(41, "/nonexistent/gardix-41");
    mapComPort(42, "/nonexistent/gardix-42");
    TestHost host;
    TControllerLine line(host, AppClock());
    QStringList tried;
    recordAttempts(line, tried);
    host.pauseWhen = [&] { return tried.size() >= 10; };
    line.Configure(1, 0, TDA{}, 41);
    line.SetPorts({41, 42});
    line.SetAutoconnect(true);
    line.SetSerialSpeed(38400);
    EXPECT_FALSE(line.ConnectCOM());
    EXPECT_EQ(tried, QStringList({"41:38400", "41:19200", "41:9600", "41:4800", "41:2400", "41:1200", "41:115200",
                                  "41:57600", "42:38400", "42:19200"}));
    EXPECT_TRUE(line.NoLink(false)) << "a search without success leaves no line";
}

// A portable reader's base answers only while a reader stands on it: one
// round of the speeds and the search gives way to the tick.
TEST(ControllerLine, AReadersBaseIsSearchedOneRoundPerCall)
{
    mapComPort(43, "/nonexistent/gardix-43");
    TestHost host;
    TControllerLine line(host, AppClock());
    QStringList tried;
    recordAttempts(line, tried);
    host.pauseWhen = [&] { return tried.size() >= 20; }; // a search that never ends stops here
    line.Configure(1, PortableReaderLine, TDA{}, 43);
    line.SetSerialSpeed(9600);
    EXPECT_FALSE(line.ConnectCOM());
    EXPECT_EQ(tried, QStringList({"43:9600", "43:4800", "43:2400", "43:1200", "43:115200", "43:57600", "43:38400",
                                  "43:19200"}));
    EXPECT_TRUE(line.NoLink(false));
}

TEST(ControllerLine, ControllerOfType1NeverOpens)
{
    TestHost host;
    TControllerLine line(host, AppClock());
    line.Configure(1, 1, TDA{}, 0);
    EXPECT_FALSE(line.OpenCOM(9600));
}

// While a line lives, the protocol library stamps and counts on the line's
// clock; afterwards on its own again.
TEST(ControllerLine, TheLibraryGoesByTheLinesClock)
{
    TestHost host;
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 15)), 5000};
    {
        TControllerLine line(host, clock);
        EXPECT_EQ(FromTDateTime(gardix::clock().now()), clock.now());
        clock.advance(250);
        EXPECT_EQ(gardix::clock().tickMs(), 5250);
    }
    EXPECT_LT(std::abs(FromTDateTime(gardix::clock().now()).secsTo(QDateTime::currentDateTime())), 5);
}

// The library's reports by code: the light, the parent's report, the
// panel's fault count and the time-out, which changes at most once in 10 s.
TEST(ControllerLine, ReportsOfTheExchange)
{
    TestHost host;
    ManualClock clock{QDateTime()};
    TControllerLine line(host, clock);
    TControllerTree tree;
    tree.PlacePanel(3)->ID = 30;
    line.SetTree(&tree);
    line.Configure(7, 2, TDA{}, 0);

    struct Case
    {
        int code;
        int light; // 0: unchanged
        int parentKind;
    };
    for (const Case &c : {Case{0, 7927, 0}, Case{1, 7928, 1}, Case{-1, 7929, -1}, Case{-3, 7927, 0}}) {
        host.reports.clear();
        line.COMReport(3, c.code);
        EXPECT_EQ(ExchangeMarkText(line.Light()), GetStr(c.light)) << c.code;
        ASSERT_EQ(host.reports.size(), 1u) << c.code;
        EXPECT_EQ(host.reports[0], std::make_pair(3, c.parentKind)) << c.code;
    }
    EXPECT_EQ(tree.PanelAt(3)->Params[31], 2) << "a bad answer and a late no-answer count as faults";
    EXPECT_EQ(host.stateRows, QStringList({"-94 30 0 1", "-94 30 0 2"}));

    host.stateRows.clear();
    clock.advance(1000);
    line.COMReport(3, -30500);
    EXPECT_EQ(line.TimeOut(), 500);
    EXPECT_EQ(line.TimeOutErrors(), 2);
    EXPECT_EQ(line.TimeOutText(), QString::asprintf(GetStr(7932).toUtf8().constData(), 500, 2));
    clock.advance(4000);
    line.COMReport(3, -10200);
    EXPECT_EQ(line.TimeOut(), 500) << "the stored pair waits ten seconds";
    clock.advance(6000);
    line.COMReport(3, -10200);
    EXPECT_EQ(line.TimeOut(), 200);
    EXPECT_EQ(line.TimeOutErrors(), 0);
    EXPECT_EQ(host.stateRows, QStringList({"-97 7 500 2", "-97 7 200 0"}));

    // Codes that only mark time leave everything as it was.
    host.reports.clear();
    for (int code : {2, 3, 4, 5, INT_MAX, INT_MIN})
        EXPECT_FALSE(line.COMReport(3, code)) << "no line: the exchange is told to stop";
    EXPECT_TRUE(host.reports.empty());
}

TEST(ControllerLine, ABrokenLineIsClosedAndReported)
{
    TcpLine tcp(5);
    TControllerLine &line = tcp.line;
    TestHost &host = tcp.host;
    ASSERT_TRUE(line.ConnectCOM());
    EXPECT_TRUE(line.COMReport(1, 1)) << "a usable line lets the exchange go on";
    host.reports.clear();
    EXPECT_FALSE(line.COMReport(1, -2));
    EXPECT_TRUE(line.NoLink(false));
    EXPECT_EQ(host.lost, 1);
    EXPECT_EQ(host.reports, (std::vector<std::pair<int, int>>{{1, -2}}));
    EXPECT_EQ(host.stateRows, QStringList({"-102 5 1 0"}));
}

} // namespace
