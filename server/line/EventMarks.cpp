#include "EventMarks.h"

#include <QDir>

#include <cstring>

namespace {
constexpr int FrameHead = 6;
constexpr uint8_t PanelFrameKind = 0x68;
constexpr int SlotBytes = TEventMarks::RecordBytes + 1;
}

bool TEventMarks::Open(const QString &folder, int controllerId)
{
    Close();
    std::memset(m_marks, 0, sizeof m_marks);
    if (!QDir().mkpath(folder))
        return false;
    m_file.setFileName(QDir(folder).filePath(QStringLiteral("event-marks-%1.bin").arg(controllerId)));
    if (!m_file.open(QIODevice::ReadWrite))
        return false;
    if (m_file.size() == qint64(sizeof m_marks))
        m_file.read(reinterpret_cast<char *>(m_marks), sizeof m_marks);
    return true;
}

void TEventMarks::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool TEventMarks::IsTaken(int panelIndex, const uint8_t *frame) const
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return false;
    const uint8_t *slot = m_marks[panelIndex];
    return slot[0] == 1 && std::memcmp(slot + 1, frame + FrameHead, RecordBytes) == 0;
}

bool TEventMarks::Prime(int panelIndex, uint8_t *lastEvent) const
{
    if (panelIndex < 0 || panelIndex >= Panels || m_marks[panelIndex][0] != 1)
        return false;
    std::memset(lastEvent, 0, FrameHead);
    lastEvent[0] = PanelFrameKind;
    std::memcpy(lastEvent + FrameHead, m_marks[panelIndex] + 1, RecordBytes);
    return true;
}

// Written through at once: a process killed right after the journal commit
// still leaves the mark in the system's file cache.
void TEventMarks::Taken(int panelIndex, const uint8_t *frame)
{
    if (panelIndex < 0 || panelIndex >= Panels)
        return;
    uint8_t *slot = m_marks[panelIndex];
    slot[0] = 1;
    std::memcpy(slot + 1, frame + FrameHead, RecordBytes);
    if (!m_file.isOpen())
        return;
    if (m_file.size() != qint64(sizeof m_marks)) {
        m_file.seek(0);
        m_file.write(reinterpret_cast<const char *>(m_marks), sizeof m_marks);
    } else {
        m_file.seek(qint64(panelIndex) * SlotBytes);
        m_file.write(reinterpret_cast<const char *>(slot), SlotBytes);
    }
    m_file.flush();
}
