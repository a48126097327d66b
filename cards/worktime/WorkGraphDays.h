#pragma once
// The days of a work graph's date block as a cycle: their order (the ids
// in ascending order), the name of each day's place, its colour, and the
// insertion of a day that moves the following days' plans down the cycle.
#include <QList>
#include <QString>
#include <QVariant>

class DataSet;
class FBDatabase;
class TFTable;

// The WGDAYS ids of a date block in cycle order.
QList<int> LoadRecNoWGDays(FBDatabase *database, int pwDate);
// "n (week day)": the day's place in the cycle and the week day it has
// when the cycle starts on the block's first day; empty for an id not in
// the list.
QString WGDayName(const QList<int> &recNo, int id, int blockDFrom);
// The colour of the day column: a day off (the four shift and break times
// all equal, empty ones included) light red, a working day light green.
int WGDayColor(const QVariant &tFrom, const QVariant &tTo, const QVariant &tDinFrom, const QVariant &tDinTo);
constexpr int ColorWGDayOff = 0x8080FF, ColorWGWorkDay = 0x80FF80;

// The columns of a day's plan, in the table's order from TFROM on.
const QStringList &WGDayPlanColumns();
// Inserts an empty day before the current row of `days` (the data module's
// WGDAYS of the current block): a new row is appended and every plan from
// the current day on moves one row down. The table is posted as far as it
// got, also when a post fails (the failure then propagates).
void InsertWGDay(TFTable *days);
