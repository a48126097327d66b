/*
 * Checks numbers turned into text with a decimal comma and read back from what an operator types,
 * while the default locale is set to US English. Each direction runs through a table of cases.
 */
#include "RussianNumbers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>

namespace {

// The machine's locale groups thousands with a comma and writes a decimal
// point: what operators see and type must not follow it.
class RussianNumbers : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it must not stay American for later
    // tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RussianNumbers, ShownWithACommaAndNoGrouping)
{
    struct Case
    {
        double value;
        int decimals; // -1: the shortest form
        const char *shown;
    };
    const Case cases[] = {
        {3600, -1, "3600"},      {0.01, -1, "0,01"},    {13106.8, -1, "13106,8"},
        {0.001, -1, "0,001"},    {-2.5, -1, "-2,5"},    {1234567.125, -1, "1234567,125"},
        {5, 1, "5,0"},           {4.75, 1, "4,8"},      {3600000, 1, "3600000,0"},
    };
    for (const Case &c : cases) {
        // A negative count selects the call without decimals; 4.75 with one decimal rounds to
        // "4,8".
        const QString shown = c.decimals < 0 ? RussianNumber(c.value) : RussianNumber(c.value, c.decimals);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.value;
    }
}

TEST_F(RussianNumbers, TypedWithACommaOrAPoint)
{
    struct Case
    {
        const char *typed;
        std::optional<double> read;
    };
    // A comma is a decimal sign and does not group: "3,600" reads as 3.6, while "1,000.5", which
    // has both signs, is refused. Blanks are accepted around a number but not inside it.
    const Case cases[] = {
        {"0,5", 0.5},     {"0.5", 0.5},    {" 13106,8 ", 13106.8}, {"-5", -5.0},
        {"+2,25", 2.25},  {"3600", 3600.0}, {"3,600", 3.6},         {",5", 0.5},
        {"", std::nullopt},      {"abc", std::nullopt},   {"1,000.5", std::nullopt}, {"1 000", std::nullopt},
        {"1,2,3", std::nullopt}, {"inf", std::nullopt},   {"nan", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<double> read = ReadRussianNumber(QString::fromUtf8(c.typed));
        // Stops on a mismatch, since the comparison below dereferences both optionals after
        // testing just one.
        ASSERT_EQ(read.has_value(), c.read.has_value()) << '"' << c.typed << '"';
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *c.read) << '"' << c.typed << '"';
        }
    }
}

} // namespace
