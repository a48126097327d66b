#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The fixed list of rights of the program family. Its entries form a tree
// (programs, their areas, single operations); an entry's position counts the
// fixed entries in tree order from 0, and its right id is what rights texts
// store. Positions the configurator relies on in the main list: 2, 3, 196,
// 197, 207, 208 (anchors of card-owner groups and firms), 50, 51, 53 (layouts,
// access and guard levels), 91 (the configurator, which also grants right
// id 5), 194 (the monitor), 198 to 201 (plan objects and reactions).

struct RightEntry
{
    int id;
    int level;          // depth in the tree, 0 for a program
    const char *name;   // the RIGHT_ constant of the programs
    const char *caption;
};

// The right id of a list position; -1 past the list. Kandrel (application 5)
// numbers its rights on a list of its own with 144 entries; every other
// program uses the main list.
int GetIDOfRight(int app, int position);

// The fixed list as a tree-node stream: one line per entry, its level given
// by leading tabs, then its caption; UTF-8, lines ended by LF.
QByteArray GetRightList(int app);

// The entries themselves, in tree order.
QList<RightEntry> GetRightEntries(int app);

// The right id of a RIGHT_ constant in the application's list; -1 when there is none.
int GetRightIDByName(int app, const QString &name);

// The captions from the program down to the right of a RIGHT_ constant, as
// the rights tree shows them ("Мониторинг / Команды объектам"): a caption
// alone ("Изменение") is ambiguous. The constant itself when there is none.
QString GetRightPathByName(int app, const QString &name);
