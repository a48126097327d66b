// The portable reader's panel over a pseudo-terminal reader of the
// emulator: identity, clock, battery, settings and their owners' names, the
// clock set through the host, and the key touched while no reader stands on
// the base; the battery gauge's colours.
#include "FakeDiagHost.h"
#include "ProtocolHarness.h"
#include "ReaderPanel.h"

#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

TEST(BatteryLookTest, TheBarGoesFromRedOverYellowToGreenWithShadedStripes)
{
    // The widths follow mV * 100 / 4000, cut to a whole number: 3700 gives 92 and 1500 gives 37.
    // 4200 would give 105 and is held at 100, and a missing reading (-5) keeps a bar of 1. Up to
    // 3000 mV green rises (1500 gives 128), above it red falls: at 3700 it is 255 * 300 / 1000 =
    // 76.
    const struct
    {
        int mV;
        QColor color;
        int width;
        QString text;
    } cases[] = {
        {3700, QColor(76, 255, 0), 92, QStringLiteral("3.70 V")},
        {1500, QColor(255, 128, 0), 37, QStringLiteral("1.50 V")},
        {-5, QColor(255, 0, 0), 1, QStringLiteral("---")},
        {3000, QColor(255, 255, 0), 75, QStringLiteral("3.00 V")},
        {4200, QColor(0, 255, 0), 100, QStringLiteral("4.20 V")},
    };
    // Keeps the default locale apart from the system one, so a look that used the default locale
    // would fail wherever the system writes a decimal comma.
    QLocale::setDefault(QLocale::c());
    for (const auto &c : cases) {
        const TBatteryLook look = BatteryLook(c.mV, 100);
        EXPECT_EQ(look.Color, c.color) << c.mV;
        EXPECT_EQ(look.Width, c.width) << c.mV;
        // The stripes are the bar's colour darkened, from 60 percent in the first to 90 percent in
        // the last, each channel cut to a whole number: red 76 gives 45 in stripe 0.
        EXPECT_EQ(look.Stripes[0], QColor(int(c.color.red() * 0.6), int(c.color.green() * 0.6), 0)) << c.mV;
        EXPECT_EQ(look.Stripes[3], QColor(int(c.color.red() * 0.9), int(c.color.green() * 0.9), 0)) << c.mV;
        // The voltage as the system writes a decimal point.
        EXPECT_EQ(look.Text, QString(c.text).replace(QLatin1Char('.'), QLocale::system().decimalPoint())) << c.mV;
    }
}

// The host answers with the two names asked for through 'u' and 'a'. Each test opens its own
// emulated line before the first Tick, because the panel reads over the connection that is open at
// that moment.
class ReaderPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.texts['u'] = QStringLiteral("Operator");
        host.texts['a'] = QStringLiteral("Guard Petrov");
    }

    FakeDiagHost host;
    // Initialised from host, so it must stay declared after it: members are built in the order of
    // declaration.
    TDiagAsk ask = host.Ask();
    ScriptedDialogs dialogs;
};

TEST_F(ReaderPanelTest, AReaderOnTheBaseShowsItsIdentityClockBatteryAndSettings)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11", "--battery", "74", "--serial-number",
                             "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF", "--reader-set-up", "2026-03-01 10:00:00",
                             "--reader-owner", "1234", "--reader-owner-key", "0100000000000000"},
                            7, 9600);
    ASSERT_TRUE(line.opened);
    TReaderPanel panel(ask, dialogs);
    panel.show();
    panel.Tick(true);
    EXPECT_TRUE(panel.NoReaderLabel()->isHidden());
    // Only the first eight bytes of the serial number are shown, as two groups of four with the
    // bytes of each group reversed: A0A1A2A3 becomes A3A2A1A0.
    EXPECT_EQ(panel.IdentityLabel()->text(), QStringLiteral("A3A2A1A0A7A6A5A4"));
    EXPECT_FALSE(panel.ClockPanel()->isHidden());
    EXPECT_NE(panel.FieldText(QStringLiteral("LabelTime")), QStringLiteral("---"));
    EXPECT_FALSE(panel.BatteryPanel()->isHidden());
    // Between 3000 and 4000 mV red falls from 255 to 0: 255 * 980 / 1000 = 249.9, cut to 249.
    EXPECT_EQ(panel.Battery().Color, QColor(249, 255, 0)) << "3020 mV";
    EXPECT_EQ(panel.VoltageLabel()->text(), QLocale::system().toString(3.02, 'f', 2) + QStringLiteral(" V"))
        << "the reading of the battery byte, not a missing one";
    EXPECT_FALSE(panel.DataPanel()->isHidden());
    EXPECT_EQ(panel.FieldText(QStringLiteral("EditDTReg")), QStringLiteral("01.03.2026 10:00:00"));
    // Everything a tick asks lies between '<' and '>', so the line is taken before the first
    // exchange and given back after the last one.
    EXPECT_EQ(host.asked.front(), '<');
    EXPECT_EQ(host.asked.back(), '>');
    EXPECT_NE(host.asked.find('u'), std::string::npos) << host.asked;
    EXPECT_EQ(panel.FieldText(QStringLiteral("EditReg")), QStringLiteral("Operator"));
    EXPECT_FALSE(panel.FieldHint(QStringLiteral("EditReg")).isEmpty()) << "the key text moves into the hint";

    // The same reader again: its settings are not read again, the names not asked again.
    host.asked.clear();
    panel.Tick(true);
    EXPECT_EQ(host.asked.find('u'), std::string::npos) << host.asked;
}

