// Packet statistics: counters per address and the bars of the five charts
// as reports arrive, selections rebuild, and the clearing.
#include "HardStatistics.h"

#include <gtest/gtest.h>

namespace {

double value(const TBarSeries &series, int position)
{
    // A missing bar gives -1, which no counter reaches, so a test can tell "no bar" from a bar
    // that stands at 0.
    const TBar *bar = series.At(position);
    return bar ? bar->Value : -1;
}

// One controller with panels 5 and 7 named.
THardStatistics oneController()
{
    THardStatistics statistics;
    // The index is the address: eight entries cover 0 to 7, and the empty ones are addresses
    // without a device.
    statistics.DevNames = {QStringLiteral("Controller"), {}, {}, {}, {}, QStringLiteral("P (05h)"), {},
                           QStringLiteral("Q (07h)")};
    // Sizes the counters to DevNames, so it has to follow the assignment of the names and come
    // before the first report.
    statistics.FitCounters();
    // The speed also serves as the position of the bars in the panel chart, which is why tests
    // look them up at 9600.
    statistics.NetSpeed = 9600;
    return statistics;
}

TEST(HardStatisticsTest, GoodAndBadReportsOfAPanelStandOnTheControllerAndPanelCharts)
{
    THardStatistics statistics = oneController();
    // Selecting the panel first lets the panel chart follow the two reports as they arrive. The
    // selection after the reports is covered by the last test of this group.
    statistics.ShowPanel(5);
    statistics.AddHardInfo(5, 3, 0, QString());
    statistics.AddHardInfo(5, 0, 2, QString());
    EXPECT_EQ(value(statistics.Controller.First, 5), 3);
    EXPECT_EQ(value(statistics.Controller.Second, 5), 2);
    EXPECT_EQ(value(statistics.Panel.First, 9600), 3);
    EXPECT_EQ(value(statistics.Panel.Second, 9600), 2);
    EXPECT_EQ(statistics.Panel.First.At(9600)->Label, QStringLiteral("9600"));
    EXPECT_EQ(value(statistics.Hard.First, 5), 3) << "the group chart of one controller stands at the address";
    EXPECT_EQ(statistics.Controller.First.At(5)->Label, QStringLiteral("P (05h)"));
}

TEST(HardStatisticsTest, ABadReportAloneAddsTheGoodBarWithItsCounterBesideIt)
{
    THardStatistics statistics = oneController();
    // With no good packet yet, the good bar is still created at 0, so that both series have a bar
    // at position 7.
    statistics.AddHardInfo(7, 0, 1, QString());
    EXPECT_EQ(value(statistics.Controller.First, 7), 0);
    EXPECT_EQ(value(statistics.Controller.Second, 7), 1);
    statistics.AddHardInfo(7, 4, 0, QString());
    statistics.AddHardInfo(7, 0, 1, QString());
    EXPECT_EQ(value(statistics.Controller.First, 7), 4) << "an existing good bar keeps its value";
    EXPECT_EQ(value(statistics.Controller.Second, 7), 2);
}

TEST(HardStatisticsTest, InAGroupTheGroupChartCountsTheNamedAddressesUpToTheDevice)
{
    THardStatistics statistics;
    statistics.Group = true;
    // 131 entries make 130 the last valid index; only 1 and 130 get names.
    statistics.DevNames.assign(131, QString());
    statistics.DevNames[1] = QStringLiteral("A (01h)");
    statistics.DevNames[130] = QStringLiteral("B (02h)");
    statistics.FitCounters();
    statistics.AddHardInfo(130, 1, 0, QString());
    // Addresses 1 and 130 are the named ones up to the device, so address 130 is counted as 2 and
    // its bar stands at position 2, not at 130.
    EXPECT_EQ(value(statistics.Hard.First, 2), 1);
    EXPECT_EQ(statistics.Controller.First.Bars().size(), 0u) << "the controller chart shows child 0";
    // Each child spans 128 addresses, so 130 belongs to child 1 (130 / 128 = 1). The report came
    // while child 0 was shown, so the bar can only come from the stored counters.
    statistics.ShowController(1);
    EXPECT_EQ(value(statistics.Controller.First, 130), 1) << "rebuilt from the counters of child 1";
}

TEST(HardStatisticsTest, ReportsOfAddressesTheTreeDoesNotNameAreDropped)
{
    THardStatistics statistics = oneController();
    // Address 3 lies inside the list but has an empty name, while 40 lies past its eight entries.
    // Both are dropped, even though the report brings a name of its own.
    statistics.AddHardInfo(3, 1, 1, QStringLiteral("given"));
    statistics.AddHardInfo(40, 1, 1, QStringLiteral("beyond"));
    EXPECT_EQ(statistics.NOks[3], 0);
    EXPECT_TRUE(statistics.Hard.First.Bars().empty());
    // An address beyond the end must not make the counters grow past the names.
    EXPECT_EQ(statistics.NOks.size(), statistics.DevNames.size());
}

TEST(HardStatisticsTest, DurationsKeepTheLastAndTheLongestWhileTheirPageShows)
{
    THardStatistics statistics;
    statistics.AddTimeOutInfo(0, 500);
    EXPECT_TRUE(statistics.TimeOut.First.Bars().empty()) << "hidden page: not kept";
    statistics.TimeOutShown = true;
    statistics.AddTimeOutInfo(0, 120);
    statistics.AddTimeOutInfo(0, 80);
    statistics.AddTimeOutInfo(1, 7);
    // First holds the latest duration and Second the longest: after 120 and then 80 they read 80
    // and 120. The 500 reported while the page was hidden would otherwise be the maximum.
    EXPECT_EQ(value(statistics.TimeOut.First, 0), 80);
    EXPECT_EQ(value(statistics.TimeOut.Second, 0), 120);
    EXPECT_EQ(value(statistics.TimeOut.Second, 1), 7);
    EXPECT_FALSE(statistics.TimeOut.First.At(0)->Label.isEmpty()) << "the operation's name";
}

TEST(HardStatisticsTest, ASocketConnectionSumsItsExchangesInOneBarWhileItsPageShows)
{
    THardStatistics statistics;
    // Socket connections report under negative addresses, and the bar stands at that same negative
    // position.
    statistics.AddHardInfo(-1, 1, 0, QStringLiteral("monitor"));
    EXPECT_TRUE(statistics.Socket.First.Bars().empty());
    statistics.SocketShown = true;
    statistics.AddHardInfo(-1, 1, 0, QStringLiteral("monitor"));
    statistics.AddHardInfo(-1, 1, 3, QStringLiteral("monitor"));
    ASSERT_EQ(statistics.Socket.First.Bars().size(), 1u);
    // Two exchanges with one good answer each give 2; the one made while the page was hidden would
    // have made it 3.
    EXPECT_EQ(value(statistics.Socket.First, -1), 2);
    EXPECT_EQ(statistics.Socket.First.At(-1)->Label, QStringLiteral("monitor"));
    EXPECT_TRUE(statistics.Socket.Second.Bars().empty()) << "bad answers are not shown";
}

TEST(HardStatisticsTest, AfterClearingTheNextReportStartsFromOne)
{
    THardStatistics statistics = oneController();
    statistics.AddHardInfo(5, 7, 2, QString());
    int repaints = 0;
    // Set after the report, so that only the repaints of Clear are counted: one for each of the
    // five charts.
    statistics.Repaint = [&](const TStatChart &) { ++repaints; };
    statistics.Clear();
    EXPECT_EQ(repaints, 5);
    EXPECT_TRUE(statistics.Controller.First.Bars().empty());
    statistics.AddHardInfo(5, 1, 0, QString());
    // If Clear emptied the bars but kept the counters, this would read 8 (7 + 1).
    EXPECT_EQ(value(statistics.Controller.First, 5), 1);
}

TEST(HardStatisticsTest, APanelSelectionShowsItsCountersAtTheCurrentSpeedOnly)
{
    THardStatistics statistics = oneController();
    statistics.AddHardInfo(5, 4, 1, QString());
    statistics.NetSpeed = 19200;
    // The reports came in at 9600, but the counters are kept per address and not per speed. The
    // selection therefore draws all of them at 19200 and leaves no bar at 9600.
    statistics.ShowPanel(5);
    EXPECT_EQ(value(statistics.Panel.First, 19200), 4);
    EXPECT_EQ(value(statistics.Panel.Second, 19200), 1);
    EXPECT_EQ(statistics.Panel.First.Bars().size(), 1u);
}

} // namespace
