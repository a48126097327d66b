#pragma once
// What the access-level wizard finds or writes: an access level is the set
// of its readers, each with a time zone and whether a PIN is used there.
// Levels are compared by their content text: a blank, then "%d/%d/%d " per
// reader (device, time zone, PIN 1 or 0) in device order.
#include <QList>
#include <QString>
#include <QStringList>

class FBDatabase;
class TFTable;

// Default levels of the system: no access and full access.
enum TDefaultAccessLevel
{
    alNoAccess = 1,
    alFullAccess = 2
};

// One entry per level with device rows: the level id in eight upper-case
// hexadecimal digits, a blank, then its content.
QStringList ReadAccessLevelsList(FBDatabase &db);
// The content of the level in the list; empty when it has no rows.
QString AccessLevelContent(const QStringList &list, int level);
QString WantedAccessContent(const QList<int> &readers, int timeZone, bool pin);
// The first level whose content has the same items as the wanted one; 0: none.
int MatchAccessLevel(const QStringList &list, const QString &wanted);

// The operator's answer in the wizard.
struct TAccessLevelChoice
{
    bool rootTicked = false; // at least one reader ticked
    bool allTicked = false;  // every reader ticked
    QList<int> readers;      // the ticked readers in tree order
    int timeZone = 0;
    bool pin = false;
};

// The tables a new or rewritten level goes to.
struct TAccessLevelTables
{
    FBDatabase *db;
    TFTable *levels;  // ALEVELS
    TFTable *devices; // ALDEVS
};

// The level of the choice: 1 for nothing ticked or no time zone, 2 for all
// with zone 2 and no PIN, an existing level with the same content, else a
// new level (doAppend) or level obj rewritten; 0 when obj is gone.
int ResolveAccessLevel(const TAccessLevelTables &tables, const TAccessLevelChoice &choice, int obj, bool doAppend);
