// The journal condition of the report generator's filter pages: the exact
// text of each filter state, and the rows that text selects on a real
// database, in the journal's view and in the shipped journal template.
#include "ReportsWindowFixture.h"

#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "HostConnection.h"
#include "LendingHost.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Holds the seeded window and the condition of its three-day period. A test runs many cases on one
// window, so what a case switches on has to be undone by reset() before the next.
class JournalFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.startSeeded();
        // D is a day number and T the milliseconds within it. The time of day is compared only on
        // the first and the last day; 86399999 is 24 * 3600000 - 1, the last millisecond, so both
        // of these days are whole.
        period = QStringLiteral("(D>=%1)and(D<=%2)and((D>%1)or(T>=0))and((D<%2)or(T<=86399999))")
                     .arg(ReportsWindowFixture::firstDay())
                     .arg(ReportsWindowFixture::firstDay() + 2);
    }

    // Every filter off and every tree unticked; the owner condition follows.
    void reset()
    {
        for (QAction *action : f.form->findChildren<QAction *>())
            if (action->objectName().startsWith(QLatin1String("ActionFilter")))
                action->setChecked(false);
        for (QTreeWidget *tree : f.form->findChildren<QTreeWidget *>()) {
            const QSignalBlocker quiet(tree);
            ReportsWindowFixture::untickAll(tree);
        }
        f.form->PageControlObjects->setCurrentIndex(0);
        // Signals were blocked while unticking, so the owner condition is rebuilt by hand; without
        // this the owners of the last case could still narrow the next.
        f.form->TreeViewCardsClick();
    }

    // Ticks without signals, like reset(), so a case that ticks in the owner tree has to call
    // TreeViewCardsClick() itself for its condition to count. The node is found by its text, and a
    // missing one fails the test before it is used.
    void tick(QTreeWidget *tree, const QString &text)
    {
        QTreeWidgetItem *node = ReportsWindowFixture::node(tree, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        const QSignalBlocker quiet(tree);
        ReportsWindowFixture::tick(node, true);
    }

    // The hours of the rows the shipped journal template reads when the
    // program hands it the period and the filter, as the report library
    // reads them.
    QList<int> templateHours(const QString &filter)
    {
        // Lends the test's open database to the report side through a callback. The lender is
        // declared before the connection that uses its info, and so is destroyed after it.
        LendingHost lender{&f.db.db(), {}};
        HostConnection connection(HostCallback(LendingHost::callBack, lender.info()));
        const ReportTemplate journal = LoadReportTemplate(QStringLiteral(SHIPPED_TEMPLATES "/Журнал событий.fr3"));
        const int day = ReportsWindowFixture::firstDay();
        const ReportTable table = connection.read(journal.dataSets.first(), HostSelection{day, day + 2, filter, {}}, 1000);
        QList<int> list;
        // Fields are taken by name, so the order of the template's columns does not matter. A row
        // of day + 1 with T = 28800000 gives 24 + 8 = 32.
        for (const QVariantList &row : table.rows)
            list << (row.value(table.fieldIndex(QStringLiteral("D"))).toInt() - day) * 24
                        + row.value(table.fieldIndex(QStringLiteral("T"))).toInt() / 3600000;
        return list;
    }

    ReportsWindowFixture f;
    QString period; // 10.03.2026 to 12.03.2026, both whole
};

