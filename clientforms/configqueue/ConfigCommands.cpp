/*
 * Turns the boxes ticked in a dialog into command rows, then writes a row out. The builders touch
 * no database: for ordinary controllers they return bare codes that the caller joins with a panel,
 * for the portable-reader base complete rows with MISC. OutConfigEvent sends one finished row per
 * call.
 */
#include "ConfigCommands.h"

#include "AppState.h"
#include "DM.h"

QList<int> WriteCommands(const TWriteChoice &c)
{
    // Four ticked parts collapse into one whole write, while cards and zones alone give 17, 19.
    // Nothing ticked gives an empty list.
    if (c.all || (c.params && c.cards && c.zones && c.levels))
        return {CMD_WRITE_ALL};
    QList<int> commands;
    if (c.params)
        commands << CMD_WRITE_PARAMS;
    if (c.cards)
        commands << CMD_WRITE_CARDS;
    if (c.zones)
        commands << CMD_WRITE_TZONES;
    if (c.levels)
        commands << CMD_WRITE_LEVELS;
    return commands;
}

TConfigCommandRow KorvanelWriteCommand(const QVariant &pObject, const TStaffChoice &staff)
{
    TConfigCommandRow row{CMD_WRITE_PARAMS, pObject};
    if (!staff.ticked)
        return row;
    // The sign of MISC tells card from key: card 25 gives misc 25 and pCard 25, key 25 gives misc
    // -25 and pKey 25.
    if (staff.id == 0)
        row.misc = MiscAllStaff;
    else if (staff.isPerson)
        row.misc = row.pCard = staff.id;
    else {
        row.misc = -staff.id;
        row.pKey = staff.id;
    }
    return row;
}

QList<int> ReadCommands(const TReadChoice &c)
{
    if (c.all || (c.params && c.cards && c.zones))
        return {CMD_READ_ALL};
    QList<int> commands;
    if (c.params)
        commands << CMD_READ_PARAMS;
    if (c.cards)
        commands << CMD_READ_CARDS;
    // Time zones alone are never read back: Server carries out no such command.
    return commands;
}

QList<TConfigCommandRow> KorvanelReadCommands(const QVariant &pObject, const TReadChoice &c)
{
    const int misc = c.allEvents ? MiscAllStaff : MiscNewEventsOnly;
    // One row covers both parts, and misc still says which events to take.
    if (c.all || (c.params && c.events))
        return {{CMD_READ_ALL, pObject, misc}};
    QList<TConfigCommandRow> rows;
    if (c.params)
        rows << TConfigCommandRow{CMD_READ_PARAMS, pObject, misc};
    if (c.events)
        rows << TConfigCommandRow{CMD_READ_EVENTS, pObject, misc};
    return rows;
}

void OutConfigEvent(TDM &dm, int journalEvent, const TConfigCommandRow &row)
{
    dm.OutEvent(row.command, row.pObject, CurrentUserID, row.misc);
    TJournalEvent journal;
    journal.event = journalEvent;
    journal.commentType = row.command;
    journal.pObject = row.pObject;
    journal.pKey = row.pKey;
    journal.pCard = row.pCard;
    dm.AddEvent(journal);
}
