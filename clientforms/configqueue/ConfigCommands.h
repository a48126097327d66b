#pragma once
#include <QList>
#include <QVariant>

class TDM;

// Command codes that writing and reading the configuration queue in EVOUT.
enum TConfigCommand : int {
    CMD_READ_ALL = 10,
    CMD_READ_PARAMS = 11,
    CMD_READ_CARDS = 12,
    CMD_READ_EVENTS = 15,
    CMD_WRITE_ALL = 16,
    CMD_WRITE_CARDS = 17,
    CMD_WRITE_TZONES = 19,
    CMD_WRITE_LEVELS = 20,
    CMD_WRITE_PARAMS = 34,
};

// Journal events of the two actions.
enum TConfigJournalEvent : int { JOURNAL_WRITE_CONFIG = 16, JOURNAL_READ_CONFIG = 19 };

// The controller kind of a portable-reader base: its dialogs differ.
constexpr int KorvanelKind = 7;
// MISC of the portable-reader commands.
constexpr int MiscAllStaff = int(0x80000000u);    // every person (write), every event (read)
constexpr int MiscNewEventsOnly = 0x7FFFFFFF;

// One command row with what its journal row names.
struct TConfigCommandRow
{
    int command = 0;
    QVariant pObject; // panel ID, or null for all hardware
    int misc = 0;
    int pKey = 0;
    int pCard = 0;
    bool operator==(const TConfigCommandRow &) const = default;
};

// The parts of the configuration ticked in a write dialog.
struct TWriteChoice
{
    bool all = true, params = false, cards = false, zones = false, levels = false;
};
// Writing to controllers of any kind but the portable-reader base: one
// whole write when everything is ticked, else one command per part.
QList<int> WriteCommands(const TWriteChoice &choice);

// The staff written into a portable reader: none, a person (card ID) or a key.
struct TStaffChoice
{
    bool ticked = false;
    int id = 0;            // 0: nobody chosen, that is everybody
    bool isPerson = true;  // the card table was open: id is a card, else a key
};
TConfigCommandRow KorvanelWriteCommand(const QVariant &pObject, const TStaffChoice &staff);

// The parts ticked in a read dialog.
struct TReadChoice
{
    bool all = false, params = false, cards = true, zones = false; // other kinds
    bool events = false, allEvents = false;                       // portable-reader base
};
// Other kinds read only the cards; the dialog keeps the other boxes off, and
// time zones have no command of their own.
QList<int> ReadCommands(const TReadChoice &choice);
QList<TConfigCommandRow> KorvanelReadCommands(const QVariant &pObject, const TReadChoice &choice);

// The shared command writer: the EVOUT row for the logged-in user and its journal row.
void OutConfigEvent(TDM &dm, int journalEvent, const TConfigCommandRow &row);
