/*
 * Copies database rows into plain lists that stay usable after the statement and its transaction
 * are gone. Each builder passes its SQL and a row lambda to ReadRows, directly or through a small
 * helper, and the lambda picks its columns by position, so a SELECT list and its lambda must
 * change together. Nothing is caught here, so a failed read reaches the caller as an exception and
 * not as a short list. The work graphs are the one nested result, assembled from four queries run
 * parent first.
 */
#include "ReferenceLists.h"

#include "CommonConvert.h"
#include "CommonTime.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QHash>

namespace {

// Bound to the D.DType placeholder of the device queries below, not written into their text.
constexpr int videoDeviceType = 7;
constexpr int weightDeviceType = 8;

// The query must select the id first and the name second; the list keeps the order of its ORDER
// BY.
QList<TIDNameData> idNames(FBDatabase &db, const QString &sql)
{
    QList<TIDNameData> list;
    ReadRows(db, sql, {}, [&](FBStatement &s) { list.append({s.asInt(0), s.asString(1)}); });
    return list;
}

QList<TGroupZoneData> groupZones(FBDatabase &db, const QString &sql)
{
    QList<TGroupZoneData> list;
    ReadRows(db, sql, {}, [&](FBStatement &s) { list.append({s.asInt(0), s.asInt(1)}); });
    return list;
}

// Flags are stored as text in these tables, so they go through StrToBool and not through asInt.
bool boolText(FBStatement &s, int column)
{
    return StrToBool(s.asString(column));
}

} // namespace

// The commit is reached only after the last row; an exception from the query or from reader leaves
// before it. The inner call has already destroyed its statement by the time the transaction
// commits.
void ReadRows(FBDatabase &db, const QString &sql, const QVariantList &params,
              const std::function<void(FBStatement &)> &reader)
{
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    ReadRows(transaction, sql, params, reader);
    transaction.commit();
}

// The caller starts and ends the transaction; this neither commits nor rolls back. The reader gets
// the same statement object for each row, so it must copy what it needs before returning, and it
// is not called at all when the result is empty.
void ReadRows(FBTransaction &transaction, const QString &sql, const QVariantList &params,
              const std::function<void(FBStatement &)> &reader)
{
    FBStatement statement(transaction.database(), &transaction);
    statement.setSQL(sql);
    // Parameters go by position from 0: params[0] fills the first question mark.
    for (int i = 0; i < params.size(); ++i)
        statement.setParam(i, params[i]);
    statement.execute();
    while (statement.fetch())
        reader(statement);
}

// The two conditions also drop rows where the level or device is null, since a comparison with
// null is not true in SQL.
QList<TALDevData> GetALDevs(FBDatabase &db)
{
    QList<TALDevData> list;
    ReadRows(db, QStringLiteral("SELECT PALEVEL,PDEVICE,PTIMEZONE,ISPIN FROM ALDEVS WHERE PALEVEL>0 AND PDEVICE>0 "
                                "ORDER BY PALEVEL,PDEVICE"),
             {}, [&](FBStatement &s) { list.append({s.asInt(0), s.asInt(1), s.asInt(2), boolText(s, 3)}); });
    return list;
}

QList<int> GetTZones(FBDatabase &db)
{
    QList<int> list;
    ReadRows(db, QStringLiteral("SELECT ID FROM TZONES WHERE ID>0 ORDER BY ID"), {},
             [&](FBStatement &s) { list.append(s.asInt(0)); });
    return list;
}

// Sorting by zone first keeps the intervals of one zone next to each other, earliest start first.
QList<TTZInterval> GetTZInts(FBDatabase &db)
{
    QList<TTZInterval> list;
    ReadRows(db, QStringLiteral("SELECT ID,PTZONE,TFROM,TTO,MO,TU,WE,TH,FR,SA,SU,HOLIDAY1,HOLIDAY2 FROM TZINTS "
                                "ORDER BY PTZONE,TFROM,TTO,ID"),
             {}, [&](FBStatement &s) {
                 TTZInterval interval;
                 interval.ID = s.asInt(0);
                 interval.PTZone = s.asInt(1);
                 interval.TFrom = s.asTime(2);
                 interval.TTo = s.asTime(3);
                 // Days[0] is MO from column 4 and Days[6] is SU from column 10, which is why the
                 // holiday flags follow at 11 and 12.
                 for (int day = 0; day < 7; ++day)
                     interval.Days[day] = boolText(s, 4 + day);
                 interval.Holiday1 = boolText(s, 11);
                 interval.Holiday2 = boolText(s, 12);
                 list.append(interval);
             });
    return list;
}

