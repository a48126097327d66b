// The library's moments are counted on the calendar and the clock face, so a
// zone whose offset in 1899 differs from today's shifts nothing.
#include "LineTime.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace {

class LineTimeTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        const char *old = std::getenv("TZ");
        m_oldTz = old ? old : "";
        m_hadTz = old != nullptr;
        setenv("TZ", GetParam(), 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_oldTz;
    bool m_hadTz = false;
};

} // namespace

TEST_P(LineTimeTest, MomentsAreDaysAndTheTimeOfDay)
{
    // 2026-07-01 is day 46204; noon is half a day whatever the zone's offset.
    const QDateTime noon(QDate(2026, 7, 1), QTime(12, 0));
    EXPECT_DOUBLE_EQ(ToTDateTime(noon), 46204.5);
    EXPECT_EQ(FromTDateTime(46204.5), noon);
    const QDateTime late(QDate(2026, 1, 31), QTime(23, 59, 59, 990));
    EXPECT_EQ(FromTDateTime(ToTDateTime(late)), late);
}

INSTANTIATE_TEST_SUITE_P(Zones, LineTimeTest, ::testing::Values("UTC", "Europe/Moscow", "Europe/Berlin"));
