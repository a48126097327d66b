#include "AppLifecycle.h"
#include "AppTestSupport.h"
#include "Hosting.h"
#include "MessageChannel.h"
#include "StatusBarPanels.h"
#include "Win1251.h"

#include <gtest/gtest.h>


// Panel 0 goes to the host as message 1035 (Windows-1251 text with its zero); panel 1 stays local.
TEST(SetStatusText, PanelZeroReachesTheHost)
{
    TestApplication();
    EXPECT_EXIT(
        {
            FakeHost host;
            SetHostWindow(MessageChannel::ownHandle());
            MainFormBase form;
            SetMainForm(&form);
            StatusBarPanels bar(3);
            SetStatusText(&bar, QStringLiteral("Опрос"), 1);
            SetStatusText(&bar, QStringLiteral("Готово"), 0);
            const auto messages = host.messages();
            const QByteArray expected = toWin1251(QStringLiteral("Готово")) + '\0';
            const bool ok = messages.size() == 1 && messages[0].kind == 1035 && messages[0].data == expected
                            && messages[0].size == quint32(expected.size()) && bar.panelText(1) == "Опрос";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SyncWithHost, AGoneHostEndsTheProgram)
{
    TestApplication();
    EXPECT_EXIT(
        {
            SetHostWindow(0x7FFFFFF1);
            const bool alive = SyncWithHost();
            std::exit(!alive && IsTerminating() && !IsHosted() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MakeAppTitle, AppendsOnlyWhatIsThere)
{
    TestApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Картотека"));
    const QString title = MakeAppTitle(nullptr, QStringLiteral("Сотрудники"), QStringLiteral(" "), nullptr);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Картотека ")));
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - Сотрудники")));
    StatusBarPanels bar(3);
    MakeAppTitle(nullptr, QString(), QStringLiteral("Подключено"), &bar);
    EXPECT_EQ(bar.panelText(1), QStringLiteral("Подключено"));
}