QList<THoliday> GetHolids(FBDatabase &db)
{
    QList<THoliday> list;
    // The ID only filters and breaks ties between equal dates; the result takes columns 1 and 2.
    ReadRows(db, QStringLiteral("SELECT ID,D,HTYPE FROM HOLIDS WHERE ID>0 ORDER BY D,ID"), {},
             [&](FBStatement &s) { list.append({s.asInt(1), s.asInt(2)}); });
    return list;
}

QList<TIDNameData> GetALevels(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM ALEVELS WHERE ID>0 ORDER BY ID"));
}

QList<TIDNameData> GetGLevels(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM GLEVELS WHERE ID>0 ORDER BY ID"));
}

QList<TIDNameData> GetMakets(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM MAKETS WHERE ID>0 ORDER BY ID"));
}

QList<TIDNameData> GetAZones(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM AZONES WHERE ID>0 ORDER BY ID"));
}

QList<TIDNameData> GetUsers(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM USERS WHERE ID>0 ORDER BY ID"));
}

QList<TIDNameData> GetComputers(FBDatabase &db)
{
    return idNames(db, QStringLiteral("SELECT ID,NAME FROM COMPS WHERE ID>0 ORDER BY ID"));
}

// A row with a null LIMIT is left out, so a zone without a limit is missing from the list and
// cannot be mistaken for one with a limit of 0.
QList<TAZLimitData> GetAZLimits(FBDatabase &db)
{
    QList<TAZLimitData> list;
    ReadRows(db, QStringLiteral("SELECT PFIRM,PAZONE,LIMIT FROM AZLIMITS WHERE PAZONE>0 and (not LIMIT is Null) "
                                "ORDER BY PAZONE,PFIRM"),
             {}, [&](FBStatement &s) { list.append({s.asInt(0), s.asInt(1), s.asInt(2)}); });
    return list;
}

// Unlike the name lists, the group lists have no ID filter and return every row of their table.
QList<TGroupZoneData> GetAGroups(FBDatabase &db)
{
    return groupZones(db, QStringLiteral("SELECT PAGROUP,PAZONE FROM AGZONES ORDER BY PAGROUP,PAZONE"));
}

QList<TGroupZoneData> GetGGroups(FBDatabase &db)
{
    return groupZones(db, QStringLiteral("SELECT PGGROUP,PGZONE FROM GGZONES ORDER BY PGGROUP,PGZONE"));
}

QList<TWDecNameData> GetWDecNames(FBDatabase &db)
{
    QList<TWDecNameData> list;
    ReadRows(db, QStringLiteral("SELECT ID,SNAME,LNAME,DIGCODE,CHCODE,RES1,RES2,RES3,RES4,RES5,COLOR FROM WDECNAME "
                                "WHERE ID>0 ORDER BY ID"),
             {}, [&](FBStatement &s) {
                 // Filled in the order of the struct's fields. Column 9 is passed over, so the
                 // colour is read at 10.
                 list.append({s.asInt(0), s.asString(1), s.asString(2), s.asInt(3), s.asString(4), s.asInt(5),
                              s.asInt(6), s.asInt(7), s.asInt(8), s.asInt(10)});
             });
    return list;
}

// The LEFT JOIN keeps a camera without a link row, while a device whose panel is missing drops
// out. A device with two link rows appears twice, and without an ORDER BY the order is up to the
// database.
QList<TVideoObjectData> GetVideoObjects(FBDatabase &db)
{
    QList<TVideoObjectData> list;
    ReadRows(db, QStringLiteral("SELECT D.ID, C.PCDevice, C.Mode, C.Par1, P.Par6, P.Par9, D.Addr, D.Par23, D.Par24, "
                                "D.Par33, P.PType FROM Panels P, PDevices D LEFT JOIN PCDevs C ON (D.ID=C.PDevice) "
                                "WHERE D.DType=? and P.ID=D.PPanel"),
             {videoDeviceType}, [&](FBStatement &s) {
                 TVideoObjectData video;
                 video.ID = s.asInt(0);
                 video.PCDevice = s.asInt(1);
                 video.Mode = s.asInt(2);
                 video.Par1 = s.asInt(3);
                 video.IPAddr = IntToIP4(s.asInt(4));
                 video.PanelPar9 = s.asInt(5);
                 // Shifted by one from the stored address: 0 in the table becomes 1 here.
                 video.Addr = s.asInt(6) + 1;
                 video.Par23 = s.asInt(7);
                 video.Par24 = s.asInt(8);
                 video.Par33 = s.asInt(9) != 0;
                 video.PanelType = s.asInt(10);
                 list.append(video);
             });
    return list;
}

