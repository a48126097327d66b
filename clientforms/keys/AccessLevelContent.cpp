/*
 * Turns access levels into comparable text and finds or writes the level for a wizard choice. The
 * stored device rows are read into one entry per level, the choice is written in the same
 * notation, and the two are compared item by item. The tables are changed only when no stored
 * level matches: a new level is added, or the device rows of an existing one are replaced.
 */
#include "AccessLevelContent.h"

#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "WaitCursor.h"

#include <QScopeGuard>

namespace {

constexpr int textNewLevel = 9903;

QString item(int device, int timeZone, bool pin)
{
    return QStringLiteral("%1/%2/%3 ").arg(device).arg(timeZone).arg(pin ? 1 : 0);
}

QString levelKey(int level)
{
    // The fixed width lets callers cut an entry at position 8 and makes a prefix test exact: level
    // 26 gives 0000001A.
    return QStringLiteral("%1").arg(uint(level), 8, 16, QLatin1Char('0')).toUpper();
}

bool pinOf(const QString &stored)
{
    return stored.trimmed().toUpper() == QLatin1String("T");
}

} // namespace

QStringList ReadAccessLevelsList(FBDatabase &db)
{
    QStringList list;
    int current = 0;
    QString content;
    const auto flush = [&] {
        if (!content.isEmpty())
            list << levelKey(current) + content;
    };
    RunOneOff(&db,
              QStringLiteral("SELECT PALEVEL, PDEVICE, PTIMEZONE, ISPIN FROM "
                             "ALDEVS ORDER BY PALEVEL, PDEVICE"),
              {}, [&](FBStatement &s) {
                  const int level = s.asInt(0);
                  // Rows come sorted by level, so a new number closes the entry before it. The
                  // test for empty content opens the first entry even if its level is 0, the
                  // starting value of current.
                  if (level != current || content.isEmpty()) {
                      flush();
                      current = level;
                      content = QStringLiteral(" ");
                  }
                  content += item(s.asInt(1), s.asInt(2), pinOf(s.asString(3)));
              });
    // The last level has no following row to close it.
    flush();
    return list;
}

QString AccessLevelContent(const QStringList &list, int level)
{
    const QString key = levelKey(level);
    for (const QString &entry : list)
        if (entry.startsWith(key))
            return entry.mid(8);
    return QString();
}

QString WantedAccessContent(const QList<int> &readers, int timeZone, bool pin)
{
    QString content = QStringLiteral(" ");
    for (const int reader : readers)
        content += item(reader, timeZone, pin);
    return content;
}

int MatchAccessLevel(const QStringList &list, const QString &wanted)
{
    for (const QString &entry : list) {
        const QString content = entry.mid(8);
        // With equal lengths and one item per device, finding each stored item in the wanted text
        // means the same set in whatever order. The blanks around a part keep 5/2/0 from matching
        // inside 15/2/0.
        if (content.size() != wanted.size())
            continue;
        bool same = true;
        for (const QString &part : content.split(' ', Qt::SkipEmptyParts))
            if (!wanted.contains(' ' + part + ' ')) {
                same = false;
                break;
            }
        if (same)
            return entry.left(8).toInt(nullptr, 16);
    }
    return 0;
}

int ResolveAccessLevel(const TAccessLevelTables &tables, const TAccessLevelChoice &choice, int obj, bool doAppend)
{
    if (!choice.rootTicked || choice.timeZone == 0)
        return alNoAccess;
    if (choice.allTicked && choice.timeZone == 2 && !choice.pin)
        return alFullAccess;
    const QString wanted = WantedAccessContent(choice.readers, choice.timeZone, choice.pin);
    // A match is returned as it is, even when obj was to be rewritten; obj then keeps its rows.
    if (const int level = MatchAccessLevel(ReadAccessLevelsList(*tables.db), wanted))
        return level;
    BeginWait();
    const auto endWait = qScopeGuard([] { EndWait(); });
    int level = obj;
    if (doAppend) {
        // This number only goes into the level's name; the id comes from GetGenID.
        const int number = int(GetLastID(tables.levels, QStringLiteral("ID"))) + 1;
        level = GetGenID(tables.levels, QStringLiteral("ID"));
        AppendRecordSQL(tables.levels, {level, QStringLiteral("%1 %2").arg(GetStr(textNewLevel)).arg(number)});
    } else {
        if (!LocateRecord(tables.levels, QStringLiteral("ID"), obj))
            return 0;
        // The old rows go first, so that readers no longer ticked do not stay in the level.
        RunOneOff(tables.db, QStringLiteral("DELETE FROM ALDEVS WHERE PALEVEL=?"), {obj});
    }
    for (const int reader : choice.readers) {
        if (reader == 0)
            continue;
        try {
            AppendRecordSQL(tables.devices, {level, reader, choice.timeZone, choice.pin ? "T" : "F"});
        } catch (const std::exception &) {
            // A row the database refuses is left out; the others are written.
        }
    }
    RefreshDataSet(tables.levels);
    RefreshDataSet(tables.devices);
    return level;
}
