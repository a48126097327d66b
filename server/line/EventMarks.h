#pragma once
// The last event record of each panel that reached the journal, kept in a
// small file per controller. A panel hands out its current record again
// after a restart; the mark tells whether that record was already journaled
// (skip it) or was fetched but lost with the process (record it now).
//
// A mark is written twice per record: "pending", with the moment of the
// record's first journal row, just before that row is committed, and
// "taken" once the record is done. A process that ended in between leaves a
// pending mark, and the journal row at its moment tells whether the commit
// happened: the mark is as durable as the row it names.
#include "DeviceConstants.h"

#include <QFile>
#include <QString>

#include <cstdint>

class TEventMarks
{
public:
    static constexpr int RecordBytes = gardix::device::EventRecordLength; // the record after the frame head
    static constexpr int Panels = 512;

    enum class State : uint8_t { None = 0, Taken = 1, Pending = 2 };
    // A panel's journal row of a pending record: day number, milliseconds, event.
    struct Moment
    {
        int32_t d = 0;
        int32_t t = 0;
        int32_t event = 0;
    };

    // The marks of one controller under folder (created when missing).
    bool Open(const QString &folder, int controllerId);
    void Close();
    // How the record in frame (a fetched frame, head included) stands: None
    // when it is not the panel's marked record.
    State StateOf(int panelIndex, const uint8_t *frame) const;
    // The journal row of the panel's pending record.
    Moment PendingMoment(int panelIndex) const;
    // A panel's previous record for the repeat filter after a restart, when
    // frame is not journaled: the marked one, behind a frame head, or an empty
    // record when frame itself is the mark (its commit never happened); false
    // when none is known.
    bool Prime(int panelIndex, const uint8_t *frame, uint8_t *lastEvent) const;
    // The frame's first journal row is about to be committed at moment.
    void Pending(int panelIndex, const uint8_t *frame, const Moment &moment);
    // The frame's record is now in the journal.
    void Taken(int panelIndex, const uint8_t *frame);

private:
#pragma pack(push, 1)
    struct Slot
    {
        State state;
        uint8_t record[RecordBytes];
        Moment moment;
    };
#pragma pack(pop)

    void store(int panelIndex, const uint8_t *frame, State state, const Moment &moment);

    QFile m_file;
    Slot m_marks[Panels] = {};
};
