/*
 * Turns steps of reactions into the texts shown for them and compares these with names read from a
 * database. Each step is built in memory, while the zones, devices and reactions it points to are
 * real rows found through the lookup.
 */
#include "ActionStepTexts.h"

#include "CommonBridge.h"
#include "EventClass.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// Parameters that are not listed keep the defaults of TActionStepData.
TActionStepData step(int act, std::initializer_list<std::pair<int, int>> pars)
{
    TActionStepData result;
    result.Act = act;
    for (const auto &[k, value] : pars)
        result.Par[k] = value;
    return result;
}

} // namespace

TEST(ActionStepTexts, StepsShowTheirObjectWithTheCommand)
{
    TemplateDatabase test;
    test.run({"INSERT INTO AZONES (ID, NAME) VALUES (1, 'Цех')", "INSERT INTO ACTIONS (ID, NAME) VALUES (4, 'Тревога')",
              "INSERT INTO PANELS (ID, NAME) VALUES (2, 'Панель')",
              "INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (3, 2, 'Дверь')"});
    const TStepNameLookup names = DatabaseStepNames(test.db());
    const QString open = GetCommentNameW(140);
    // With an empty command name the expected texts below would prove little, so the test stops
    // here.
    ASSERT_FALSE(open.isEmpty());
    // A command without a name of its own is shown as the command event.
    const QString stop = GetCommentNameW(265).isEmpty() ? GetEventNameW(135) : GetCommentNameW(265);
    struct Case { TActionStepData step; QString text; const char *why; };
    // Zone 9 has no row, so its text ends after the colon. A number in parameter 5 follows the
    // command name without a space.
    const Case cases[] = {
        {step(2, {{1, 1500}}), "1500", "a delay in milliseconds"},
        {step(7, {{6, 1}, {7, 140}}), open + ": Цех", "a zone command"},
        {step(7, {{6, 9}, {7, 140}}), open + ": ", "a zone that is gone"},
        {step(5, {{3, 3}, {4, 134}, {5, 2}}), GetCommentNameW(134) + "2: Дверь", "a numbered device command"},
        {step(3, {{2, 4}, {30, 265}}), stop + ": Тревога", "stop a reaction"},
        {step(6, {}), "", "a kind without an object"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActionStepLObject(c.step, names), c.text) << c.why;

    // A journal step names its object in the table of the event's kind.
    const TActionStepData journal = step(12, {{20, 20}, {21, 0}, {22, 2}});
    const QString text = ActionStepLObject(journal, names);
    EXPECT_TRUE(text.startsWith(GetEventNameW(20))) << text.toStdString();
    // Object 2 is a panel, so its name may appear only if event 20 is of class 0.
    EXPECT_EQ(text.endsWith(": Панель"), GetEventClass(20, 0) == 0) << text.toStdString();

    // Days count from 30 December 1899, so noon on 1 January 1900 is 2.5; an invalid time gives 0.
    EXPECT_EQ(ActionStepCDParam(7, QDateTime(QDate(1900, 1, 1), QTime(12, 0))), "7/2.5");
    EXPECT_EQ(ActionStepCDParam(7, QDateTime()), "7/0");
}
