// The panels' marks of the records that reached the journal, as a restart
// reads them back from their file.
#include "EventMarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int FrameHead = 6;
constexpr int Panel = 3;

struct Frame
{
    uint8_t bytes[FrameHead + TEventMarks::RecordBytes] = {0x68};
    explicit Frame(uint8_t first) { bytes[FrameHead] = first; }
};

} // namespace

TEST(EventMarks, ARestartReadsTakenAndPendingRecordsBack)
{
    QTemporaryDir dir;
    const Frame a(0xA1), b(0xB2);
    {
        TEventMarks marks;
        ASSERT_TRUE(marks.Open(dir.path(), 7));
        marks.Taken(Panel, a.bytes);
        marks.Pending(Panel + 1, b.bytes, {739967, 29835200, 100, 2100}, false);
    }
    TEventMarks marks;
    ASSERT_TRUE(marks.Open(dir.path(), 7));
    EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::Taken);
    EXPECT_EQ(marks.StateOf(Panel, b.bytes), TEventMarks::State::None);
    EXPECT_EQ(marks.StateOf(Panel + 1, b.bytes), TEventMarks::State::Pending);
    const TEventMarks::Moment moment = marks.RowMoment(Panel + 1);
    EXPECT_EQ(moment.d, 739967);
    EXPECT_EQ(moment.t, 29835200);
    EXPECT_EQ(moment.event, 100);
    EXPECT_EQ(moment.object, 2100);

    // The previous record for the repeat filter: the mark, unless the
    // record fetched is the pending mark itself, whose row never came.
    uint8_t last[FrameHead + TEventMarks::RecordBytes] = {};
    ASSERT_TRUE(marks.Prime(Panel, b.bytes, last));
    EXPECT_EQ(0, std::memcmp(last, a.bytes, sizeof last));
    ASSERT_TRUE(marks.Prime(Panel + 1, b.bytes, last));
    EXPECT_EQ(last[0], 0x68);
    EXPECT_EQ(last[FrameHead], 0) << "an empty record, which the fetched one differs from";
    EXPECT_FALSE(marks.Prime(Panel + 2, b.bytes, last)) << "no mark: the journal decides";
}

TEST(EventMarks, AFileOfAnotherLayoutStartsAnew)
{
    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("event-marks-7.bin")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(512 * 11, '\x01'));
    old.close();
    TEventMarks marks;
    ASSERT_TRUE(marks.Open(dir.path(), 7));
    const Frame a(0x01);
    EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::None);
    marks.Taken(Panel, a.bytes);
    marks.Close();
    ASSERT_TRUE(marks.Open(dir.path(), 7));
    EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::Taken);
}

// The marks are written to two files in turn. A file the disk lost part
// of (cut to nothing, cut to half, a byte changed) is no marks at all: the
// other file holds the marks one write older; with both damaged the journal
// decides, rather than a slot of another record or a record cut in two.
TEST(EventMarks, ADamagedFileLeavesTheMarksOneWriteOlder)
{
    struct Case
    {
        const char *name;
        void (*damage)(QByteArray &content);
    };
    const Case cases[] = {
        {"emptied", [](QByteArray &content) { content.clear(); }},
        {"halved", [](QByteArray &content) { content.truncate(content.size() / 2); }},
        {"a byte changed", [](QByteArray &content) { content[content.size() / 3] ^= 0x40; }},
    };
    const auto damage = [](const QString &path, const Case &c) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray content = file.readAll();
        c.damage(content);
        ASSERT_TRUE(file.resize(0));
        file.write(content);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Frame a(0xA1), b(0xB2);
        {
            TEventMarks marks;
            ASSERT_TRUE(marks.Open(dir.path(), 7));
            marks.Pending(Panel, a.bytes, {739967, 29835200, 100, 100}, false);
            marks.Taken(Panel, a.bytes);
            marks.Taken(Panel, b.bytes);
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, (QStringList{QStringLiteral("event-marks-7.bin"), QStringLiteral("event-marks-7b.bin")}));
        // The third write went to the first file again.
        damage(dir.filePath(files[0]), c);
        {
            TEventMarks marks;
            ASSERT_TRUE(marks.Open(dir.path(), 7));
            EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::Taken);
            EXPECT_EQ(marks.RowMoment(Panel).t, 29835200) << "a taken mark keeps its row's moment";
        }
        damage(dir.filePath(files[1]), c);
        TEventMarks marks;
        ASSERT_TRUE(marks.Open(dir.path(), 7));
        EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::None);
        EXPECT_EQ(marks.StateOf(Panel, b.bytes), TEventMarks::State::None);
    }
}

