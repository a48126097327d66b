// The key editor's rules: the end of validity by card type and the command
// a changed issue sends.
#include "KeyIssueRules.h"

#include <gtest/gtest.h>

namespace {

// Checks two rules by value alone, with no window or database. KeyPeriodEnd() turns a card type
// and a start into an end of validity, and DecideIssueCommand() compares the issue before and
// after an edit and says what to send. Both tests run a table of cases, with at() building the
// dates at 09:30 unless told otherwise.
QDateTime at(int y, int m, int d, int h = 9, int min = 30)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(KeyPeriodEnd, FollowsTheCardTypeByCalendarMonthsKeepingTheTimeOfDay)
{
    const struct
    {
        int type;
        QDateTime from;
        // Empty when the type has no rule of its own, as with type 7. A permanent card runs twelve
        // months less a day: 01.03.2027 leads to 01.03.2028 and so to 29.02.2028.
        std::optional<QDateTime> to;
    } cases[] = {
        {ctTemporary, at(2027, 3, 1), at(2027, 3, 31)},
        {ctTemporary, at(2027, 1, 31), at(2027, 2, 27)}, // 28 February less one day
        {ctTemporary, at(2028, 1, 31), at(2028, 2, 28)}, // leap year
        {ctPermanent, at(2027, 3, 1), at(2028, 2, 29)},
        {ctOneTime, at(2027, 5, 5), at(2027, 5, 5)},
        {ctGuest, at(2027, 5, 5, 18, 0), at(2027, 5, 5, 18, 0)},
        {7, at(2027, 5, 5), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyPeriodEnd(c.type, c.from), c.to) << c.type << ' ' << c.from.toString().toStdString();
}

// Cases with two changes fix the priority: layout with period reports the layout, PIN with guard
// reports the access. Another key outranks the layout and also takes the old key back.
TEST(DecideIssueCommand, TheFirstChangeInOrderDecidesTheCommentType)
{
    TIssueValues was;
    was.pKey = 5;
    was.pALevel = 3;
    was.pMaket = 1;
    was.dTo = at(2027, 1, 1);
    // Copies the baseline and applies one change to the copy. It refers to was, so the baseline
    // has to be complete before the table below is built.
    const auto with = [&was](auto change) {
        TIssueValues now = was;
        change(now);
        return now;
    };
    const struct
    {
        const char *what;
        TIssueValues now;
        bool reissue;
        TIssueCommand expected;
    } cases[] = {
        {"nothing, OK", was, false, {false, false, 0}},
        {"nothing, re-issue", was, true, {false, true, icReissue}},
        {"layout", with([](auto &v) { v.pMaket = 2; }), false, {false, true, icLayout}},
        {"layout and period",
         with([](auto &v) {
             v.pMaket = 2;
             v.dTo = at(2028, 1, 1);
         }),
         false,
         {false, true, icLayout}},
        {"period", with([](auto &v) { v.dTo = at(2028, 1, 1); }), false, {false, true, icIssue}},
        {"PIN before guard",
         with([](auto &v) {
             v.pin = 77;
             v.guard = true;
         }),
         false,
         {false, true, icAccess}},
        {"keypad code", with([](auto &v) { v.gid = 12; }), false, {false, true, icGuard}},
        {"anti-passback", with([](auto &v) { v.apb = true; }), false, {false, true, icAntiPassback}},
        {"another key",
         with([](auto &v) {
             v.pKey = 6;
             v.pMaket = 2;
         }),
         false,
         {true, true, icIssue}},
    };
    for (const auto &c : cases) {
        const TIssueCommand got = DecideIssueCommand(was, c.now, c.reissue);
        EXPECT_EQ(got.takeBackOld, c.expected.takeBackOld) << c.what;
        EXPECT_EQ(got.issue, c.expected.issue) << c.what;
        EXPECT_EQ(got.commentType, c.expected.commentType) << c.what;
    }
    // A default-constructed record stands for an issue that was not stored before; the new values
    // are the plain baseline and re-issue is off, yet a command is due.
    TIssueValues fresh;
    EXPECT_TRUE(DecideIssueCommand(fresh, with([](auto &) {}), false).issue) << "a new issue is always sent";
}

} // namespace