// Needs the whole chain of device, panel and controller; a device lacking either parent is not
// listed. Only the link row is optional.
QList<TWeightObjectData> GetWeightObjects(FBDatabase &db)
{
    QList<TWeightObjectData> list;
    ReadRows(db, QStringLiteral("SELECT D.ID, C.PCDevice, C.Mode, C.Par1, CONT.Par9, P.Addr, D.Addr, P.PType "
                                "FROM Controls CONT, Panels P, PDevices D LEFT JOIN PCDevs C ON (D.ID=C.PDevice) "
                                "WHERE D.DType=? and P.ID=D.PPanel and CONT.ID=P.PController"),
             {weightDeviceType}, [&](FBStatement &s) {
                 // Aggregate initialisation, so the values must follow the field order of
                 // TWeightObjectData: column 5 is the panel's address, column 6 the device's,
                 // shifted by one.
                 list.append({s.asInt(0), s.asInt(1), s.asInt(2), s.asInt(3), s.asInt(4), s.asInt(5),
                              s.asInt(6) + 1, s.asInt(7)});
             });
    return list;
}

// Each of the four queries has its own transaction, so rows committed in between can show up in a
// later one. The index lookups absorb that: a child whose parent was not read is skipped.
QList<TWGraphicsData> GetWGraphics(FBDatabase &db)
{
    QList<TWGraphicsData> graphs;
    ReadRows(db, QStringLiteral("SELECT ID,NAME,PAR1 FROM WGRAPHS WHERE ID>0 ORDER BY ID"), {},
             [&](FBStatement &s) { graphs.append({s.asInt(0), s.asString(1), s.asInt(2), {}, {}}); });
    // Holds positions in graphs, which no longer grows from here on, so they stay right for the
    // queries below.
    QHash<int, int> graphIndex;
    for (int i = 0; i < graphs.size(); ++i)
        graphIndex.insert(graphs[i].ID, i);
    // Rows of a graph that is not listed (ID 0, an orphan) are skipped alone.
    ReadRows(db, QStringLiteral("SELECT PWGRAPH,PAZONE FROM WGZONES ORDER BY PWGRAPH,PAZONE"), {},
             [&](FBStatement &s) {
                 if (const auto it = graphIndex.constFind(s.asInt(0)); it != graphIndex.constEnd())
                     graphs[*it].WGZones.append(s.asInt(1));
             });
    // Positions and not pointers, because appending to a WGDates list may move its elements. The
    // second date block of the first graph is stored as {0, 1}.
    QHash<int, std::pair<int, int>> dateIndex;   // date block id -> graph, block
    ReadRows(db, QStringLiteral("SELECT PWGRAPH,ID,DFROM FROM WGDATES ORDER BY PWGRAPH,DFROM,ID"), {},
             [&](FBStatement &s) {
                 const auto it = graphIndex.constFind(s.asInt(0));
                 if (it == graphIndex.constEnd())
                     return;
                 QList<TWGDatesData> &dates = graphs[*it].WGDates;
                 // Must come before the append: the current size is the position the new block is
                 // about to take.
                 dateIndex.insert(s.asInt(1), {*it, int(dates.size())});
                 dates.append({s.asInt(1), GetDateTime(s.asInt(2), 0), {}});
             });
    // The day's ID is not kept; it only fixes the order, so a day is known afterwards by its place
    // in WGDays.
    ReadRows(db, QStringLiteral("SELECT PWDATE,ID,TFROM,TTO,TDINFROM,TDINTO,TEIN,TLIN,TEOUT,TLOUT,TABSENT,TLABSENT,"
                                "EVENSTART,EVENSTOP,NIGHTSTART,NIGHTSTOP FROM WGDAYS ORDER BY PWDATE,ID"),
             {}, [&](FBStatement &s) {
                 const auto it = dateIndex.constFind(s.asInt(0));
                 if (it == dateIndex.constEnd())
                     return;
                 TWGDaysData day;
                 // The order must match the SELECT list from column 2 on: times[0] takes TFROM
                 // from column 2 and times[13] takes NIGHTSTOP from column 15.
                 QTime *times[] = {&day.TFrom, &day.TTo, &day.TDinFrom, &day.TDinTo, &day.TEIn, &day.TLIn,
                                   &day.TEOut, &day.TLOut, &day.TAbsent, &day.TLAbsent, &day.EvenStart,
                                   &day.EvenStop, &day.NightStart, &day.NightStop};
                 for (int i = 0; i < 14; ++i)
                     *times[i] = s.asTime(2 + i);
                 graphs[it->first].WGDates[it->second].WGDays.append(day);
             });
    return graphs;
}
