#pragma once
// The last event record of each panel that reached the journal, kept in a
// small file per controller. A panel hands out its current record again
// after a restart; the mark tells whether that record was already journaled
// (skip it) or was fetched but lost with the process (record it now).
#include <QFile>
#include <QString>

#include <cstdint>

class TEventMarks
{
public:
    static constexpr int RecordBytes = 10; // the event record after the 6-byte frame head
    static constexpr int Panels = 512;

    // The marks of one controller under folder (created when missing).
    bool Open(const QString &folder, int controllerId);
    void Close();
    // Whether the record in frame (a fetched frame, head included) is the one
    // last journaled for the panel.
    bool IsTaken(int panelIndex, const uint8_t *frame) const;
    // A panel's previous record for the repeat filter after a restart: the
    // one last journaled, behind a frame head; false when none is known.
    bool Prime(int panelIndex, uint8_t *lastEvent) const;
    // The frame's record is now in the journal.
    void Taken(int panelIndex, const uint8_t *frame);

private:
    QFile m_file;
    uint8_t m_marks[Panels][RecordBytes + 1] = {}; // first byte: 1 when set
};