TEST_F(ReaderPanelTest, AClockTheHostCannotSetIsReportedOnceAndNotTriedAgain)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    TReaderPanel panel(ask, dialogs);
    // Only marks the clock as waiting to be set; the request 'T' goes out in the next Tick, once a
    // reader is found.
    panel.SetClockPending();
    panel.Tick(true);
    EXPECT_NE(host.asked.find('T'), std::string::npos);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("warning: Ошибка установки часов Korvanel.")});
    host.asked.clear();
    panel.Tick(true);
    // The failed attempt also ends the waiting. If the mark survived, the warning would come up
    // again on every tick.
    EXPECT_EQ(host.asked.find('T'), std::string::npos);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(ReaderPanelTest, AClockSetPassesTheReadersAddressToTheHost)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    // Starts at -1, so the check on the address fails as well when 'T' is never asked.
    int address = -1;
    host.answer = [&](char code, uintptr_t info) -> intptr_t {
        if (code != 'T')
            return 0;
        // The info of 'T' is a pointer to the device address, so the number is copied out during
        // the call. Any answer but 0 counts as a clock that was set.
        address = reinterpret_cast<const TDA *>(info)->DA;
        return 1;
    };
    TReaderPanel panel(ask, dialogs);
    panel.SetClockPending();
    panel.Tick(true);
    // Address 1 comes from the emulated panel "1:11".
    EXPECT_EQ(address, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReaderPanelTest, WithoutAReaderTheKeyAtTheBaseIsShown)
{
    // The base answers on the line but holds no reader, which is a different case from a line
    // without any answer.
    EmulatedSerialLine line({"--line", "7", "--reader-present", "0"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    TReaderPanel panel(ask, dialogs);
    panel.Tick(true);
    EXPECT_FALSE(panel.NoReaderLabel()->isHidden());
    EXPECT_TRUE(panel.IdentityLabel()->isHidden()) << "no key touched";
    EXPECT_TRUE(panel.DataPanel()->isHidden());
    EXPECT_TRUE(panel.ClockPanel()->isHidden());
}

TEST_F(ReaderPanelTest, AClosingHostLeavesThePanelUntouched)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    // An answer of 1 to ' ' tells the panel that the host is closing.
    host.numbers[' '] = 1;
    TReaderPanel panel(ask, dialogs);
    panel.Tick(true);
    // The panel is never shown in this test, so isVisible would be false in any case; isVisibleTo
    // asks only whether the label itself was hidden.
    EXPECT_TRUE(panel.NoReaderLabel()->isVisibleTo(&panel)) << "as built: nothing changed";
    // Even a tick that is given up must hand the line back.
    EXPECT_EQ(host.asked.back(), '>');
}

TEST_F(ReaderPanelTest, TheTransferStripFollowsTheHostsSteps)
{
    TReaderPanel panel(ask, dialogs);
    panel.show();
    // A negative value opens the strip and gives the number of steps, here 4.
    panel.TransferProgress(-4);
    EXPECT_TRUE(panel.ProgressShown());
    // 2 of 4 steps on a strip of 240 make 240 * 2 / 4 = 120.
    panel.StepProgress(2);
    EXPECT_EQ(panel.ProgressWidth(), 120) << "half of 240";
    panel.StepProgress(-5);
    EXPECT_EQ(panel.ProgressWidth(), 0) << "never below 0";
    // INT_MIN is the value that ends the transfer and hides the strip, so it is not taken as a
    // number of steps.
    panel.TransferProgress(INT_MIN);
    EXPECT_FALSE(panel.ProgressShown());
}

} // namespace
