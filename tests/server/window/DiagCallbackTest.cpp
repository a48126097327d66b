// The server's answers to the diagnostics window's requests, letter by
// letter, and the window's exclusive use of the line.
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "DiagCallback.h"
#include "DiagTestHost.h"
#include "TestProgramState.h"
#include "Win1251.h"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <variant>

#include <gtest/gtest.h>

namespace {

// Drives a TDiagCallback over a DiagTestHost and checks the bare intptr_t that comes back, which
// may be a number, the address of a text or record, or 0 for nothing. The large table test pairs a
// letter with a function that builds its argument from the fixture's host and with an expectation
// whose type picks the check. The tests after it ask in sequence, because the line hold, the speed
// and the '{' brackets persist from one request to the next. Some answers look alike for different
// reasons, so the host's recorded calls are checked as well.
struct Nil {};
using Expected = std::variant<intptr_t, QString, Nil>;

// The argument is a function, not a value, because key pointers must come from the same host that
// answers; the loop calls it just before asking.
struct LetterCase
{
    const char *what;
    char letter;
    std::function<uintptr_t(DiagTestHost &)> info;
    Expected expected;
};

// Negative numbers wrap around: child(0) passes -1, which becomes a word with every bit set.
uintptr_t value(intptr_t v) { return uintptr_t(v); }
std::function<uintptr_t(DiagTestHost &)> plain(intptr_t v)
{
    return [v](DiagTestHost &) { return value(v); };
}
// Child i travels as its complement.
std::function<uintptr_t(DiagTestHost &)> child(int i) { return plain(~intptr_t(i)); }
// Slots count from 0 here but go to the host as negative numbers from -1: key(0) asks for
// GetPanelKey(-1, -1) and key(1) for GetPanelKey(-1, -2).
std::function<uintptr_t(DiagTestHost &)> key(int slot)
{
    return [slot](DiagTestHost &host) { return uintptr_t(host.keys.GetPanelKey(-1, -(slot + 1))); };
}
// Two integers behind a pointer, kept for the whole test.
std::function<uintptr_t(DiagTestHost &)> pair(int a, int b)
{
    return [a, b](DiagTestHost &) {
        // Only an address is handed on, so the integers must outlive this call. The vector is
        // never resized, so addresses given out earlier stay valid.
        static thread_local std::vector<std::array<int32_t, 2>> pairs(64);
        static thread_local size_t next = 0;
        // The index wraps at 64: the 65th pair made on a thread reuses the memory of the first.
        // The counter is shared by all functions that pair() returns.
        auto &slot = pairs[next++ % pairs.size()];
        slot = {a, b};
        return uintptr_t(slot.data());
    };
}

QString text(intptr_t answer) { return fromWin1251(QByteArray(reinterpret_cast<const char *>(answer))); }

class DiagCallbackTest : public ::testing::Test
{
protected:
    // Declared first so that it is destroyed last, after answers and host.
    ProgramStateGuard programState;

    // The argument is untyped: the letter decides whether it is read as a number, a complemented
    // child index or a pointer.
    intptr_t ask(char letter, uintptr_t info = 0) { return answers.Answer(letter, info); }