// A record the panel is to be asked past is marked, and copied to the other
// file before the request goes out: either one alone, after a restart,
// hands the record back behind the head of the
// later record fetched. A record marked pending in one file only is never
// handed back (the panel still holds it as its current one), nor is the
// marked record itself when it is the one fetched.
TEST(EventMarks, ARecordAskedPastIsHandedBackFromEitherFile)
{
    QTemporaryDir dir;
    Frame a(0xA1), b(0xB2), later(0xC3);
    later.bytes[5] = 51; // the head of the later record's answer
    {
        TEventMarks marks;
        ASSERT_TRUE(marks.Open(dir.path(), 7));
        marks.Taken(Panel, a.bytes);
        ASSERT_TRUE(marks.Pending(Panel, b.bytes, {739967, 29835200, 100, 100}, true));
        ASSERT_TRUE(marks.CopyToOtherFile());
        ASSERT_TRUE(marks.Pending(Panel + 1, a.bytes, {739967, 29835300, 100, 100}, false));
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString &lost : files) {
        SCOPED_TRACE(lost.toStdString());
        QTemporaryDir copy;
        for (const QString &file : files) {
            if (file == lost)
                continue;
            ASSERT_TRUE(QFile::copy(dir.filePath(file), copy.filePath(file)));
        }
        TEventMarks marks;
        ASSERT_TRUE(marks.Open(copy.path(), 7));
        EXPECT_EQ(marks.StateOf(Panel, b.bytes), TEventMarks::State::Pending);
        uint8_t handed[FrameHead + TEventMarks::RecordBytes] = {};
        ASSERT_TRUE(marks.AskedPastRecord(Panel, later.bytes, handed));
        EXPECT_EQ(0, std::memcmp(handed, later.bytes, FrameHead));
        EXPECT_EQ(0, std::memcmp(handed + FrameHead, b.bytes + FrameHead, TEventMarks::RecordBytes));
        EXPECT_EQ(marks.RowMoment(Panel).t, 29835200);
        EXPECT_FALSE(marks.AskedPastRecord(Panel, b.bytes, handed)) << "the marked record itself was fetched";
    }
    TEventMarks marks;
    ASSERT_TRUE(marks.Open(dir.path(), 7));
    uint8_t handed[FrameHead + TEventMarks::RecordBytes] = {};
    EXPECT_FALSE(marks.AskedPastRecord(Panel + 1, later.bytes, handed)) << "pending, never asked past";
    marks.Taken(Panel, b.bytes);
    EXPECT_FALSE(marks.AskedPastRecord(Panel, later.bytes, handed)) << "taken";
}

// The marks of the earlier layout, each file written whole with its
// sequence number, are kept through the first start that reads them: the
// newer file's marks stand, and each file, converted, still holds its own.
TEST(EventMarks, TheEarlierLayoutIsConvertedWithItsMarks)
{
#pragma pack(push, 1)
    struct EarlierSlot
    {
        TEventMarks::State state;
        uint8_t record[TEventMarks::RecordBytes];
        TEventMarks::Moment moment;
    };
#pragma pack(pop)
    const auto writeEarlier = [](const QString &path, quint64 sequence, const EarlierSlot &mark) {
        QByteArray body(reinterpret_cast<const char *>(&sequence), sizeof sequence);
        QByteArray marks(sizeof(EarlierSlot) * TEventMarks::Panels, '\0');
        std::memcpy(marks.data() + sizeof(EarlierSlot) * Panel, &mark, sizeof mark);
        body += marks;
        const quint16 sum = qChecksum(body);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("GXM4");
        file.write(body);
        file.write(reinterpret_cast<const char *>(&sum), sizeof sum);
    };
    QTemporaryDir dir;
    const Frame a(0xA1), b(0xB2);
    EarlierSlot taken{TEventMarks::State::Taken, {}, {739967, 29835100, 100, 100}};
    std::memcpy(taken.record, a.bytes + FrameHead, sizeof taken.record);
    EarlierSlot pending{TEventMarks::State::Pending, {}, {739967, 29835200, 100, 100}};
    std::memcpy(pending.record, b.bytes + FrameHead, sizeof pending.record);
    writeEarlier(dir.filePath(QStringLiteral("event-marks-7.bin")), 4, taken);
    writeEarlier(dir.filePath(QStringLiteral("event-marks-7b.bin")), 5, pending);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "converting" : "converted");
        TEventMarks marks;
        ASSERT_TRUE(marks.Open(dir.path(), 7));
        EXPECT_EQ(marks.StateOf(Panel, b.bytes), TEventMarks::State::Pending);
        EXPECT_EQ(marks.RowMoment(Panel).t, 29835200);
    }
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("event-marks-7b.bin"))));
    TEventMarks marks;
    ASSERT_TRUE(marks.Open(dir.path(), 7));
    EXPECT_EQ(marks.StateOf(Panel, a.bytes), TEventMarks::State::Taken) << "the older file's marks, one write older";
    EXPECT_EQ(marks.RowMoment(Panel).t, 29835100);
}
