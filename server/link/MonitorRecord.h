#pragma once
// The monitors' 892-byte record of one journal event: the event's value and
// what the recorder looked up for it (names, priority, the key, its owner).
#include "JournalEvent.h"
#include "SocketRecords.h"

#include <QDateTime>
#include <QString>

// The person who owns a key; texts cut to the sizes of the record they end
// up in.
struct TCardKey
{
    int LTabN = 0;
    QString LName1, LName2, LName3;
    int PGroup = 0, PFirm = 0, PDepartment = 0;
    QString LGroup, LFirm, LDepartment, LPost;
    QDateTime DCreate, DModify, DPhoto, DSound, DFields, DDivorce;
    int WeightMin = 0, WeightMax = 0;
};

namespace gardix::link {

// What the record says beside the journal value.
struct TMonitorFacts
{
    int priority = 0;
    int computer = 0;
    int application = 0;
    // The names of the value's references (empty for 0).
    QString userName, computerName, aLevelName, gLevelName, maketName, zoneInName, zoneOutName;
    // The key the event names: its number with the top bit inverted (as the
    // journal keeps it), name and type; 0 and empty without one.
    int32_t keyNumber = 0;
    QString keyName;
    int keyType = 0;
    const TCardKey *owner = nullptr; // the key's or the card's owner; none: empty fields
};

// The record of an event as the monitors receive it; D and T are the
// event's own moment, PUser the value's user (0 without one).
TEventData MonitorRecord(const TJournalEvent &event, const TMonitorFacts &facts);

} // namespace gardix::link
