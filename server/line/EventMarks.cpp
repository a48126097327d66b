#include "EventMarks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int FrameHead = gardix::device::EventFrameHead;
constexpr uint8_t PanelFrameKind = gardix::device::LongFrame;
// A marks file: this tag, the sequence number, the slots, and the check sum
// of the sequence number and the slots. (A file of the slots before the
// row's object, "GXM3", is not read: the first start after the upgrade goes
// by the journal alone, as with no marks.)
constexpr char FileTag[4] = {'G', 'X', 'M', '4'};
using CheckSum = quint16;
// A pending mark whose panel may have been asked past its record: kept in
// both files, and the only one taken back from the mark.
constexpr auto AskedPast = TEventMarks::State(3);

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

// The file's content, with sync on the disk before this returns; a file
// made new has its name on the disk too.
bool writeFile(const QString &path, const QByteArray &content, bool sync)
{
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, content.constData(), size_t(content.size())) && (!sync || ::fsync(fd) == 0);
    ::close(fd);
    if (written && !existed) {
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return written;
}

} // namespace

bool TEventMarks::Open(const QString &folder, int controllerId)
{
    Close();
    std::fill(std::begin(m_marks), std::end(m_marks), Slot{});
    m_sequence = 0;
    m_next = 0;
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    m_paths[0] = dir.filePath(QStringLiteral("event-marks-%1.bin").arg(controllerId));
    m_paths[1] = dir.filePath(QStringLiteral("event-marks-%1b.bin").arg(controllerId));
    // The newer of the files that can be read; with none, no marks: the
    // panels' current records go through the journal check.
    std::vector<Slot> read(Panels);
    for (int i = 0; i < 2; ++i) {
        const std::optional<quint64> sequence = load(m_paths[i], read.data());
        if (!sequence || *sequence < m_sequence)
            continue;
        m_sequence = *sequence;
        std::copy(read.begin(), read.end(), std::begin(m_marks));
        m_next = 1 - i;
    }
    return true;
}

void TEventMarks::Close()
{
    m_paths[0].clear();
    m_paths[1].clear();
}

std::optional<quint64> TEventMarks::load(const QString &path, Slot *marks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    constexpr qsizetype body = sizeof(quint64) + sizeof m_marks;
    if (content.size() != qsizetype(sizeof FileTag) + body + qsizetype(sizeof(CheckSum))
        || std::memcmp(content.constData(), FileTag, sizeof FileTag) != 0)
        return std::nullopt;
    const char *bytes = content.constData() + sizeof FileTag;
    CheckSum stored = 0;
    std::memcpy(&stored, bytes + body, sizeof stored);
    if (stored != qChecksum(QByteArrayView(bytes, body)))
        return std::nullopt;
    quint64 sequence = 0;
    std::memcpy(&sequence, bytes, sizeof sequence);
    std::memcpy(marks, bytes + sizeof sequence, sizeof m_marks);
    return sequence;
}

bool TEventMarks::save(bool sync)
{
    ++m_sequence;
    QByteArray content(FileTag, sizeof FileTag);
    content.append(reinterpret_cast<const char *>(&m_sequence), sizeof m_sequence);
    content.append(reinterpret_cast<const char *>(m_marks), sizeof m_marks);
    const CheckSum sum = qChecksum(QByteArrayView(content).sliced(sizeof FileTag));
    content.append(reinterpret_cast<const char *>(&sum), sizeof sum);
    const bool written = writeFile(m_paths[m_next], content, sync);
    if (!written)
        qWarning("Server: the event marks could not be written to %s", qPrintable(m_paths[m_next]));
    m_next = 1 - m_next;
    return written;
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
    return !m_paths[0].isEmpty() && save(state != State::Taken);
}
