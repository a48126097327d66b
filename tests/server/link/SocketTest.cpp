/*
 * Exercises sealing, per-socket state, receiving and sending of link records, mostly over a
 * connected loopback pair. SealRecord() writes the CRC and end mark when its flag is true and
 * checks them when it is false. InitSocketData() attaches the state the other calls rely on:
 * received bytes gather there until a record is complete, and outgoing bytes wait in OutStream
 * until SendPending() can pass them on. Tests that need raw bytes first cut the client socket's
 * signal connections, so that its receiver does not take the data.
 */
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

using namespace gardix::link;
using namespace gardix::link::test;

namespace {

// Seals last, because a later change to a byte under the seal would make the check fail.
TEventInData sealedRequest(int32_t id)
{
    TEventInData request = TEventInData::make(id);
    request.Event = 77;
    SealRecord(request, true);
    return request;
}

} // namespace

TEST(SealRecord, SealsWithCrcAndEndMark)
{
    TEventInData request = TEventInData::make(0x01020304);
    request.PObject = 0x31000000;
    request.Info = 0x35343332;
    request.Misc = 0x39383736;
    ASSERT_TRUE(SealRecord(request, true));
    EXPECT_EQ(request.CRC, 0xA1);
    EXPECT_EQ(request.ED, 13);
    EXPECT_TRUE(SealRecord(request, false));

    TEventData record = sampleEvent(125, 7);
    ASSERT_TRUE(SealRecord(record, true));
    EXPECT_TRUE(SealRecord(record, false));
    EXPECT_EQ(record.ED, 13);
    // The checksum has 8 bits but its field has 16, so the high byte stays zero. The check relies
    // on that: a high byte of 1 is refused in the next test.
    EXPECT_LE(record.CRC, 0xFF);
}

// What the check accepts and refuses after a change to a sealed record.
TEST(SealRecord, CheckCoversTheBytesFromFiveToTheSeal)
{
    // Bytes 0 to 4, the kind and the ID, lie outside the seal, so they can change without sealing
    // again. In an event the sealed bytes run from 5 to 887, the CRC takes 888 and 889, and the
    // end mark 890 and 891.
    struct Case { const char *name; int offset; uint8_t value; bool stillValid; };
    const Case cases[] = {
        {"new kind byte", 0, 4, true},
        {"new ID", 2, 0x55, true},
        {"first sealed byte", 5, 1, false},
        {"last sealed byte (LCurALevel)", 887, 1, false},
        {"CRC high byte", 889, 1, false},
        {"end mark 12", 890, 12, false},
        {"end mark high byte", 891, 1, false},
    };
    const TEventData sealed = [] {
        TEventData record = sampleEvent(100, 3);
        SealRecord(record, true);
        return record;
    }();
    for (const Case &c : cases) {
        // A fresh copy for every case keeps one change from affecting the next.
        QByteArray bytes = recordBytes(sealed);
        bytes[c.offset] = char(c.value);
        EXPECT_EQ(SealRecord(bytes.data(), int(bytes.size()), false), c.stillValid) << c.name;
    }
}

TEST(SealRecord, EndMarkOtherThan13FailsEvenWithTheRightChecksum)
{
    TEventInData request = sealedRequest(5);
    // The mark lies after the CRC and is not covered by it, so the checksum still matches and the
    // refusal comes from the mark alone.
    request.ED = 10;
    EXPECT_FALSE(SealRecord(request, false));
}

TEST(SealRecord, RecordsShorterThanEightBytesAreRefused)
{
    char bytes[7] = {};
    // Sealing can fail as well as checking, so callers with raw buffers need to look at the result
    // in both modes.
    EXPECT_FALSE(SealRecord(bytes, 7, true));
    EXPECT_FALSE(SealRecord(bytes, 7, false));
}

