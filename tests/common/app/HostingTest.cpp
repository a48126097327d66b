#include "AppLifecycle.h"
#include "AppTestSupport.h"
#include "AppState.h"
#include "HostMessages.h"
#include "Hosting.h"
#include "MessageChannel.h"
#include "ProgramState.h"
#include "StatusBarPanels.h"
#include "TestProgramState.h"
#include "WaitCursor.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>


// Panel 0 goes to the host as message 1035 (Windows-1251 text with its zero); panel 1 stays local.
TEST(SetStatusText, PanelZeroReachesTheHost)
{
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
    EXPECT_EXIT(
        {
            SetHostWindow(0x7FFFFFF1);
            const bool alive = SyncWithHost();
            std::exit(!alive && IsTerminating() && !IsHosted() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host's docking order can come before the login made the main form:
// it is applied once the form is up (offscreen: as a window of its own with
// the tab's size). The host's close message ends the program.
TEST(HostMessages, AnEarlyDockOrderIsKeptAndTheHostMayCloseUs)
{
    EXPECT_EXIT(
        {
            const quint32 own = MessageChannel::ownHandle();
            SetHostWindow(own);
            SetShowsMainForm(false);
            InstallHostMessageHook();
            const auto settle = [] {
                QElapsedTimer timer;
                timer.start();
                while (timer.elapsed() < 300)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            };
            MessageChannel::postMessage(own, HostDockMessage, 0, qint64(300) << 16 | 400);
            settle();
            MainFormBase form;
            SetMainForm(&form);
            const bool hiddenBefore = !form.isVisible();
            ApplyLastDockOrder();
            const bool docked = form.isVisible() && form.size() == QSize(400, 300);
            MessageChannel::postMessage(own, HostCloseMessage, 0, 0);
            settle();
            std::exit(hiddenBefore && docked && IsTerminating() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Modal forms still waiting for an answer end with Abort; an answered one keeps its answer.
TEST(SyncWithHost, DockedProgramAbortsWaitingModalForms)
{
    QDialog answered;
    answered.setModal(true);
    answered.show();
    answered.setResult(QDialog::Accepted);
    QDialog waiting;
    QTimer::singleShot(0, [] { AbortOtherModalForms(); });
    EXPECT_EQ(waiting.exec(), ModalResultAbort);
    EXPECT_FALSE(waiting.isVisible());
    EXPECT_TRUE(answered.isVisible());
    EXPECT_EQ(answered.result(), QDialog::Accepted);
}

// The fast-search panel is freed when the focus is inside it, and only then.
TEST(SyncWithHost, FastSearchPanelIsFreedWhenItHoldsTheFocus)
{
    QWidget form;
    auto *grid = new QLineEdit(&form);
    QPointer<QWidget> panel = new QWidget(&form);
    panel->setProperty(FastSearchPanelProperty, true);
    auto *edit = new QLineEdit(panel);
    grid->setFocus();
    FreeFastSearchPanel(&form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(panel.isNull());
    edit->setFocus();
    FreeFastSearchPanel(&form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST(MakeAppTitle, AppendsOnlyWhatIsThere)
{
    // The application title is ours: Qt's display name stays unset, so that
    // the platform appends nothing to a window's caption.
    const ProgramStateGuard programState({.appTitle = QStringLiteral("Картотека")});
    const QString title = MakeAppTitle(nullptr, QStringLiteral("Сотрудники"), QStringLiteral(" "), nullptr);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Картотека ")));
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - Сотрудники")));
    StatusBarPanels bar(3);
    MakeAppTitle(nullptr, QString(), QStringLiteral("Подключено"), &bar);
    EXPECT_EQ(bar.panelText(1), QStringLiteral("Подключено"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// During a wait keys are swallowed and Esc ends it; a window that opens
// during the wait to ask the operator something (a print preview, a file
// dialog) gets its keys. A window that was already open when the wait began
// is the one waiting: its keys are still swallowed.
TEST(WaitKeys, OnlyAQuestionOpenedDuringTheWaitGetsKeys)
{
    EXPECT_EXIT(
        {
            InstallHostMessageHook();
            const auto typeInto = [](QLineEdit *edit) {
                edit->clear();
                QTest::keyClicks(edit, "ab");
                return edit->text();
            };
            const auto waitAround = [](const std::function<void()> &during) {
                BusyWait = true;
                BeginWait();
                during();
                EndWait();
            };
            bool ok = true;

            QWidget form;
            auto *formEdit = new QLineEdit(&form);
            form.show();
            waitAround([&] {
                ok = ok && typeInto(formEdit).isEmpty();
                QTest::keyClick(formEdit, Qt::Key_Escape);
                ok = ok && !BusyWait;
            });

            waitAround([&] {
                QDialog question;
                auto *questionEdit = new QLineEdit(&question);
                QTimer::singleShot(0, [&] {
                    ok = ok && typeInto(questionEdit) == "ab";
                    question.accept();
                });
                question.exec();
                ok = ok && BusyWait;
            });

            QDialog waiting;
            auto *waitingEdit = new QLineEdit(&waiting);
            QTimer::singleShot(0, [&] {
                waitAround([&] {
                    ok = ok && typeInto(waitingEdit).isEmpty();
                    QTest::keyClick(waitingEdit, Qt::Key_Escape);
                    ok = ok && !BusyWait && waiting.isVisible();
                });
                waiting.accept();
            });
            waiting.exec();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
