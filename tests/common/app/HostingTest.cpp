#include "AppLifecycle.h"
#include "AppTestSupport.h"
#include "Hosting.h"
#include "MessageChannel.h"
#include "StatusBarPanels.h"
#include "Win1251.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

// Panel 0 goes to the host as message 1035 (Windows-1251 text with its zero); panel 1 stays local.
TEST(SetStatusText, PanelZeroReachesTheHost)
{
    TestApplication();
    EXPECT_EXIT(
        {
            MessageChannel host;
            host.listen();
            QList<QByteArray> received;
            host.setCopyDataHandler([&](const CopyDataMessage &m) {
                if (m.kind == 1035 && m.size == quint32(m.data.size()))
                    received << m.data;
                return qint64(-1);
            });
            SetHostWindow(MessageChannel::ownHandle());
            MainFormBase form;
            SetMainForm(&form);
            StatusBarPanels bar(3);
            std::thread sender([&] {
                SetStatusText(&bar, QStringLiteral("Опрос"), 1);
                SetStatusText(&bar, QStringLiteral("Готово"), 0);
            });
            while (received.isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            sender.join();
            const bool ok = received == QList<QByteArray>{toWin1251(QStringLiteral("Готово")) + '\0'}
                            && bar.panelText(1) == QStringLiteral("Опрос");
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
