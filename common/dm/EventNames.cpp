/*
 * Copies the ENAMES rows into the shared EventTables and the library's event names, and hooks that
 * copy onto a dataset's open and refresh handlers. Each run clears the tables, reads the rows in
 * one query, then fetches the sounds in a second pass. Nothing here resizes the tables, so they
 * must have their length beforehand.
 */
#include "EventNames.h"

#include "CommonBridge.h"
#include "DynSQL.h"
#include "FBStatement.h"
#include "FTable.h"
#include "FieldCache.h"
#include "StartUp.h"

#include <QDateTime>

namespace {

// A colour as the database keeps it: red in the low byte; 0 is none.
QColor storedColour(int value)
{
    // For example, 255 gives pure red and 16711680 (0xFF0000) gives pure blue.
    return value == 0 ? QColor() : QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

void EventNamesAfterRefresh(TFTable &names)
{
    TEventTables &tables = EventTables;
    const int events = int(tables.colors.size());
    // fill keeps each length, so a row deleted from ENAMES leaves no old colour, time or sound
    // behind.
    for (QVector<int> *times : {&tables.priorities, &tables.viewTimes, &tables.checkTimes})
        times->fill(0);
    tables.colors.fill(QColor());
    tables.sounds.fill(QString());
    QList<std::pair<int, QDateTime>> sounds;
    // The whole table, whatever filter a program's page puts on its dataset.
    RunOneOff(names.database(),
              QStringLiteral("SELECT ID, NAME, COLOR, PRIORITY, TVIEW, TCHECK, DSOUND, "
                             "CASE WHEN SOUND IS NULL THEN 0 ELSE 1 END FROM ENAMES"),
              {}, [&](FBStatement &row) {
                  const int event = row.asInt(0);
                  if (event < 0 || event >= events)
                      return;
                  if (const QString name = row.asString(1).trimmed(); !name.isEmpty())
                      SetEventNameW(event, name);
                  tables.colors[event] = storedColour(row.asInt(2));
                  tables.priorities[event] = row.asInt(3);
                  tables.viewTimes[event] = row.asInt(4);
                  tables.checkTimes[event] = row.asInt(5);
                  // Only noted here: fetching a sound runs a statement of its own, which waits
                  // until this query has ended.
                  if (row.asInt(7) != 0)
                      sounds.append({event, row.asDateTime(6)});
              });
    for (const auto &[event, stamp] : std::as_const(sounds))
        tables.sounds[event] = GetRowSoundCacheFile(names, QStringLiteral("ENAMES"), event, stamp);
}

void WireEventNames(TFTable *names)
{
    // The handler already set is captured before it is replaced, and runs first.
    for (DataSet::Event *handler : {&names->afterOpen, &names->afterRefresh})
        *handler = [previous = *handler](DataSet &d) {
            if (previous)
                previous(d);
            EventNamesAfterRefresh(static_cast<TFTable &>(d));
        };
}