TEST_F(JournalFilterTest, EachFilterStateGivesItsConditionAndItsRows)
{
    TFormMain &m = *f.form;
    const int day = ReportsWindowFixture::firstDay();
    // Shared by the two device cases; %1 stays open for the devices' own condition. Events 90 and
    // 91 are kept out here and come in through the panel's clause instead.
    const QString deviceClause = QStringLiteral(
        "((Event<>90)and(Event<>91)and(Event<>128)and(Event<>129)and(Event<>132)and(Event<>133)and(%1))");
    // set() runs after reset(), on a window with no filter on. The text is compared to the letter,
    // and hours are the rows that this text picks within the period, oldest first.
    struct Case
    {
        const char *why;
        std::function<void()> set;
        QString text;
        QList<int> hours;
    };
    const Case cases[] = {
        {"nothing switched on: no condition", [] {}, QString(), {8, 9, 10, 11, 12, 13, 32}},
        {"filters switched on over empty selections of the key trees select rows without a value",
         [&] { m.ActionFilterAZoneIn->setChecked(true); },
         QStringLiteral("((PAZoneIn=0 or(PAZoneIn is Null)))"), {11, 12, 13}},
        {"a ticked entry zone",
         [&] {
             // Офис is zone 2 here and access level 3 further down: names repeat between the
             // trees, and the tree that is ticked decides which id goes in.
             m.ActionFilterAZoneIn->setChecked(true);
             tick(m.TreeViewAZonesIn, QStringLiteral("Офис"));
         },
         QStringLiteral("((PAZoneIn=2))"), {10, 32}},
        {"a ticked exit zone",
         [&] {
             m.ActionFilterAZoneOut->setChecked(true);
             tick(m.TreeViewAZonesOut, QStringLiteral("Холл"));
         },
         QStringLiteral("((PAZoneOut=1))"), {10, 32}},
        {"a comment type of an event",
         [&] {
             m.ActionFilterEvent->setChecked(true);
             QTreeWidgetItem *panel = nullptr;
             // Found by kind and number instead of by text. The comment type is stored negated:
             // PObject -52 comes out as CommentType=52.
             for (QTreeWidgetItemIterator it(m.TreeViewEvents); *it && !panel; ++it)
                 if (GetTreeData(*it).ObjectType == 90 && GetTreeData(*it).PObject == -52)
                     panel = *it;
             ASSERT_NE(panel, nullptr);
             const QSignalBlocker quiet(m.TreeViewEvents);
             ReportsWindowFixture::tick(panel, true);
         },
         QStringLiteral("((Event=90 and CommentType=52))"), {12}},
        {"the event filter on with nothing ticked does not narrow the journal",
         [&] { m.ActionFilterEvent->setChecked(true); }, QString(), {8, 9, 10, 11, 12, 13, 32}},
        {"a device whose panel is under the same controller: the device's and the panel's clauses",
         [&] {
             // One tick gives two clauses joined with or: the reader's own events by PObject=21,
             // and those of panel 11 limited to the four event numbers listed.
             m.ActionFilterObject->setChecked(true);
             tick(m.TreeViewAllObjects, QStringLiteral("Считыватель 21"));
         },
         QLatin1Char('(') + deviceClause.arg(QStringLiteral("(PObject=21)"))
             + QStringLiteral("or(((Event=90)or(Event=91)or(Event=16)or(Event=19))and((PObject=11))))"),
         {8, 9, 12, 32}},
        {"a device placed on a plan (kind 24 counts as a device)",
         [&] {
             m.ActionFilterObject->setChecked(true);
             m.PageControlObjects->setCurrentIndex(1);
             tick(m.TreeViewObjects, QStringLiteral("Считыватель 22"));
         },
         QLatin1Char('(') + deviceClause.arg(QStringLiteral("(PObject=22)")) + QLatin1Char(')'), {10, 11}},
        {"card type 0 takes part and asks for a key",
         [&] {
             // Type 0 is a choice like the others and must not pass for nothing ticked. PKey<>0
             // keeps out the rows that carry no key.
             m.ActionFilterCardType->setChecked(true);
             tick(m.TreeViewCardKeys, QStringLiteral("Постоянный"));
         },
         QStringLiteral("(PKey<>0)and((PCardType=0))"), {8, 10, 11}},
        {"an access level compares PALevel",
         [&] {
             m.ActionFilterAccessLevel->setChecked(true);
             tick(m.TreeViewCardKeys, QStringLiteral("Офис"));
         },
         QStringLiteral("(PKey<>0)and((PALevel=3))"), {8}},
        {"a guard level compares PGLevel",
         [&] {
             m.ActionFilterGuardLevel->setChecked(true);
             tick(m.TreeViewCardKeys, QStringLiteral("Склад"));
         },
         QStringLiteral("(PKey<>0)and((PGLevel=4))"), {11}},
        {"the chosen keys switched on with an empty list select nothing",
         [&] { m.ActionFilterSKeys->setChecked(true); }, QStringLiteral("(PKey=-1)"), {}},
        {"the chosen owners switched on with an empty list select nothing",
         [&] { m.ActionFilterSCards->setChecked(true); }, QStringLiteral("(PCard=-1)"), {}},
        {"the current key",
         [&] {
             m.ActionFilterKey->setChecked(true);
             ASSERT_TRUE(LocateRecord(m.Tables().TableKeys, QStringLiteral("ID"), 202));
         },
         QStringLiteral("(PKey=202)"), {9, 32}},
        {"the current owner",
         [&] {
             m.ActionFilterCard->setChecked(true);
             ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), 103));
         },
         QStringLiteral("(PCard=103)"), {11}},
        {"users, computers and programs each in their own list",
         [&] {
             // All three kinds stand in one tree, yet each id goes to its own column; a single
             // list would mix ids of different tables. The user's id is read from the database
             // instead of being written into the expected text.
             for (QAction *a : {m.ActionFilterUser, m.ActionFilterComputer, m.ActionFilterApplication})
                 a->setChecked(true);
             tick(m.TreeViewSystems, QStringLiteral("Оператор"));
             tick(m.TreeViewSystems, QStringLiteral("ПК-1"));
             tick(m.TreeViewSystems, QStringLiteral("Отчёты"));
         },
         QStringLiteral("((PUser=%1))and((PComputer=1))and((Application=6))")
             .arg(f.db.scalar(QStringLiteral("SELECT ID FROM USERS WHERE NAME='Оператор'")).toInt()),
         {13}},
        {"a firm of the owner page goes in through the owners table's condition",
         [&] {
             m.ActionFilterFirm->setChecked(true);
             tick(m.TreeViewCards, QStringLiteral("Вектор"));
             m.TreeViewCardsClick();
         },
         QStringLiteral("(((PFIRM=5 and PDEPARTMENT>=0)))"), {8, 9, 10, 32}},
        {"the last passage of a card led into the ticked zone (later passages of the period count)",
         [&] {
             // Rows 10 and 32 enter zone 2 and belong to different owners, and neither owner
             // passes on later in the period, so NOT EXISTS keeps both. A later row counts only if
             // it has the same PCard, changes the zone and lies within the period, which is why
             // the bounds are repeated inside the subquery.
             m.ActionFilterAZone->setChecked(true);
             tick(m.TreeViewAZones, QStringLiteral("Офис"));
         },
         QStringLiteral("(((PAZoneIn=2))and(PCard>0)and(NOT EXISTS (SELECT PCard FROM Events Ev WHERE "
                        "(Ev.PCard=E.PCard)and(Ev.PAZoneIn<>Ev.PAZoneOut)and(Ev.D>E.D or(Ev.D=E.D and Ev.T>E.T))"
                        "and(Ev.D>=%1)and(Ev.D<=%2)and((Ev.D>%1)or(Ev.T>=0))and((Ev.D<%2)or(Ev.T<=86399999)))))")
             .arg(day).arg(day + 2),
         {10, 32}},
        {"several filters joined with and",
         [&] {
             m.ActionFilterAZoneIn->setChecked(true);
             tick(m.TreeViewAZonesIn, QStringLiteral("Холл"));
             m.ActionFilterCardType->setChecked(true);
             tick(m.TreeViewCardKeys, QStringLiteral("Временный"));
         },
         QStringLiteral("((PAZoneIn=1))and(PKey<>0)and((PCardType=1))"), {9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reset();
        f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
        c.set();
        const QString text = m.GetCurrentFilter();
        EXPECT_EQ(text, c.text);
        // The filter's text has no period in it, so the period is joined on here. An empty text
        // must leave the period alone, which gives all seven seeded rows.
        EXPECT_EQ(f.hours(AddListItem(period, text, QStringLiteral("and"), false)), c.hours);
        // A template of the period reads the grid's rows, and only those.
        EXPECT_EQ(templateHours(text), c.hours);
    }
}

