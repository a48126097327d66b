/*
 * Checks that an event record survives being written as one line of 61 comma-separated items and
 * read back. EventDataText writes numbers in hexadecimal and a moment as two items, day number and
 * milliseconds; ParseEvInComment finds each item by its position, and FitEventDataText shortens
 * texts when the whole would be too long. The builders at the top supply records with awkward
 * contents. Tests compare either the record's bytes, after textFields has blanked what the text
 * leaves out, or the written texts themselves.
 */
#include "EventDataText.h"

#include "CommaText.h"
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace gardix::link;
using namespace gardix::link::test;

namespace {

// What the text carries: the record without its number, reserved field and seal.
QByteArray textFields(TEventData record)
{
    record.ID = 0;
    record.LCurALevel = 0;
    record.CRC = 0;
    record.ED = 0;
    return recordBytes(record);
}

TEventData cardEvent()
{
    TEventData r = sampleEvent(100, 12);
    r.Priority = 5;
    r.PCard = 4711;
    r.PUser = 1;
    r.PComputer = 3;
    r.Application = 4;
    r.PKey = 88;
    r.CommentType = 111;
    r.Comment.setText(QStringLiteral("Проход, \"главный\" вход"));
    r.LUser.setText(QStringLiteral("Администратор"));
    r.LComputer.setText(QStringLiteral("ПОСТ-1"));
    r.LObject.setText(QStringLiteral("Турникет \"Север\""));
    // The unsigned subtraction leaves 0x00123456, so the value fits a signed 32-bit field without
    // turning negative.
    r.LKey = int32_t(0x80123456u - 0x80000000u);
    r.LKeyName.setText(QStringLiteral("Ключ 12"));
    r.LKeyType = 2;
    r.PCardType = 1;
    r.DFrom = 45292.0;        // 2024-01-01
    r.DTo = 45657.0 + 86399000.0 / 86400000.0; // 2024-12-31 23:59:59
    r.PALevel = 2;
    r.PGLevel = 1;
    r.LTabN = 1234;
    r.LName1.setText(QStringLiteral("Иванов"));
    r.LName2.setText(QStringLiteral("Пётр"));
    r.LName3.setText(QStringLiteral("Сергеевич"));
    r.PFirm = 7;
    r.LFirm.setText(QStringLiteral("ООО «Ромашка»"));
    r.LPost.setText(QStringLiteral("Инженер, отдел АСУ ТП"));
    r.DCreate = 44000.25;
    r.LALevel.setText(QStringLiteral("Полный доступ"));
    r.LAZoneIn.setText(QStringLiteral("Цех №2"));
    return r;
}

TEventData negativeAndEmpty()
{
    TEventData r = sampleEvent(125, -1);
    r.CommentType = 230;
    r.PAZoneOut = -2;
    r.WeightMin = -1000;
    r.WeightMax = 0x7FFFFFFF;
    r.LObject.setText(QString());
    // The whole part counts days and the fraction is the time of day regardless of the sign: -1 is
    // one day before the zero date, and 0.25 of a day is 06:00, not 18:00.
    r.DDivorce = -1.25; // 1899-12-29 06:00
    return r;
}

TEventData fullTexts()
{
    TEventData r = sampleEvent(104, 3);
    r.Comment.setText(QString(100, QChar(0x0416)));          // Ж
    r.LPost.setText(QString(100, QLatin1Char(',')));
    // Each quote is doubled inside a quoted item, so these 50 characters take 102 in the text: 50
    // pairs and the two enclosing quotes.
    r.LDepartment.setText(QString(50, QLatin1Char('"')));
    // The outer blanks survive only if the item is quoted and the reader does not trim it.
    r.LGroup.setText(QStringLiteral(" leading and trailing "));
    return r;
}

} // namespace

TEST(EventDataText, RoundTripsThroughParseEvInComment)
{
    struct Case { const char *name; TEventData record; };
    const Case cases[] = {
        {"card event with Cyrillic, commas and quotes", cardEvent()},
        {"negative numbers, empty texts, early date", negativeAndEmpty()},
        {"texts filled to capacity with separators", fullTexts()},
        {"zero dates", sampleEvent(101, 1)},
    };
    for (const Case &c : cases) {
        TEventData record = c.record;
        // Neither of these two values is carried by the text. Setting them to something other than
        // zero makes the check of parsed.ID below meaningful; textFields clears both before the
        // bytes are compared.
        record.ID = 99;
        record.LCurALevel = 5;
        const QString text = EventDataText(record);
        TEventData parsed;
        ASSERT_TRUE(ParseEvInComment(parsed, text)) << c.name;
        EXPECT_EQ(textFields(parsed).toHex(' '), textFields(record).toHex(' ')) << c.name;
        EXPECT_EQ(parsed.ID, 0) << c.name;
        EXPECT_EQ(FromCommaText(text).size(), 61) << c.name;
    }
}

