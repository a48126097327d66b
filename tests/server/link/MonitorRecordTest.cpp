// The monitors' record of a journal event: every field of the value and of
// the recorder's facts lands in its place, and what the event lacks reads
// as zero or empty.
#include "MonitorRecord.h"

#include "EventDataText.h"

#include <gtest/gtest.h>

using namespace gardix::link;

namespace {

// Day 739677 of the journal's count, 36930250 ms after midnight.
const QDateTime Moment{QDate(2026, 3, 2), QTime(10, 15, 30, 250)};

// The plain numbers from pObject to pUser all differ, so two of them swapped on the way into the
// record show up as a mismatch. dTo is left unset on purpose of the later check that a missing end
// of validity reads as 0.0.
TJournalEvent keyEvent()
{
    TJournalEvent event;
    event.event = EVENT_KEYRIGHT;
    event.commentType = COMMENT_COUNTED_KEY;
    event.comment = QStringLiteral("granted");
    event.pObject = 100;
    event.keyRef = TKeyRef{1, 0};
    event.pKey = 7;
    event.pCard = 3;
    event.moment = Moment;
    event.pAZoneIn = 4;
    event.pAZoneOut = 5;
    event.pVideo = 6;
    event.pALevel = 8;
    event.pGLevel = 9;
    event.pCardType = 2;
    event.dFrom = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    event.pMaket = 11;
    event.lObject = QStringLiteral("Вход в офис");
    event.pUser = 12;
    return event;
}

} // namespace

// The record draws on two sources: references such as PUser 12 come from the event, while names
// such as LUser "operator" come from the facts.
TEST(MonitorRecord, TheValueAndTheFactsFillTheRecord)
{
    TCardKey owner;
    owner.LTabN = 17;
    owner.LName1 = QStringLiteral("Петрова");
    owner.PFirm = 5;
    owner.LFirm = QStringLiteral("Acme");
    owner.DCreate = QDateTime(QDate(2025, 5, 6), QTime(7, 8));
    owner.WeightMax = 90;
    TMonitorFacts facts;
    facts.priority = 2;
    facts.computer = 13;
    facts.application = 4;
    facts.userName = QStringLiteral("operator");
    facts.computerName = QStringLiteral("desk");
    facts.aLevelName = QStringLiteral("Day shift");
    facts.zoneInName = QStringLiteral("Hall");
    facts.keyNumber = 4660;
    facts.keyName = QStringLiteral("Plain tag");
    facts.keyType = 1;
    // The facts hold a pointer, so owner has to stay alive until MonitorRecord has run.
    facts.owner = &owner;

    const TEventData r = MonitorRecord(keyEvent(), facts);
    // Each row carries its field's name, so a failure in the shared loop below still tells which
    // field is wrong. ID is expected to be 0 here because the server's list gives the number when
    // it sends the record.
    const struct { const char *field; int actual, expected; } numbers[] = {
        {"SDType", r.SDType, sdEvent}, {"Priority", r.Priority, 2}, {"D", r.D, 739677}, {"T", r.T, 36930250},
        {"PCard", r.PCard, 3}, {"PUser", r.PUser, 12}, {"PComputer", r.PComputer, 13},
        {"Application", r.Application, 4}, {"Event", r.Event, EVENT_KEYRIGHT}, {"Status", r.Status, 0},
        {"PObject", r.PObject, 100}, {"PKey", r.PKey, 7}, {"CommentType", r.CommentType, COMMENT_COUNTED_KEY},
        {"PAZoneIn", r.PAZoneIn, 4}, {"PAZoneOut", r.PAZoneOut, 5}, {"PVideo", r.PVideo, 6},
        {"LKey", r.LKey, 4660}, {"LKeyType", r.LKeyType, 1}, {"PCardType", r.PCardType, 2},
        {"PALevel", r.PALevel, 8}, {"PGLevel", r.PGLevel, 9}, {"PMaket", r.PMaket, 11}, {"LTabN", r.LTabN, 17},
        {"PFirm", r.PFirm, 5}, {"WeightMax", r.WeightMax, 90}, {"ID", r.ID, 0},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(n.actual, n.expected) << n.field;
    // The event has an exit zone, number 5, but the facts give no name for it: PAZoneOut keeps the
    // number while LAZoneOut stays empty.
    const struct { const char *field; QString actual, expected; } texts[] = {
        {"Comment", r.Comment.text(), QStringLiteral("granted")}, {"LUser", r.LUser.text(), QStringLiteral("operator")},
        {"LComputer", r.LComputer.text(), QStringLiteral("desk")},
        {"LObject", r.LObject.text(), QStringLiteral("Вход в офис")},
        {"LKeyName", r.LKeyName.text(), QStringLiteral("Plain tag")},
        {"LName1", r.LName1.text(), QStringLiteral("Петрова")}, {"LFirm", r.LFirm.text(), QStringLiteral("Acme")},
        {"LALevel", r.LALevel.text(), QStringLiteral("Day shift")},
        {"LAZoneIn", r.LAZoneIn.text(), QStringLiteral("Hall")}, {"LAZoneOut", r.LAZoneOut.text(), QString()},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t.actual, t.expected) << t.field;
    // SplitDateTime overwrites both variables at each call, so the day of DFrom must be checked
    // before DCreate is split. 1 January lies 60 days before the event's 2 March: 739677 - 60 =
    // 739617.
    int day = 0, ms = 0;
    SplitDateTime(r.DFrom, day, ms);
    EXPECT_EQ(day, 739617) << "the journal's day number of 1 January 2026";
    EXPECT_EQ(double(r.DTo), 0.0) << "no end of validity";
    SplitDateTime(r.DCreate, day, ms);
    // 07:08 is 428 minutes, or 25680000 ms after midnight.
    EXPECT_EQ(ms, (7 * 60 + 8) * 60000);
}

// A panel's own event: no key, no owner, no comment, no user.
TEST(MonitorRecord, WhatTheEventLacksStaysEmpty)
{
    // commentType, pUser and the key fields are left untouched, so the checks below show what
    // unset values turn into.
    TJournalEvent event;
    event.event = EVENT_PANEL;
    event.pObject = 10;
    event.moment = Moment;
    // 150 characters are more than the record's field takes; the last check expects the first cut
    // at 100.
    event.comment = QString(150, QLatin1Char('x'));
    // Default facts name no owner, so this also covers the path where LName1 and LTabN have no
    // source.
    const TEventData r = MonitorRecord(event, TMonitorFacts{});
    EXPECT_EQ(r.CommentType, 0) << "a NULL comment type";
    EXPECT_EQ(r.PUser, 0);
    EXPECT_EQ(r.LKey, 0);
    EXPECT_EQ(r.LName1.text(), QString());
    EXPECT_EQ(r.LTabN, 0);
    EXPECT_EQ(r.Comment.text().size(), 100) << "cut to the record's field";
}