TEST(InitSocketData, AttachesOnceAndResets)
{
    SocketPair pair;
    QTcpSocket &socket = *pair.client->socket;
    TSocketData *data = socketData(socket);
    ASSERT_NE(data, nullptr);
    // Fills the state with leftovers first, so that the reset below has something to clear.
    data->Kind = 1;
    data->InStream = "abc";
    data->OutStream = "def";
    data->Countdown = 500;
    // A second call reuses the attached object instead of replacing it, so a pointer obtained
    // earlier stays valid.
    EXPECT_EQ(&InitSocketData(socket), data);
    EXPECT_EQ(data->Kind, 0);
    EXPECT_TRUE(data->InStream.isEmpty());
    EXPECT_TRUE(data->OutStream.isEmpty());
    EXPECT_EQ(data->Countdown, 0);
    EXPECT_EQ(data->Remote, QStringLiteral("127.0.0.1/%1").arg(pair.listener.serverPort()));
    EXPECT_EQ(data->Local, QStringLiteral("127.0.0.1/%1").arg(socket.localPort()));

    // From here on the old data pointer must not be used. Receiving and sending on a socket
    // without state report sdNone and false, even though the connection is still open.
    FreeSocketData(socket);
    EXPECT_EQ(socketData(socket), nullptr);
    EXPECT_EQ(ReceiveRecord(socket), sdNone);
    EXPECT_FALSE(SendRecord(socket, sealedRequest(1)));
}

TEST(ReceiveRecord, ReassemblesARecordSplitAcrossReads)
{
    SocketPair pair;
    TEventData record = sampleEvent(101, 9);
    SealRecord(record, true);
    const QByteArray bytes = recordBytes(record);
    // The pieces are 1, 299, 591 and 1 bytes long. The first carries just the kind byte, and the
    // last completes the record.
    const qsizetype cuts[] = {0, 1, 300, 891, 892};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        pair.client->socket->write(bytes.mid(cuts[i], cuts[i + 1] - cuts[i]));
        pair.client->socket->flush();
        pump(40); // longer than the receiver's short wait
    }
    ASSERT_TRUE(waitUntil([&] { return !pair.peer->records.empty(); }));
    ASSERT_EQ(pair.peer->records.size(), 1u);
    EXPECT_EQ(pair.peer->records[0], bytes);
    // Kind goes back to 0 once the record is delivered, so the next byte is read as the start of a
    // new one.
    EXPECT_EQ(socketData(*pair.peer->socket)->Kind, 0);
}

// One record per delivery: what follows it, zero bytes and unknown kinds go.
TEST(ReceiveRecord, DiscardsWhatCannotStartOrFollowARecord)
{
    // recordsFromJunk is the number of records the receiver should still take from the first
    // write. With two requests in one delivery it is 1, because the second is dropped with the
    // rest.
    struct Case { const char *name; QByteArray junk; size_t recordsFromJunk; };
    const QByteArray request = recordBytes(sealedRequest(3));
    const Case cases[] = {
        {"zero kind byte and what follows", QByteArray(1, '\0') + request, 0},
        {"unknown kind", QByteArray("\x07garbage", 8) + request, 0},
        {"two requests in one delivery", request + request, 1},
    };
    for (const Case &c : cases) {
        SocketPair pair;
        pair.client->socket->write(c.junk);
        pair.client->socket->flush();
        // Lets the junk be handled on its own. If the next request arrived in the same delivery,
        // it would be discarded too.
        pump(100);
        EXPECT_EQ(pair.peer->records.size(), c.recordsFromJunk) << c.name;
        // The link goes on with the next record.
        pair.client->socket->write(request);
        EXPECT_TRUE(waitUntil([&] { return pair.peer->records.size() == c.recordsFromJunk + 1; })) << c.name;
        EXPECT_EQ(pair.peer->records.back(), request) << c.name;
    }
}

TEST(ReceiveRecord, KindsTwoToFourAreRequestSized)
{
    for (uint8_t kind : {sdEventIn, sdEventOut, sdEventInfo}) {
        SocketPair pair;
        QByteArray bytes = recordBytes(sealedRequest(1));
        // The kind byte is outside the seal, so the record stays valid without sealing again.
        bytes[0] = char(kind);
        pair.client->socket->write(bytes);
        ASSERT_TRUE(waitUntil([&] { return !pair.peer->records.empty(); })) << int(kind);
        EXPECT_EQ(pair.peer->records[0], bytes);
    }
}

