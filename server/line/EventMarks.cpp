#include "EventMarks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int FrameHead = gardix::device::EventFrameHead;
constexpr uint8_t PanelFrameKind = gardix::device::LongFrame;
// A marks file: a head block of this tag, then a block per panel's slot.
// A block lies within one sector of the disk, so that a slot written in
// place is written whole or not at all (its check value tells which).
constexpr char FileTag[4] = {'G', 'X', 'M', '5'};
constexpr qsizetype BlockBytes = 64;
constexpr qsizetype FileBytes = BlockBytes * (1 + TEventMarks::Panels);
// The earlier layout, written whole on each mark: this tag, the sequence
// number of the write, the slots, and the check sum of the sequence number
// and the slots. It is converted on the first start, its marks kept. (One
// of the slots before the row's object, "GXM3", is not read: that start
// goes by the journal alone, as with no marks.)
constexpr char WholeFileTag[4] = {'G', 'X', 'M', '4'};
using CheckSum = quint16;
// A pending mark whose panel may have been asked past its record: kept in
// both files, and the only one taken back from the mark.
constexpr auto AskedPast = TEventMarks::State(3);

CheckSum checkOf(const void *bytes, size_t size)
{
    return qChecksum(QByteArrayView(static_cast<const char *>(bytes), qsizetype(size)));
}

bool writeAll(int fd, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// The folder's entries on the disk: a file made or renamed in it stays.
void syncFolder(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

#pragma pack(push, 1)
struct TEventMarks::StoredSlot
{
    Slot mark;
    quint64 sequence; // the write's number: of a slot's two copies the higher one is the newer
    uint8_t unused[BlockBytes - sizeof(Slot) - sizeof(quint64) - sizeof(CheckSum)];
    CheckSum check; // of the bytes before it

    bool Valid() const { return check == checkOf(this, offsetof(StoredSlot, check)); }
};
#pragma pack(pop)

bool TEventMarks::Open(const QString &folder, int controllerId)
{
    Close();
    std::fill(std::begin(m_marks), std::end(m_marks), Slot{});
    m_sequence = 0;
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    m_paths[0] = dir.filePath(QStringLiteral("event-marks-%1.bin").arg(controllerId));
    m_paths[1] = dir.filePath(QStringLiteral("event-marks-%1b.bin").arg(controllerId));
    std::optional<FileSlots> read[2];
    bool current[2] = {};
    for (int i = 0; i < 2; ++i)
        read[i] = load(m_paths[i], current[i]);
    // Each slot from the newer of the copies that can be read (on a tie the
    // next write goes to the first file); with none, no mark: the panel's
    // current record goes through the journal check.
    for (int p = 0; p < Panels; ++p) {
        const bool second = !read[0] || (read[1] && (*read[1])[p].sequence >= (*read[0])[p].sequence);
        m_newer[p] = second ? 1 : 0;
        if (const std::optional<FileSlots> &newer = read[m_newer[p]]) {
            m_marks[p] = (*newer)[p].mark;
            m_sequence = std::max(m_sequence, (*newer)[p].sequence);
        }
    }
    for (int i = 0; i < 2; ++i) {
        m_files[i] = openFile(i, current[i], read[i]);
        if (m_files[i] < 0) {
            qWarning("Server: the event marks cannot be kept in %s", qPrintable(m_paths[i]));
            Close();
            return false;
        }
    }
    return true;
}

void TEventMarks::Close()
{
    for (int &file : m_files) {
        if (file >= 0)
            ::close(file);
        file = -1;
    }
    m_lastStored = -1;
}

std::optional<TEventMarks::FileSlots> TEventMarks::load(const QString &path, bool &current)
{
    current = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    FileSlots copies(Panels);
    if (content.size() == FileBytes && content.startsWith(QByteArrayView(FileTag, sizeof FileTag))) {
        std::memcpy(copies.data(), content.constData() + BlockBytes, Panels * sizeof(StoredSlot));
        if (!std::all_of(copies.begin(), copies.end(), [](const StoredSlot &copy) { return copy.Valid(); }))
            return std::nullopt;
        current = true;
        return copies;
    }
    Slot marks[Panels];
    constexpr qsizetype body = sizeof(quint64) + sizeof marks;
    if (content.size() != qsizetype(sizeof WholeFileTag) + body + qsizetype(sizeof(CheckSum))
        || !content.startsWith(QByteArrayView(WholeFileTag, sizeof WholeFileTag)))
        return std::nullopt;
    const char *bytes = content.constData() + sizeof WholeFileTag;
    CheckSum sum = 0;
    std::memcpy(&sum, bytes + body, sizeof sum);
    if (sum != checkOf(bytes, body))
        return std::nullopt;
    quint64 sequence = 0;
    std::memcpy(&sequence, bytes, sizeof sequence);
    std::memcpy(marks, bytes + sizeof sequence, sizeof marks);
    std::transform(std::begin(marks), std::end(marks), copies.begin(),
                   [sequence](const Slot &mark) { return stored(mark, sequence); });
    return copies;
}

// A file not of this layout is made anew, under another name renamed over
// it, so that at every moment one of the two holds what it held: the marks
// of the earlier layout, or none (a damaged or foreign file). The other
// file's marks are not copied in: a slot's two copies stay two writes.
int TEventMarks::openFile(int file, bool current, const std::optional<FileSlots> &read)
{
    const QString &path = m_paths[file];
    if (current)
        return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QByteArray content(FileBytes, '\0');
    std::memcpy(content.data(), FileTag, sizeof FileTag);
    for (int p = 0; p < Panels; ++p) {
        const StoredSlot slot = read ? (*read)[p] : stored(Slot{}, 0);
        std::memcpy(content.data() + BlockBytes * (1 + p), &slot, sizeof slot);
    }
    const QString made = path + QStringLiteral(".new");
    const int fd = ::open(QFile::encodeName(made).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (!writeAll(fd, content.constData(), size_t(content.size())) || ::fsync(fd) != 0
        || ::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) != 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(made).constData());
        return -1;
    }
    syncFolder(path);
    return fd;
}

TEventMarks::StoredSlot TEventMarks::stored(const Slot &mark, quint64 sequence)
{
    static_assert(sizeof(StoredSlot) == BlockBytes);
    StoredSlot slot{};
    slot.mark = mark;
    slot.sequence = sequence;
    slot.check = checkOf(&slot, offsetof(StoredSlot, check));
    return slot;
}

bool TEventMarks::writeSlot(int file, int panelIndex, bool sync)
{
    const StoredSlot slot = stored(m_marks[panelIndex], ++m_sequence);
    const int fd = m_files[file];
    const bool written = ::pwrite(fd, &slot, sizeof slot, off_t(BlockBytes) * (1 + panelIndex)) == ssize_t(sizeof slot)
                         && (!sync || ::fdatasync(fd) == 0);
    if (!written) {
        // The other file keeps the slot's last copy written: the next write tries this one again.
        qWarning("Server: the event marks could not be written to %s", qPrintable(m_paths[file]));
        return false;
    }
    m_newer[panelIndex] = uint8_t(file);
    return true;
}

bool TEventMarks::CopyToOtherFile()
{
    return m_files[0] >= 0 && m_lastStored >= 0 && writeSlot(1 - m_newer[m_lastStored], m_lastStored, true);
}

TEventMarks::State TEventMarks::StateOf(int panelIndex, const uint8_t *frame) const
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return State::None;
    const Slot &slot = m_marks[panelIndex];
    if (slot.state == State::None || std::memcmp(slot.record, frame + FrameHead, RecordBytes) != 0)
        return State::None;
    return slot.state == AskedPast ? State::Pending : slot.state;
}

