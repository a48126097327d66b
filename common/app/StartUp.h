#pragma once
#include <QColor>
#include <QString>
#include <QVector>

// Per-event tables of the programs that show events: one entry per event
// code (length: the Common library's event count) and one colour per
// comment type; cleared by every first pass of the start-up. The data
// module fills them from ENAMES (EventNames.h).
struct TEventTables
{
    QVector<QColor> colors;
    QVector<QString> names;
    QVector<int> priorities;
    QVector<int> viewTimes;  // ms the monitor stays on the event (TVIEW)
    QVector<int> checkTimes; // ms a photo or layout of the event stays (TCHECK)
    QVector<QString> sounds; // the event's sound as a cached file; empty for none
    QVector<QColor> commentColors;
};
inline TEventTables EventTables;

// The row colour of an event: its event colour, replaced by the colour of
// its comment type (low 12 bits) where that is set; invalid for none.
QColor GetJournalRowColor(int event, int commentType);

// The first pass of the start-up, before any form exists: the moment of the
// start, the settings roots, the cache and report folders, the program's
// index, title and settings key in the application table, the style sheet
// and the per-event tables. Failures inside are ignored: the program goes
// on with what was set.
void InitApplicationFirstPass();

// The style file beside the data of the database alias ("GardixStyle.vsf"),
// a Qt style sheet here; true when one was applied.
bool ApplyStyleFile(const QString &styleFile);
