/*
 * Checks how a reaction's step is read from its row, described in words and given an icon.
 * ActionStepOfRow fills a step from named columns, ActionStepLObject turns it into text with names
 * looked up in the database, and ActionStepIconEvent picks the event whose icon stands for it.
 * Which entries of Par matter depends on the kind in Act, so most tests are tables of steps and
 * results.
 */
#include "ActionStepTexts.h"

#include "CommonBridge.h"
#include "EventClass.h"
#include "TemplateDatabase.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Builds a step of one kind from pairs of parameter number and value, so that a case names only
// the parameters it sets.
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
    // The lookup reads from the test database, so the rows inserted above supply the names after
    // the colon.
    const TStepNameLookup names = DatabaseStepNames(test.db());
    const QString open = GetCommentNameW(140);
    ASSERT_FALSE(open.isEmpty());
    // A command without a name of its own is shown as the command event.
    const QString stop = GetCommentNameW(265).isEmpty() ? GetEventNameW(135) : GetCommentNameW(265);
    struct Case { TActionStepData step; QString text; const char *why; };
    // Each kind keeps its object and command in its own places: a zone step has the zone in 6 and
    // the command in 7, a device step the device in 3, the command in 4 and a number in 5. That
    // number follows the command's name directly. When the object is not found, the colon and
    // space remain with nothing after them.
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
    // The panel has ID 2, as parameter 22 does, but its name may appear only if event 20 with
    // comment type 0 belongs to class 0. The class is asked for here rather than assumed, so the
    // check holds either way.
    EXPECT_EQ(text.endsWith(": Панель"), GetEventClass(20, 0) == 0) << text.toStdString();
}

// The icon of a step comes from the command event with the step's own
// command code, or from an event step's event; kinds 0 to 2 have none.
TEST(ActionStepTexts, EachKindTakesItsIconFromItsCommandOrEvent)
{
    struct Case { TActionStepData step; std::optional<std::pair<int, int>> event; const char *why; };
    // In most pairs 135 is the command event and the second number is the step's command. A
    // reaction gives 0 there although its parameter 30 holds 265, while an event step gives its
    // own event and comment type from 20 and 21.
    const Case cases[] = {
        {step(0, {}), std::nullopt, "a picture"},
        {step(1, {}), std::nullopt, "a sound"},
        {step(2, {{1, 500}}), std::nullopt, "a delay"},
        {step(3, {{2, 4}, {30, 265}}), std::pair{135, 0}, "a reaction: the command event alone"},
        {step(4, {}), std::pair{135, 0}, "the system"},
        {step(5, {{3, 1}, {4, 132}}), std::pair{135, 132}, "a device"},
        {step(6, {{4, 131}}), std::pair{135, 131}, "a connected device reads as a device"},
        {step(7, {{6, 1}, {7, 140}}), std::pair{135, 140}, "an access zone"},
        {step(8, {{9, 1}, {10, 148}}), std::pair{135, 148}, "an access group"},
        {step(9, {{12, 1}, {13, 157}}), std::pair{135, 157}, "a loop"},
        {step(10, {{15, 1}, {16, 164}}), std::pair{135, 164}, "a guard zone"},
        {step(11, {{18, 1}, {19, 179}}), std::pair{135, 179}, "a guard group"},
        {step(12, {{20, 117}, {21, 3}, {22, 1}}), std::pair{117, 3}, "an event step's own event"},
        {step(13, {{25, 1}, {26, 122}}), std::pair{135, 122}, "anti-passback"},
        {step(14, {}), std::pair{135, 0}, "a script"},
        {step(15, {}), std::nullopt, "an unknown kind"},
    };
    for (const Case &c : cases) {
        const std::optional<TStepIconEvent> event = ActionStepIconEvent(c.step);
        // This has to stop the test on a mismatch, since the comparison below reads the expected
        // pair without checking that there is one.
        ASSERT_EQ(event.has_value(), c.event.has_value()) << c.why;
        if (event) {
            EXPECT_EQ(std::pair(event->event, event->commentType), *c.event) << c.why;
        }
    }
}

// A row gives the step its kind and parameters; only a script step reads
// PARAM, as the script's name and its parameter line.
TEST(ActionStepTexts, AStepIsReadFromItsRow)
{
    // PARAM is split at the comma into the script's name and its parameter line, which loses its
    // surrounding quotes. The placeholders stay as they are.
    const QHash<QString, QVariant> script = {
        {"ID", 9}, {"ACT", 14}, {"PAR7", 141}, {"PARAM", QByteArray("notify.sh,\"%EVENT% %OBJECT%\"")}};
    // The row is reached only through this callback. A column the hash lacks comes back as an
    // invalid QVariant, so missing parameters must be tolerated.
    const TActionStepData step = ActionStepOfRow([&](const QString &column) { return script.value(column); });
    EXPECT_EQ(step.ID, 9);
    EXPECT_EQ(step.Par[7], 141);
    EXPECT_EQ(step.FileName, "notify.sh");
    EXPECT_EQ(step.Param, "%EVENT% %OBJECT%");
    // An empty lookup is enough here, because a script step's text comes from the step itself.
    EXPECT_EQ(ActionStepLObject(step, {}), "notify.sh %EVENT% %OBJECT%");

    // The bytes contain a comma on purpose: a reader that ignored the kind would split them into a
    // name and a parameter line.
    const QHash<QString, QVariant> picture = {{"ACT", 0}, {"PARAM", QByteArray("\x89PNG,\r\n")}};
    const TActionStepData other = ActionStepOfRow([&](const QString &column) { return picture.value(column); });
    EXPECT_TRUE(other.FileName.isEmpty() && other.Param.isEmpty()) << "a picture's bytes are not a script";
}
