/*
 * Checks how TWTIntervals books worked time: split at midnight, reduced by breaks, sorted into
 * evening and night, and merged. Each test fills a fresh list through AddInterval or
 * AddEveningNight, and most compare it as text made by booked(), so the order of the list matters
 * too. Lengths are in milliseconds and count both ends, which is where the odd + 1 comes from. The
 * constructor's first flag keeps an interval whole on its starting day; the second lets Merge
 * unite a day's intervals.
 */
#include "WorkTimeFixtures.h"
#include "WorkTimeIntervals.h"

#include <gtest/gtest.h>

namespace {

// category:length/count for each interval, in list order.
std::vector<std::string> booked(const TWTIntervals &intervals)
{
    std::vector<std::string> list;
    for (const TWTInterval &i : intervals.list())
        list.push_back(std::to_string(i.Category) + ":" + std::to_string(i.length()) + "/" + std::to_string(i.Count));
    return list;
}

// Gives plain milliseconds, not hours and minutes: hm(2 * H) is "7200000".
std::string hm(qint64 ms) { return std::to_string(ms); }

TEST(WorkTimeIntervals, MidnightSplitOrStartDay)
{
    TWTIntervals split(false, true);
    split.AddInterval(0, 1, MomentOf(S, 22 * H), MomentOf(S + 1, 2 * H));
    // The first part stops at the last millisecond before midnight, so it is exactly 2 hours, and
    // the second has the extra one. The count stays with the first part, so that a split interval
    // is not counted twice.
    EXPECT_EQ(booked(split), (std::vector<std::string>{"0:" + hm(2 * H) + "/1", "0:" + hm(2 * H + 1) + "/0"}));
    TWTIntervals byStart(true, true);
    byStart.AddInterval(0, 1, MomentOf(S, 22 * H), MomentOf(S + 1, 2 * H));
    EXPECT_EQ(booked(byStart), (std::vector<std::string>{"0:" + hm(4 * H + 1) + "/1"}));
    TWTIntervals empty(false, true);
    empty.AddInterval(0, 1, MomentOf(S, 9 * H), MomentOf(S, 9 * H));
    EXPECT_TRUE(empty.list().empty());
}

TEST(WorkTimeIntervals, BreakAcrossMidnightDeductedPerDay)
{
    TWTIntervals split(false, true);
    split.AddInterval(0, 1, MomentOf(S, 20 * H), MomentOf(S + 1, 8 * H), MomentOf(S, 23 * H + 30 * M), MomentOf(S + 1, 30 * M));
    ASSERT_EQ(split.list().size(), 2u);
    // The break from 23:30 to 00:30 is cut at the same point: its first half ends one millisecond
    // before midnight, hence the - 1.
    EXPECT_EQ(split.list()[0].Deduct, 30 * M - 1);
    EXPECT_EQ(split.list()[1].Deduct, 30 * M);
}

TEST(WorkTimeIntervals, EveningAndNight)
{
    TWGDaysData plan = Shift(0, 0);
    plan.EvenStart = 18 * H;
    plan.EvenStop = 22 * H;
    plan.NightStart = 22 * H;
    plan.NightStop = 6 * H;
    struct Case { qint64 from, to; std::vector<std::string> expected; };
    // From 17:00 to 23:00 the evening takes 18:00 to 22:00 and the night the last hour. The night
    // runs over midnight, so 02:00 to 04:00 must match as well. Work ending at 18:00 sharp only
    // touches the evening and books nothing.
    const Case cases[] = {
        {17 * H, 23 * H, {"19:" + hm(4 * H) + "/1", "22:" + hm(1 * H + 1) + "/1"}},
        {2 * H, 4 * H, {"22:" + hm(2 * H + 1) + "/1"}},
        {9 * H, 18 * H, {}},
    };
    for (const Case &c : cases) {
        TWTIntervals intervals(false, true);
        intervals.AddEveningNight(MomentOf(S, c.from), MomentOf(S, c.to), plan);
        EXPECT_EQ(booked(intervals), c.expected) << c.from / H;
    }
    // No evening: the night is still booked, from the night's start.
    plan.EvenStart = plan.EvenStop = 0;
    TWTIntervals nightOnly(false, true);
    nightOnly.AddEveningNight(MomentOf(S, 17 * H), MomentOf(S, 23 * H), plan);
    EXPECT_EQ(booked(nightOnly), (std::vector<std::string>{"22:" + hm(1 * H + 1) + "/1"}));
}

TEST(WorkTimeIntervals, MergeJoinsOverlapsAbsorbsInnerAndUnitesDays)
{
    TWTIntervals on(false, true), off(false, false);
    for (TWTIntervals *list : {&on, &off}) {
        list->AddInterval(0, 1, MomentOf(S, 9 * H), MomentOf(S, 13 * H));
        list->AddInterval(0, 1, MomentOf(S, 14 * H), MomentOf(S, 18 * H));
        list->AddInterval(0, 1, MomentOf(S, 15 * H), MomentOf(S, 16 * H)); // inside: counted once
        list->AddInterval(0, 1, MomentOf(S, 14 * H), MomentOf(S, 18 * H)); // the same twice
        list->AddInterval(2, 1, MomentOf(S, 9 * H), MomentOf(S, 9 * H + 10 * M));
        list->Merge();
    }
    // The two shifts become one entry of 8 hours with count 2; the inner and the repeated interval
    // add neither time nor count. Category 2 stays apart although it overlaps category 0.
    EXPECT_EQ(booked(on), (std::vector<std::string>{"0:" + hm(8 * H + 1) + "/2", "2:" + hm(10 * M + 1) + "/1"}));
    // Without uniting, the overlaps are still absorbed but the shifts stay separate, and category
    // 2, starting at 09:00, stands between them.
    EXPECT_EQ(booked(off), (std::vector<std::string>{"0:" + hm(4 * H + 1) + "/1", "2:" + hm(10 * M + 1) + "/1",
                                                     "0:" + hm(4 * H + 1) + "/1"}));
}

} // namespace
