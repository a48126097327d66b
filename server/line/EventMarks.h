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
//
// The marks are kept in two files, each slot written in turn to one and the
// other, in place and with its own write number and check value (a pending
// mark synced to the disk before its row is committed): the newer valid copy
// of a slot is the mark. A file cut, damaged or foreign is set aside whole
// (one of the earlier layout is converted, its marks kept); the other then
// holds each mark one write older at most.
// A pending mark in both files is also the record's own copy: the panel may
// be asked for its next record, which moves it past this one, while the row
// commits. A start that finds the mark pending, its row missing and the
// panel on a later record takes the record from the mark.
// A taken mark keeps its record's first row moment, so that a record after
// it is checked against the journal rows that followed that moment. With
// neither file readable the journal alone decides.
//
// The files stay open while the marks are, at their fixed size, so that a
// mark costs one small write at its place (and a sync of its data alone for
// a pending one), never a new file for the file system to make durable.
#include "DeviceConstants.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

class TEventMarks
{
public:
    static constexpr int RecordBytes = gardix::device::EventRecordLength; // the record after the frame head
    static constexpr int Panels = 512;

    enum class State : uint8_t { None = 0, Taken = 1, Pending = 2 };
    // The first journal row of a marked record: day number, milliseconds,
    // event and object (0: none); all zero (Moment{}) when it wrote none.
    // The object tells the row from another line's row of the same event
    // that took the moment after this process ended before its commit.
    // Plain, so that the packed slot holds it unaligned without a
    // constructor call on it.
    struct Moment
    {
        int32_t d;
        int32_t t;
        int32_t event;
        int32_t object;
    };
    static_assert(std::is_trivial_v<Moment>);

    TEventMarks() = default;
    TEventMarks(const TEventMarks &) = delete;
    TEventMarks &operator=(const TEventMarks &) = delete;
    ~TEventMarks() { Close(); }

    // The marks of one controller under folder (created when missing); false
    // when they cannot be kept there (then none are).
    bool Open(const QString &folder, int controllerId);
    void Close();
    // How the record in frame (a fetched frame, head included) stands: None
    // when it is not the panel's marked record.
    State StateOf(int panelIndex, const uint8_t *frame) const;
    // The first journal row of the panel's marked record, pending or taken.
    Moment RowMoment(int panelIndex) const;
    // A panel's previous record for the repeat filter after a restart, when
    // frame is not journaled: the marked one, behind a frame head, or an empty
    // record when frame itself is the mark (its commit never happened); false
    // when none is known.
    bool Prime(int panelIndex, const uint8_t *frame, uint8_t *lastEvent) const;
    // The frame's first journal row is about to be committed at moment; true
    // when the mark is on the disk. askingPast: the panel is to be asked past
    // the record once CopyToOtherFile has written the mark to the other file
    // too, so that the record is had back from it even when the newer file
    // is lost (the older one would name the record before, which a later
    // record of the same door cannot be told from).
    bool Pending(int panelIndex, const uint8_t *frame, const Moment &moment, bool askingPast);
    // The marks, again, into the other file (on the disk on return); true when written.
    bool CopyToOtherFile();
    // A pending record the panel may have been asked past (marked so in both
    // files): its frame is frame's head (a later record of the panel) with
    // the marked record; false when the panel's mark is no such record or
    // frame is the marked record.
    bool AskedPastRecord(int panelIndex, const uint8_t *frame, uint8_t *pending) const;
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

    // A slot as a file holds it: the mark, its write's number and its check value.
    struct StoredSlot;
    using FileSlots = std::vector<StoredSlot>;
    // The slots of the file at path; none when it is no whole marks file.
    // current: of this layout, else of the earlier one (to be converted).
    static std::optional<FileSlots> load(const QString &path, bool &current);
    // The file open for writing in place; made anew first unless current.
    int openFile(int file, bool current, const std::optional<FileSlots> &read);
    static StoredSlot stored(const Slot &mark, quint64 sequence);
    bool store(int panelIndex, const uint8_t *frame, State state, const Moment &moment);
    // The panel's mark into file as the newest write, on the disk on return when sync.
    bool writeSlot(int file, int panelIndex, bool sync);

    QString m_paths[2];
    int m_files[2] = {-1, -1}; // open while the marks are kept
    quint64 m_sequence = 0;    // the newest write's number
    // The file of each slot's newer copy: the slot's next write goes to the other.
    uint8_t m_newer[Panels] = {};
    int m_lastStored = -1; // the panel of the last mark stored: the one CopyToOtherFile copies
    Slot m_marks[Panels] = {};
};