TEST_F(JournalFilterTest, ZoneStateLooksForLaterPassagesWithinThePeriodOnly)
{
    TFormMain &m = *f.form;
    reset();
    m.ActionFilterAZone->setChecked(true);
    tick(m.TreeViewAZones, QStringLiteral("Холл"));
    struct Case
    {
        const char *from, *to;
        QList<int> hours;
    };
    // Both cards entered the hall on the first day and moved on later:
    // Иванов the same day, Петров only on the second day.
    const Case cases[] = {{"10.03.2026", "12.03.2026", {}}, {"10.03.2026", "10.03.2026 23:59:59", {9}}};
    // Rows 8 and 9 enter the hall. The owner of row 8 moves on at 10, so that row drops out of
    // both periods. The owner of row 9 moves on at 32, which the one-day period does not see, so 9
    // stays there.
    for (const Case &c : cases) {
        f.setPeriod(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        m.ActionRunExecute();
        EXPECT_EQ(f.shownHours(), QList<int>(c.hours.rbegin(), c.hours.rend())) << c.to;
    }
}

TEST_F(JournalFilterTest, ExtraFieldValuesMatchWholeFieldsThroughBoundValues)
{
    TFormMain &m = *f.form;
    struct Case
    {
        QStringList values;
        QList<int> hours;
    };
    const Case cases[] = {
        {{"5"}, {8, 10}},           // not the owner whose value is "50"
        {{"50"}, {9, 32}},
        {{"O'Brien"}, {11}},        // an apostrophe is a value like any other
        {{"5", "O'Brien"}, {8, 10, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.join('|').toStdString());
        reset();
        m.ActionFilterFields->setChecked(true);
        for (const QString &value : c.values)
            tick(m.TreeViewCards, value);
        m.TreeViewCardsClick();
        const QString owners = m.Tables().TableCards->filter();
        // The values are bound, so neither a value before a closing bracket nor an apostrophe may
        // stand in the text. The bracket is part of the search because a bare 5 could match digits
        // elsewhere in the condition.
        for (const QString &value : c.values)
            EXPECT_FALSE(owners.contains(value + QLatin1Char(')')) || owners.contains(QLatin1Char('\'')))
                << owners.toStdString();
        f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
        m.ActionRunExecute();
        const QList<int> shown = f.shownHours();
        EXPECT_EQ(QList<int>(shown.rbegin(), shown.rend()), c.hours);
    }
}

// The period's rows in the grid and its count; an end typed without a time
// holds its whole day, and its accepted text stays the date alone.
TEST_F(JournalFilterTest, APeriodHoldsTheRowsOfItsWholeEndDay)
{
    TFormMain &m = *f.form;
    reset();
    struct Case
    {
        const char *from, *to;
        QList<int> hours; // of the seeded days, oldest first
        const char *acceptedTo;
    };
    // Both bounds are included: an end of 10:00 keeps the row at 10, and a start of 12:00 the one
    // at 12. A typed 00:00:00 at the end is a time like any other and cuts at midnight, so
    // 11.03.2026 00:00:00 leaves row 32 out, while the bare date would keep it.
    const Case cases[] = {
        {"10.03.2026", "10.03.2026", {8, 9, 10, 11, 12, 13}, "10.03.2026"},
        {"11.03.2026", "11.03.2026", {32}, "11.03.2026"},
        {"01.03.2026", "31.03.2026", {8, 9, 10, 11, 12, 13, 32}, "31.03.2026"},
        {"10.03.2026", "10.03.2026 10:00", {8, 9, 10}, "10.03.2026 10:00:00"},
        {"10.03.2026", "11.03.2026 00:00:00", {8, 9, 10, 11, 12, 13}, "11.03.2026 00:00:00"},
        {"", "10.03.2026", {8, 9, 10, 11, 12, 13}, "10.03.2026"},
        {"10.03.2026 12:00", "", {12, 13, 32}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " - " + c.to);
        f.setPeriod(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        m.ActionRunExecute();
        // Logging in journals rows of today: the seeded days only.
        QList<int> shown;
        // Hours below 48 are the two seeded days. The grid shows the newest row first, so
        // prepending gives the oldest first.
        for (const int hour : f.shownHours())
            if (hour < 48)
                shown.prepend(hour);
        EXPECT_EQ(shown, c.hours);
        EXPECT_EQ(m.MaskEditDTo->toolTip(), QString::fromLatin1(c.acceptedTo));
        // With an open end the count would take in today's login rows, so it is compared only
        // where the period has an end.
        if (QByteArray(c.to).isEmpty())
            continue;
        m.ActionEventCountExecute();
        EXPECT_EQ(m.ActionEventCount->text(), QString::number(c.hours.size()));
    }
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST_F(JournalFilterTest, AReversedPeriodIsToldAndShowsNoRows)
{
    TFormMain &m = *f.form;
    reset();
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("10.03.2026"));
    m.ActionRunExecute();
    // Without rows here, the empty grid after the reversed period would prove nothing.
    ASSERT_FALSE(f.shownHours().isEmpty());
    f.setPeriod(QStringLiteral("11.03.2026"), QStringLiteral("10.03.2026"));
    m.ActionRunExecute();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QStringLiteral("Конец периода (10.03.2026) раньше его начала (11.03.2026): в таком "
                                            "периоде нет событий.\nИсправьте даты периода."));
    EXPECT_EQ(f.shownHours(), QList<int>()) << "the grid keeps none of the period before";

    f.messages.clear();
    // No answer is queued for the clean-up dialog, so opening it would hold the test; the reversed
    // period has to be told before that.
    m.ActionEventEmptyExecute();
    EXPECT_EQ(f.messages.size(), 1) << "the clean-up is not offered for a reversed period";
}

TEST_F(JournalFilterTest, PeriodTextsAreNormalisedAndABadOneGivesWayToTheLastAccepted)
{
    TFormMain &m = *f.form;
    reset();
    // A start at midnight means the same as the date alone and loses its time. The end keeps its
    // own: 12:30 is 12 * 3600000 + 30 * 60000 = 45000000.
    f.setPeriod(QStringLiteral("10.03.2026 00:00:00"), QStringLiteral("11.03.2026 12:30"));
    EXPECT_EQ(m.GetCorrectRangeEvent(),
              QStringLiteral("(D>=%1)and(D<=%2)and((D>%1)or(T>=0))and((D<%2)or(T<=45000000))")
                  .arg(ReportsWindowFixture::firstDay())
                  .arg(ReportsWindowFixture::firstDay() + 1));
    EXPECT_EQ(m.MaskEditDFrom->toolTip(), QStringLiteral("10.03.2026"));
    EXPECT_EQ(m.MaskEditDTo->toolTip(), QStringLiteral("11.03.2026 12:30:00"));

    // 31.02 is no date, so the start accepted before is used again and put back into the field.
    // The empty end is allowed: next to a given start it becomes the fixed upper bound 3652059.
    f.setPeriod(QStringLiteral("31.02.2020"), QString());
    EXPECT_EQ(m.GetCorrectRangeEvent(),
              QStringLiteral("(D>=%1)and(D<=3652059)and((D>%1)or(T>=0))and((D<3652059)or(T<=86399999))")
                  .arg(ReportsWindowFixture::firstDay()));
    EXPECT_EQ(m.MaskEditDFrom->text().trimmed().left(10), QStringLiteral("10.03.2026"));

    // Empty fields are accepted as they are and do not bring back the last dates. With both empty
    // the condition is dropped altogether, without the upper bound used above.
    f.setPeriod(QString(), QString());
    EXPECT_EQ(m.GetCorrectRangeEvent(), QString());
    m.ActionRunExecute();
    EXPECT_EQ(m.FilterStr, QString()) << "no period and no filter: no WHERE";
}

} // namespace
