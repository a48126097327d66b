#include "EventMarks.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
constexpr int FrameHead = gardix::device::EventFrameHead;
constexpr uint8_t PanelFrameKind = gardix::device::LongFrame;
}

bool TEventMarks::Open(const QString &folder, int controllerId)
{
    Close();
    std::fill(std::begin(m_marks), std::end(m_marks), Slot{});
    if (!QDir().mkpath(folder))
        return false;
    m_file.setFileName(QDir(folder).filePath(QStringLiteral("event-marks-%1.bin").arg(controllerId)));
    if (!m_file.open(QIODevice::ReadWrite))
        return false;
    // A file of another layout is started anew: its first records go through the journal check.
    if (m_file.size() == qint64(sizeof m_marks))
        m_file.read(reinterpret_cast<char *>(m_marks), sizeof m_marks);
    return true;
}

void TEventMarks::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

TEventMarks::State TEventMarks::StateOf(int panelIndex, const uint8_t *frame) const
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return State::None;
    const Slot &slot = m_marks[panelIndex];
    if (slot.state == State::None || std::memcmp(slot.record, frame + FrameHead, RecordBytes) != 0)
        return State::None;
    return slot.state;
}

TEventMarks::Moment TEventMarks::PendingMoment(int panelIndex) const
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

void TEventMarks::Pending(int panelIndex, const uint8_t *frame, const Moment &moment)
{
    store(panelIndex, frame, State::Pending, moment);
}

void TEventMarks::Taken(int panelIndex, const uint8_t *frame)
{
    store(panelIndex, frame, State::Taken, {});
}

// Written through at once: a process killed right after the journal commit
// still leaves the mark in the system's file cache.
void TEventMarks::store(int panelIndex, const uint8_t *frame, State state, const Moment &moment)
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return;
    Slot &slot = m_marks[panelIndex];
    slot.state = state;
    std::memcpy(slot.record, frame + FrameHead, RecordBytes);
    slot.moment = moment;
    if (!m_file.isOpen())
        return;
    if (m_file.size() != qint64(sizeof m_marks)) {
        m_file.seek(0);
        m_file.write(reinterpret_cast<const char *>(m_marks), sizeof m_marks);
    } else {
        m_file.seek(qint64(panelIndex) * qint64(sizeof(Slot)));
        m_file.write(reinterpret_cast<const char *>(&slot), sizeof slot);
    }
    m_file.flush();
}