TEST(SendRecord, QueuesAndSendsInOrder)
{
    SocketPair pair;
    // Larger than one 4096-byte chunk.
    std::vector<QByteArray> sent;
    for (int i = 0; i < 6; ++i) {
        TEventData record = sampleEvent(100 + i, i);
        SealRecord(record, true);
        sent.push_back(recordBytes(record));
        // Fills the queue directly, so a single SendPending() call has to move all 6 * 892 = 5352
        // bytes, which takes more than one chunk.
        socketData(*pair.peer->socket)->OutStream.append(sent.back());
    }
    EXPECT_TRUE(SendPending(*pair.peer->socket));
    EXPECT_TRUE(socketData(*pair.peer->socket)->OutStream.isEmpty());
    // The receiver takes one record per delivery; gather the raw bytes instead.
    QByteArray received;
    // This is QObject::disconnect(): it removes the signal connections, so the receiver no longer
    // reads, but the network connection stays open.
    pair.client->socket->disconnect();
    ASSERT_TRUE(waitUntil([&] {
        received += pair.client->socket->readAll();
        return received.size() >= 6 * 892;
    }));
    QByteArray all;
    for (const QByteArray &bytes : sent)
        all += bytes;
    EXPECT_EQ(received, all);
}

// More than the connection may hold unsent: the rest stays queued, nothing
// waits for the peer, and later sends finish the job once the peer reads.
TEST(SendRecord, KeepsWhatThePeerHasNotTakenQueued)
{
    SocketPair pair;
    QTcpSocket &sender = *pair.peer->socket;
    pair.client->socket->disconnect();
    // A small system send buffer, or loopback would take the whole lot at once.
    sender.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16384);
    QByteArray big(2 * 1024 * 1024, '\0');
    // As 7 is odd, the pattern repeats only every 256 bytes, so a short gap or shift in the
    // received data shows up.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    // Each report of written bytes moves more of the queue into the socket, so the rest goes out
    // without another SendRecord() call.
    QObject::connect(&sender, &QTcpSocket::bytesWritten, [&] { SendPending(sender); });
    // False here means that not everything has left the queue yet, not that data was lost. Sending
    // the same record again would duplicate it.
    EXPECT_FALSE(SendRecord(sender, big.constData(), int(big.size())));
    EXPECT_LE(sender.bytesToWrite(), 64 * 1024);
    EXPECT_FALSE(socketData(sender)->OutStream.isEmpty());

    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += pair.client->socket->readAll();
        return received.size() >= big.size();
    }, 20000));
    EXPECT_EQ(received, big);
    EXPECT_TRUE(socketData(sender)->OutStream.isEmpty());
}

// The answer is on the wire before control goes back to the event loop: a
// peer reads it while this thread stays busy and pumps no events.
TEST(SendRecord, HandsTheRecordOverBeforeTheEventLoopRuns)
{
    SocketPair pair;
    const TEventInData request = sealedRequest(42);
    ASSERT_TRUE(SendRecord(*pair.peer->socket, request));

    // Plain poll() and recv() on the descriptor run no Qt events, so the bytes can only be here if
    // SendRecord() itself passed them to the system.
    pollfd peer{int(pair.client->socket->socketDescriptor()), POLLIN, 0};
    ASSERT_EQ(poll(&peer, 1, 2000), 1);
    QByteArray received(int(sizeof request), '\0');
    EXPECT_EQ(recv(peer.fd, received.data(), size_t(received.size()), MSG_PEEK | MSG_WAITALL), received.size());
    EXPECT_EQ(received, recordBytes(request));
}

TEST(SendRecord, FailsWithoutAConnection)
{
    SocketPair pair;
    QTcpSocket &socket = *pair.client->socket;
    socket.abort();
    EXPECT_FALSE(SendRecord(socket, sealedRequest(1)));
    // The state is still attached after abort(), but the refused record is not kept, so it cannot
    // go out later on a new connection.
    EXPECT_TRUE(socketData(socket)->OutStream.isEmpty());
}
