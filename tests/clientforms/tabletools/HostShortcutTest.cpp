/*
 * Checks how key combinations are packed into 16-bit shortcut values, which of them go to a host
 * program, and how they travel as 16-byte records. The first test covers the conversions alone.
 * The second clicks keys in a real form and decodes what the fake host received, so it relies on
 * the same record decoder the first one checks.
 */
#include "AppLifecycle.h"
#include "AppTestSupport.h"
#include "HostShortcut.h"
#include "Hosting.h"
#include "TTT.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(HostShortcut, ValuesAndRecord)
{
    struct Case
    {
        QKeyCombination key;
        quint16 value;
        bool toHost;
    };
    // The low byte holds the key code and the high bits the modifiers: Shift adds 0x2000, Ctrl
    // 0x4000 and Alt 0x8000, so Shift+Alt+Down is 0x2000 + 0x8000 + 0x28 = 0xA028.
    const Case cases[] = {
        {QKeyCombination(Qt::Key_F5), 0x74, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), 0x4053, true},
        {QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Down), 0xA028, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), 0x402D, true},
        {QKeyCombination(Qt::Key_A), 0x41, false},                    // plain typing stays
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_A), 0x2041, false}, // so does a capital
        {QKeyCombination(Qt::Key_Return), 0x0D, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShortcutValue(c.key), c.value) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(IsHostShortcut(c.key), c.toHost) << QKeySequence(c.key).toString().toStdString();
        // The value must convert back to the same key even for combinations that stay in the
        // program.
        EXPECT_EQ(ShortcutKey(c.value), c.key);
    }
    const QByteArray record = HostShortcutRecord(QKeyCombination(Qt::AltModifier, Qt::Key_X));
    ASSERT_EQ(record.size(), 16);
    EXPECT_EQ(quint8(record[0]), 0x04); // a system key message, as Alt gives
    EXPECT_EQ(quint8(record[4]), 'X');
    EXPECT_EQ(HostShortcutOfRecord(record), 0x8058);
    // A record one byte short yields 0, not a partly read shortcut.
    EXPECT_EQ(HostShortcutOfRecord(record.left(15)), 0);
}

// While hosted, the shortcuts the program does not keep reach the host as
// 16-byte key records; plain typing, F12 and F2 of the active program do
// not. Outside hosted mode nothing is sent.
TEST(HostShortcut, ForwardedToTheHostOverTheChannel)
{
    FakeHost host;
    MainFormBase form;
    SetMainForm(&form);
    auto *edit = new QLineEdit;
    form.setCentralWidget(edit);
    TTT tools;
    tools.CreateTableTools(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QApplication::processEvents();

    const auto type = [&] {
        QTest::keyClick(edit, Qt::Key_F5);
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_F12);
        QTest::keyClick(edit, Qt::Key_F2);
        QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
    };
    type();
    EXPECT_TRUE(host.messages().isEmpty());

    // The process names its own channel as the host window, so the records come back to the fake
    // host here.
    SetHostWindow(MessageChannel::ownHandle());
    type();
    SetHostWindow(0);
    QList<quint16> shortcuts;
    for (const CopyDataMessage &message : host.messages()) {
        EXPECT_EQ(message.kind, 1036);
        EXPECT_EQ(message.size, 16u);
        shortcuts << HostShortcutOfRecord(message.data);
    }
    // Of the seven clicks only F5, Ctrl+K and Alt+X arrive, in typing order.
    EXPECT_EQ(shortcuts, QList<quint16>({0x74, 0x404B, 0x8058}));
    // The form is a local, so the global pointer is cleared before it is destroyed.
    SetMainForm(nullptr);
}