TEventMarks::Moment TEventMarks::RowMoment(int panelIndex) const
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return {};
    return m_marks[panelIndex].moment;
}

bool TEventMarks::Prime(int panelIndex, const uint8_t *frame, uint8_t *lastEvent) const
{
    if (panelIndex < 0 || panelIndex >= Panels || m_marks[panelIndex].state == State::None)
        return false;
    std::memset(lastEvent, 0, FrameHead + RecordBytes);
    lastEvent[0] = PanelFrameKind;
    if (StateOf(panelIndex, frame) == State::None)
        std::memcpy(lastEvent + FrameHead, m_marks[panelIndex].record, RecordBytes);
    return true;
}

bool TEventMarks::Pending(int panelIndex, const uint8_t *frame, const Moment &moment, bool askingPast)
{
    return store(panelIndex, frame, askingPast ? AskedPast : State::Pending, moment);
}

bool TEventMarks::AskedPastRecord(int panelIndex, const uint8_t *frame, uint8_t *pending) const
{
    if (panelIndex < 0 || panelIndex >= Panels || m_marks[panelIndex].state != AskedPast
        || StateOf(panelIndex, frame) != State::None)
        return false;
    std::memcpy(pending, frame, FrameHead);
    std::memcpy(pending + FrameHead, m_marks[panelIndex].record, RecordBytes);
    return true;
}

void TEventMarks::Taken(int panelIndex, const uint8_t *frame)
{
    const bool pending = StateOf(panelIndex, frame) == State::Pending;
    store(panelIndex, frame, State::Taken, pending ? m_marks[panelIndex].moment : Moment{});
}

// Written through at once: a process killed right after the journal commit
// still finds the mark in the system's file cache. A pending mark is on the
// disk before its row is committed, so that a machine that lost its power
// finds it too; a taken mark lost so leaves the pending one, which the
// journal row at its moment settles.
bool TEventMarks::store(int panelIndex, const uint8_t *frame, State state, const Moment &moment)
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return false;
    Slot &slot = m_marks[panelIndex];
    slot.state = state;
    std::memcpy(slot.record, frame + FrameHead, RecordBytes);
    slot.moment = moment;
    m_lastStored = panelIndex;
    return m_files[0] >= 0 && writeSlot(1 - m_newer[panelIndex], panelIndex, state != State::Taken);
}
