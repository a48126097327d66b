/*
 * Tests MessageChannel between two processes: a peer program sends or posts to this process's
 * handle, and both its printed answer and what the handlers here noted are compared. The channel
 * must listen before the peer starts. A sent message waits for an answer, so this process has to
 * keep its event loop running until the peer ends; a posted one does not wait.
 */
#include "MessageChannel.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs the peer program while this process keeps answering, and returns its output line.
QString runPeer(const QStringList &args)
{
    QProcess peer;
    peer.start(QStringLiteral(CHANNEL_PEER), args);
    QElapsedTimer timer;
    timer.start();
    // Waits in short slices, handling events between them: one long wait would leave the peer
    // without its answer. After ten seconds it gives up and returns whatever was printed.
    while (peer.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peer.waitForFinished(10);
    }
    return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
}

TEST(MessageChannel, HandlesAreEightHexDigitsEitherCase)
{
    EXPECT_EQ(MessageChannel::handleText(0xABCD), QStringLiteral("0000ABCD"));
    EXPECT_EQ(MessageChannel::handleFromText(QStringLiteral("0000abcd")), 0xABCDu);
    // Text that is not hexadecimal gives 0.
    EXPECT_EQ(MessageChannel::handleFromText(QStringLiteral("zz")), 0u);
}

TEST(MessageChannel, CopyDataFromAnotherProcessIsAnswered)
{
    MessageChannel channel;
    ASSERT_TRUE(channel.listen());
    CopyDataMessage received;
    channel.setCopyDataHandler([&](const CopyDataMessage &message) {
        received = message;
        // The handler's result is the answer, which the peer prints as -1.
        return qint64(-1);
    });
    const QString handle = MessageChannel::handleText(MessageChannel::ownHandle());
    EXPECT_EQ(runPeer({"send", handle, "1035", "6", "Готов"}), QStringLiteral("-1"));
    EXPECT_EQ(received.kind, 1035);
    // The size arrives as the sender stated it: the five Cyrillic letters take 10 bytes in UTF-8,
    // yet 6 is kept and the text is whole.
    EXPECT_EQ(received.size, 6u);
    EXPECT_EQ(QString::fromUtf8(received.data), QStringLiteral("Готов"));
    EXPECT_NE(received.wParam, quint64(getpid())) << "wParam is the sender's id";
}

// A sender cannot pass itself off as another process: its wParam must be its own id.
TEST(MessageChannel, AForgedSenderIdIsRefused)
{
    MessageChannel channel;
    ASSERT_TRUE(channel.listen());
    bool handled = false;
    channel.setCopyDataHandler([&](const CopyDataMessage &) {
        handled = true;
        return qint64(-1);
    });
    const QString handle = MessageChannel::handleText(MessageChannel::ownHandle());
    // The extra argument replaces the peer's own id with this process's. The answer is 0, given
    // without calling the handler.
    EXPECT_EQ(runPeer({"send", handle, "1035", "1", "x", QString::number(getpid())}), QStringLiteral("0"));
    EXPECT_FALSE(handled);
}

TEST(MessageChannel, PostedMessagesArriveWithTheirSender)
{
    MessageChannel channel;
    ASSERT_TRUE(channel.listen());
    quint32 code = 0;
    qint64 lParam = 0;
    quint32 sender = 0;
    QObject::connect(&channel, &MessageChannel::messagePosted, [&](quint32 m, quint64, qint64 l, quint32 s) {
        code = m;
        lParam = l;
        sender = s;
    });
    const QString handle = MessageChannel::handleText(MessageChannel::ownHandle());
    // Two numbers packed into one: 480 in the high bits and 640 in the low 16, together 31457920.
    EXPECT_EQ(runPeer({"post", handle, "5", QString::number((480 << 16) | 640)}), QStringLiteral("posted"));
    // The peer may end before its message is handled here, so the test goes on waiting; code
    // leaves 0 when it arrives.
    EXPECT_TRUE(waitUntil([&] { return code != 0; }));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(lParam, (480 << 16) | 640);
    EXPECT_NE(sender, 0u);
}

TEST(MessageChannel, AGoneReceiverIsReported)
{
    // Far above the highest process id Linux gives out, 4194304.
    const quint32 nobody = 0x7FFFFFF0;
    EXPECT_FALSE(MessageChannel::isAlive(nobody));
    EXPECT_FALSE(MessageChannel::postMessage(nobody, 5, 1, 2));
    // No value at all, which tells a missing receiver from one that answered 0.
    EXPECT_FALSE(MessageChannel::sendCopyData(nobody, CopyDataMessage{}, 500).has_value());
}

} // namespace