TEST(EventDataText, ItemsAreUpperCaseHexInRecordOrder)
{
    TEventData r = negativeAndEmpty();
    r.Priority = 0xAB;
    const QString text = EventDataText(r);
    // The third and fourth items are the event's moment: B46B8 is day 739000 and 2932E00 is
    // 43200000 ms, which is noon.
    EXPECT_TRUE(text.startsWith(QStringLiteral("1,00AB,B46B8,2932E00,0000,")));
    const QStringList items = FromCommaText(text);
    ASSERT_EQ(items.size(), 61);
    EXPECT_EQ(items[8], QStringLiteral("007D"));     // Event
    EXPECT_EQ(items[10], QStringLiteral("FFFFFFFF")); // PObject -1
    EXPECT_EQ(items[12], QStringLiteral("00E6"));    // CommentType
    EXPECT_EQ(items[15], QStringLiteral("FFFFFFFE")); // PAZoneOut
    EXPECT_EQ(items[19], QString());                 // LObject
    // DFrom of the zero date: day number of 1899-12-30, no milliseconds.
    EXPECT_EQ(items[24], QStringLiteral("A955A"));
    // Four digits are a minimum width here: zero is padded to 0000, while a larger count of
    // milliseconds, such as the one in item 53, takes as many digits as it needs.
    EXPECT_EQ(items[25], QStringLiteral("0000"));
    // DDivorce -1.25: the day before, 06:00.
    EXPECT_EQ(items[52], QStringLiteral("A9559"));
    // 0x1499700 is 21600000 ms, six hours.
    EXPECT_EQ(items[53], QStringLiteral("1499700"));
    // Negative numbers are written as their 32-bit two's complement, without a sign: -1000 is
    // 0x100000000 - 0x3E8.
    EXPECT_EQ(items[54], QStringLiteral("FFFFFC18")); // WeightMin
    EXPECT_EQ(items[55], QStringLiteral("7FFFFFFF"));
}

TEST(EventDataText, TextsWithBlanksCommasOrQuotesAreQuoted)
{
    const QString text = EventDataText(cardEvent());
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Проход, \"\"главный\"\" вход\",")));
    EXPECT_TRUE(text.contains(QStringLiteral(",Администратор,ПОСТ-1,")));
}

// Empty texts stand bare between their commas; a text written when they were
// quoted reads back into the same record.
TEST(EventDataText, EmptyTextsAreBareAndOlderQuotedOnesStillRead)
{
    const TEventData record = negativeAndEmpty();
    const QString text = EventDataText(record);
    EXPECT_FALSE(text.contains(QStringLiteral("\"\"")));
    QStringList items = FromCommaText(text);
    ASSERT_EQ(items[19], QString()); // LObject
    items[19] = QStringLiteral("\"\"");
    TEventData parsed;
    // A plain join puts the two quote characters into the text as they are, where they read as an
    // empty quoted item. ToCommaText would quote them once more and turn them into content.
    ASSERT_TRUE(ParseEvInComment(parsed, items.join(',')));
    EXPECT_EQ(textFields(parsed).toHex(' '), textFields(record).toHex(' '));
}

TEST(ParseEvInComment, CutsTextsToTheirFields)
{
    QStringList items = FromCommaText(EventDataText(sampleEvent(100, 1)));
    // The name has 27 characters and the field keeps 25, so the last two are dropped and the parse
    // still succeeds.
    items[32] = QStringLiteral("Константинопольский-Длинный"); // LName1, 25
    TEventData parsed;
    ASSERT_TRUE(ParseEvInComment(parsed, ToCommaText(items)));
    EXPECT_EQ(parsed.LName1.text(), QStringLiteral("Константинопольский-Длинн"));
}

TEST(ParseEvInComment, AcceptsLowerCaseDigitsAndExtraItems)
{
    QStringList items = FromCommaText(EventDataText(sampleEvent(100, 1)));
    items[10] = QStringLiteral("ffffffff");
    // This makes 62 items; those after the 61st are ignored, so a longer row can still be read.
    items << QStringLiteral("later");
    TEventData parsed;
    ASSERT_TRUE(ParseEvInComment(parsed, ToCommaText(items)));
    EXPECT_EQ(parsed.PObject, -1);
}