    DiagTestHost host;
    // Built on host, so it has to stay declared after it; members are destroyed in reverse order.
    TDiagCallback answers{host};
};

TEST_F(DiagCallbackTest, EveryLetterIsAnsweredFromTheServer)
{
    // Nil and intptr_t(0) both demand a 0 answer, while QString() demands a real pointer to an
    // empty text. Panel 3 shows the difference: 'N' must give an empty text for it, 'n' must give
    // 0.
    const std::vector<LetterCase> cases = {
        {"line holds", '~', plain(0), intptr_t(0)},
        {"children", 'M', plain(0), intptr_t(2)},
        {"monitor connections", 'S', plain(0), intptr_t(3)},
        {"own RS-232 speed", 'B', plain(0), intptr_t(115200)},
        {"child RS-232 speed", 'B', child(1), intptr_t(9601)},
        {"own RS-485 speed", 'b', plain(0), intptr_t(57600)},
        {"child RS-485 speed", 'b', child(0), intptr_t(19200)},
        {"own controller", 'C', plain(0), QStringLiteral("Главный")},
        {"child's controller", 'C', child(1), QStringLiteral("Второй")},
        {"child without one", 'C', child(0), Nil{}},
        {"panel initialised", 'I', plain(10), intptr_t(1)},
        {"panel not initialised", 'I', plain(11), intptr_t(0)},
        {"panel name", 'N', plain(1), QStringLiteral("Вход")},
        {"placed panel without ID", 'N', plain(3), QString()},
        {"empty slot", 'N', plain(2), Nil{}},
        {"index out of range", 'N', plain(5000), Nil{}},
        {"configured panel", 'n', plain(1), QStringLiteral("Вход")},
        {"panel without ID", 'n', plain(3), Nil{}},
        {"empty slot (n)", 'n', plain(2), Nil{}},
        {"panel without ID (p)", 'p', plain(3), Nil{}},
        {"empty slot (P)", 'P', plain(2), Nil{}},
        {"key by ID", 'K', pair(999, 1), Nil{}},
        {"key text", '#', key(0), QStringLiteral("1234")},
        {"key name with a card", 'k', key(0), QStringLiteral("Ключ 1")},
        {"key name without a card", 'k', key(1), Nil{}},
        {"active key", 'A', key(0), intptr_t(1)},
        {"inactive key", 'A', key(1), intptr_t(0)},
        {"access level", 'L', key(0), QStringLiteral("Везде")},
        {"owner in full", 'm', key(0), QStringLiteral("Иванов Пётр Сергеевич")},
        {"owner without a card", 'm', key(1), Nil{}},
        {"group", 'g', key(0), QStringLiteral("Охрана")},
        {"firm", 'f', key(0), QStringLiteral("Фирма")},
        {"department", 'o', key(0), QStringLiteral("Отдел")},
        {"post", 'd', key(0), QStringLiteral("Сторож")},
        {"personnel number", 't', key(0), QStringLiteral("77")},
        {"personnel number without a card", 't', key(1), Nil{}},
        {"short name by card", 'a', pair(42, 1), QStringLiteral("Иванов П. С.")},
        {"short name by key reference", 'a', pair(-1, -1), QStringLiteral("Иванов П. С.")},
        {"short name of a key without a card", 'a', pair(-2, -1), Nil{}},
        {"short name of an unknown card", 'a', pair(43, 1), Nil{}},
        {"comment type", 'c', plain(31), GetCommentNameW(31)},
        {"event", 'e', plain(3), GetEventNameW(3)},
        {"user", 'u', plain(1), QStringLiteral("Админ")},
        {"panel read announced", 'r', plain(5), intptr_t(0)},
        {"clock set", 'T', [](DiagTestHost &) {
             // Static because its address is used after this function has returned.
             static TDA da{};
             da.DA = 1;
             return uintptr_t(&da);
         }, intptr_t(-1)},
        {"letter not in the table", 'Z', plain(0), intptr_t(0)},
    };
    for (const LetterCase &c : cases) {
        // Names the row in a failure message, since all rows share the same few checks.
        SCOPED_TRACE(c.what);
        const intptr_t answer = ask(c.letter, c.info(host));
        if (const auto *number = std::get_if<intptr_t>(&c.expected)) {
            EXPECT_EQ(answer, *number);
        } else if (const auto *expectedText = std::get_if<QString>(&c.expected)) {
            // Needed before text(), which would turn a 0 answer into an empty string and let the
            // row that expects QString() pass without a pointer.
            ASSERT_NE(answer, 0);
            EXPECT_EQ(text(answer), *expectedText);
        } else {
            EXPECT_EQ(answer, 0);
        }
    }
    // 'r' answers 0, just as the unknown letter 'Z' does, so only the recorded call shows that the
    // request got through.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("PanelRead 5")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("SetClock 1")));
}

// Compares addresses, not contents, so an answer that pointed to a copy of a record would fail.
// The date is read through a pointer to double: 36526.5 is noon on 1 January 2000.
TEST_F(DiagCallbackTest, PointersLeadToTheModelsRecords)
{
    EXPECT_EQ(ask('P', 1), intptr_t(host.tree.PanelAt(1)));
    EXPECT_EQ(ask('p', 1), intptr_t(host.tree.PanelAt(1)));
    TPanelKey *first = host.keys.GetPanelKey(-1, -1);
    // The same key is reached in two ways, by 501 and by the negative reference -1.
    EXPECT_EQ(ask('K', pair(501, 1)(host)), intptr_t(first));
    EXPECT_EQ(ask('K', pair(-1, 1)(host)), intptr_t(first));
    // Dates as days since 1899-12-30 with the time as fraction.
    EXPECT_DOUBLE_EQ(*reinterpret_cast<const double *>(ask('F', uintptr_t(first))), 36526.5);
}

// The window enumerates panels with 'n' until it answers -1.
TEST_F(DiagCallbackTest, PanelWalkEndsPastTheLastSlot)
{
    const intptr_t slotCount = intptr_t(host.tree.PanelList.size());
    EXPECT_EQ(ask('n', uintptr_t(slotCount)), -1);
    // 0 only means that this slot has nothing to show, so a walk has to step over it and stop at
    // -1 alone.
    EXPECT_EQ(ask('n', uintptr_t(slotCount - 1)), 0);
}

TEST_F(DiagCallbackTest, LineAndSpeedRequestsReachTheServer)
{
    ask('<');
    EXPECT_EQ(ask('~'), 1);
    ask('>');
    EXPECT_EQ(ask('~'), 0);
    ask('2', 9600);
    EXPECT_EQ(host.serialSpeed, 9600);
    ask('R');
    // The whole list is compared, so order counts and a further recorded call from any request
    // above would fail the test.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("StartCOM 1"), QStringLiteral("RefreshPanels")}));
}

TEST_F(DiagCallbackTest, TextsStayValidForTheNextSixteen)
{
    // Fifteen more texts follow before this one is read, which makes it the oldest of sixteen at
    // that point.
    const intptr_t first = ask('N', 1);
    for (int i = 0; i < 15; ++i)
        ask('u', 1);
    EXPECT_EQ(text(first), QStringLiteral("Вход"));
}

// Outside '{' ... '}' the window's loops stop at once; inside they run until
// Esc or the program's end.
TEST_F(DiagCallbackTest, ExclusiveUseHoldsTheWindowAndEscEndsIt)
{
    QWidget mainWindow;
    mainWindow.show();
    QLineEdit other; // a window the exclusive use does not disable
    other.show();
    QLineEdit *edit = &other;
    // Set before '{' so that the bracket has a window to disable.
    answers.SetMainWindow(&mainWindow);
    EXPECT_EQ(ask('-'), 1);

    ask('{');
    EXPECT_TRUE(IsDiagExclusive());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(ask('-'), 0);
    // The key goes to a window that is still enabled, so an empty field means the key was
    // swallowed, not refused by a disabled widget.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(edit->text().isEmpty()) << "keys are swallowed";
    ChangeProgramState({.terminating = true});
    EXPECT_EQ(ask('-'), 1);
    // Switched back so that the 1 expected after Esc cannot come from the program's end.
    ChangeProgramState({.terminating = false});
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(ask('-'), 1);

    ask('}');
    EXPECT_FALSE(IsDiagExclusive());
    EXPECT_TRUE(mainWindow.isEnabled());
    QTest::keyClick(edit, Qt::Key_A);
    // Exactly one letter: the key pressed inside the bracket was dropped, not held back for later.
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

// A refresh of the window's tree inside a save brackets its work inside the
// save's: its end leaves the save's use open, Esc still ends the use, and
// only the save's own end gives the windows back.
TEST_F(DiagCallbackTest, ABracketInsideAnotherEndsOnlyItself)
{
    QWidget mainWindow;
    mainWindow.show();
    QLineEdit other;
    other.show();
    answers.SetMainWindow(&mainWindow);
    // The depth goes 2, 1, 2, 1, 0 from here, and a last '}' comes when nothing is open.
    ask('{');
    ask('{');
    ask('}');
    EXPECT_TRUE(IsDiagExclusive());
    EXPECT_EQ(ask('-'), 0) << "the save goes on";
    EXPECT_FALSE(mainWindow.isEnabled());
    ask('{');
    // Pressed at depth 2; the window's loop is told to stop, yet the main window stays disabled
    // until both brackets are closed.
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(ask('-'), 1);
    ask('}');
    EXPECT_FALSE(mainWindow.isEnabled()) << "the outer use is still open";
    ask('}');
    EXPECT_TRUE(mainWindow.isEnabled());
    ask('}');
    EXPECT_EQ(ask('-'), 1) << "an end without its start changes nothing";
    EXPECT_TRUE(mainWindow.isEnabled());
}

} // namespace
