// Service actions on a line that the controller emulator serves: the
// requests to the host in their order, the search, a new address and
// segment, and line speeds that the host must accept.
#include "DiagTestApplication.h"
#include "FakeDiagHost.h"
#include "ProtocolHarness.h"
#include "ServiceActions.h"

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// Each action runs against the scripted host and dialogs, and the emulator stands in for the
// panels. host.asked holds the requests in their order, so comparing the whole string also proves
// that nothing else was asked.
class ServiceActionsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }

    TServiceActions service()
    {
        return TServiceActions(ask, dialogs, [this](const QString &text) { statuses << text; });
    }
    // Makes a real exchange on the open line, so the tests check where the panel now answers and
    // not merely what the message claims.
    bool answers(int address)
    {
        TDA da{};
        GetDAI(&da, uint16_t(address), 0, 0, 0);
        return TestCom(&da) != 0;
    }

    FakeDiagHost host;
    TDiagAsk ask = host.Ask();
    ScriptedDialogs dialogs;
    QStringList statuses;
};

TEST_F(ServiceActionsTest, ACancelledDialogGivesTheLineBackWithoutAMessage)
{
    dialogs.confirm = false;
    service().SetAddress(0x15, QStringLiteral("Door"));
    // The line is taken and given back, but '{' and 'R' are absent: nothing was begun and no
    // re-read was asked for.
    EXPECT_EQ(host.asked, "<>}");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ServiceActionsTest, ASearchProbesEveryAddressOfItsLineOutsideTheControllers)
{
    CloseConnection(); // no line: every probe fails at once
    // Requests in quiet are left out of asked; '-' is one of them by default, and here the probes
    // are to be counted.
    host.quiet.clear();
    EXPECT_TRUE(service().Search(2).empty());
    EXPECT_EQ(std::count(host.asked.begin(), host.asked.end(), '-'), 381) << "128..511 less 128, 256, 384 on TCP";
    EXPECT_EQ(statuses.value(0), QStringLiteral("Попытка опроса панели с адресом 1.01h..."));
    EXPECT_EQ(statuses.value(380), QStringLiteral("Попытка опроса панели с адресом 3.7Fh..."));
    host.asked.clear();
    service().Search(0);
    EXPECT_EQ(std::count(host.asked.begin(), host.asked.end(), '-'), 127);
    EXPECT_EQ(host.asked.front(), '<');
    EXPECT_EQ(host.asked.back(), '>');
}

TEST_F(ServiceActionsTest, ASearchFindsThePanelsOnTheLineAndStopsWhenTheHostSaysSo)
{
    EmulatedSerialLine line({"--line", "5", "--panel", "2:30", "--panel", "4:30"}, 5, 9600);
    ASSERT_TRUE(line.opened);
    int probes = 0;
    // '-' is asked for each probe, and an answer other than 0 stops the search. The first six are
    // let through, enough to reach the panels at 2 and 4.
    host.answer = [&](char code, uintptr_t) -> intptr_t { return code == '-' && ++probes > 6 ? 1 : 0; };
    EXPECT_EQ(service().Search(5), (std::vector<int>{2, 4}));
    EXPECT_EQ(host.asked, "<>");
}

TEST_F(ServiceActionsTest, APanelTakesTheAddressOfItsNodeFromTheAddressGiven)
{
    EmulatedSerialLine line({"--line", "5", "--panel", "5:30"}, 5, 9600);
    ASSERT_TRUE(line.opened);
    // The panel answers at 5 now, and the node stands at 1Ah, so 5 is where it is reached and 1Ah
    // is what it is given.
    dialogs.address = {true, 5};
    service().SetAddress(0x1A, QStringLiteral("Door"));
    EXPECT_EQ(host.asked, "<{R>}");
    EXPECT_EQ(dialogs.confirmations.value(0), QStringLiteral("Для Door установить адрес = 1Ah ?"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("information: Адрес = 1Ah для Door успешно установлен.")});
    EXPECT_TRUE(answers(0x1A));
    EXPECT_FALSE(answers(5));
}

TEST_F(ServiceActionsTest, APanelWhoseAddressIsLostIsReachedThroughAllDevices)
{
    EmulatedSerialLine line({"--line", "5", "--panel", "9:30"}, 5, 9600);
    ASSERT_TRUE(line.opened);
    // No present address is given, so the panel at 9 has to take the new one without being named.
    dialogs.address = {false, -1};
    service().SetAddress(0x15, QStringLiteral("Door"));
    EXPECT_TRUE(answers(0x15));
    EXPECT_EQ(dialogs.messages.value(0), QStringLiteral("information: Адрес = 15h для Door успешно установлен."));
}

TEST_F(ServiceActionsTest, TheSegmentIsTheAddressesBitsFiveToSeven)
{
    dialogs.confirm = false;
    // 65h is 0110 0101 in binary, and bits 5 to 7 give 3. The dialog is declined after its text is
    // recorded, so no line is needed.
    service().SetSegment(0x65, QStringLiteral("Gate"));
    EXPECT_EQ(dialogs.confirmations.value(0),
              QStringLiteral("Для Gate установить адрес сегмента = 3 ?\r\n\r\n"
                             "Для инициализации установите DIP-переключатели адреса панели (DIP1-DIP5)\r\n"
                             "в положение ON и нажмите кнопку сброса у панели."));
}

TEST_F(ServiceActionsTest, ASerialSpeedTheHostRefusesFailsAlthoughTheControllerTookIt)
{
    EmulatedSerialLine line({"--line", "5", "--panel", "5:30"}, 5, 9600);
    ASSERT_TRUE(line.opened);
    // For '2' an answer other than 0 is the refusal, the opposite of requests where 1 means
    // success.
    host.numbers['2'] = 1;
    dialogs.speed = 19200;
    service().SetSpeedRS232(QStringLiteral("Main"));
    // After the refusal no 'R' follows, so the panels are not read again at a speed the host did
    // not take.
    EXPECT_EQ(host.asked, "<{2>}");
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("error: Скорость COM-порта = 19200 (бод) для Main установить не удалось.")});
}

TEST_F(ServiceActionsTest, TheNetworkSpeedOfTheControllerAndAllItsPanels)
{
    EmulatedSerialLine line({"--line", "5", "--panel", "5:30"}, 5, 9600);
    ASSERT_TRUE(line.opened);
    dialogs.speed = 38400;
    service().SetControllerNetSpeed(QStringLiteral("Main"), 5);
    EXPECT_EQ(dialogs.offered, TAllPanelsOption::AllChecked);
    EXPECT_EQ(host.asked, "<{4R>}");
    EXPECT_EQ(host.asked.find('4'), host.asked.find('R') - 1) << "the host switches its speed before the re-read";
    EXPECT_EQ(statuses.filter(QStringLiteral("для всех панелей на скорости")).size(), 7);
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("information: Скорость сети = 38400 (бод) для Main успешно установлена.")});
}

TEST_F(ServiceActionsTest, TheAllPanelsChoiceDependsOnTheLine)
{
    // The offered choice is recorded even though the dialog is declined, so the three types can be
    // compared without any exchange.
    dialogs.confirm = false;
    const std::pair<int, TAllPanelsOption> cases[] = {{4, TAllPanelsOption::OnlyControllerFixed},
                                                      {5, TAllPanelsOption::AllChecked},
                                                      {0, TAllPanelsOption::NoneChecked}};
    for (const auto &[type, option] : cases) {
        service().SetControllerNetSpeed(QStringLiteral("Main"), type);
        EXPECT_EQ(dialogs.offered, option) << type;
    }
}

} // namespace