// Only missing items fail a row; an item that is no number reads as 0.
TEST(ParseEvInComment, MissingItemsGiveFalseAndLeaveTheRecord)
{
    const QStringList good = FromCommaText(EventDataText(cardEvent()));
    struct Case { const char *name; QString text; };
    const Case cases[] = {
        {"empty text", QString()},
        {"60 items", ToCommaText(good.mid(0, 60))},
        {"date without its milliseconds", ToCommaText(good.mid(0, 25))},
    };
    for (const Case &c : cases) {
        // The record starts with contents unlike those of the good row, so a parse that stored
        // some fields before failing would show in the byte comparison.
        TEventData record = sampleEvent(77, 5);
        const QByteArray before = recordBytes(record);
        EXPECT_FALSE(ParseEvInComment(record, c.text)) << c.name;
        EXPECT_EQ(recordBytes(record), before) << c.name;
    }
}

TEST(ParseEvInComment, AnItemThatIsNoNumberReadsAsZero)
{
    const QStringList good = FromCommaText(EventDataText(cardEvent()));
    struct Case { const char *name; int index; QString item; void (*zero)(TEventData &); };
    const Case cases[] = {
        {"letter in a number", 8, QStringLiteral("12G4"), [](TEventData &r) { r.Event = 0; }},
        {"nine digits", 4, QStringLiteral("100000000"), [](TEventData &r) { r.PCard = 0; }},
        {"empty number", 10, QString(), [](TEventData &r) { r.PObject = 0; }},
        {"sign", 12, QStringLiteral("-1"), [](TEventData &r) { r.CommentType = 0; }},
        {"kind above a byte", 0, QStringLiteral("100"), [](TEventData &r) { r.SDType = 0; }},
    };
    for (const Case &c : cases) {
        QStringList text = good;
        text[c.index] = c.item;
        TEventData record = sampleEvent(77, 5);
        ASSERT_TRUE(ParseEvInComment(record, ToCommaText(text))) << c.name;
        // The expected record differs from the good one in the single field that the case zeroes.
        // This shows that one bad item does not disturb its neighbours and that the field is
        // really set to 0, not left at the old value, such as event 77 or object 5.
        TEventData expected = cardEvent();
        c.zero(expected);
        EXPECT_EQ(EventDataText(record), EventDataText(expected)) << c.name;
    }
}

TEST(SplitDateTime, DayNumbersAndMillisecondsOfTheJournal)
{
    struct Case { double moment; int day; int ms; };
    const Case cases[] = {
        {0.0, 693594, 0},
        {36526.0, 730120, 0},               // 2000-01-01
        {36526.5, 730120, 43200000},
        {45657.0 + 86399999.0 / 86400000.0, 739251, 86399999},
        {-1.25, 693593, 21600000},
    };
    for (const Case &c : cases) {
        int day = -1, ms = -1;
        SplitDateTime(c.moment, day, ms);
        EXPECT_EQ(day, c.day) << c.moment;
        EXPECT_EQ(ms, c.ms) << c.moment;
        EXPECT_DOUBLE_EQ(JoinDateTime(c.day, c.ms), c.moment);
    }
    // Values off the scale count as the zero date.
    for (double odd : {1e300, -1e300, std::nan("")}) {
        // Starting from -1 proves that both results are written even when the moment cannot be
        // used.
        int day = -1, ms = -1;
        SplitDateTime(odd, day, ms);
        EXPECT_EQ(day, 693594);
        EXPECT_EQ(ms, 0);
    }
}

// A text longer than its column keeps every item: the texts give way from
// the last one backwards, and a text that fits is left as it is.
TEST(FitEventDataText, CutsTheLastTextsUntilTheWholeFits)
{
    const TEventData fits = cardEvent();
    EXPECT_EQ(FitEventDataText(fits, 1000), EventDataText(fits));

    TEventData full = cardEvent();
    // Quotes are the costliest filling, as each is doubled: 100 of them in Comment take 202
    // characters of the text.
    const QString quotes(100, QLatin1Char('"'));
    for (auto *text : {&full.LName3, &full.LGroup, &full.LALevel, &full.LAZoneOut, &full.LUser})
        text->setText(quotes);
    for (auto *text : {&full.LFirm, &full.LDepartment, &full.LObject})
        text->setText(quotes);
    full.Comment.setText(quotes);
    full.LPost.setText(quotes);
    ASSERT_GT(EventDataText(full).size(), 1000);
    // The lower limit forces more texts to give way, yet Comment must still come through whole.
    for (const int limit : {1000, 700}) {
        const QString text = FitEventDataText(full, limit);
        EXPECT_LE(text.size(), limit);
        TEventData back = TEventData::make();
        ASSERT_TRUE(ParseEvInComment(back, text)) << limit;
        EXPECT_EQ(back.Comment.text(), quotes) << "the first texts stay whole";
        EXPECT_EQ(back.LAZoneOut.text(), QString()) << "the last gives way first";
        // Numbers are not shortened, so the key is still read from its own place after the texts
        // were cut.
        EXPECT_EQ(back.PKey, 88);
    }
}
