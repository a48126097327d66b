#pragma once
#include "TimeZones.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class FBDatabase;
class FBStatement;
class FBTransaction;

// Reference data read into memory with one query each, for code that must
// not depend on open datasets (the service's site model, reactions and time
// zones, the work-time computation). Every builder raises the database's errors.

// Runs one statement in a read-only transaction of its own; reader sees each row.
void ReadRows(FBDatabase &db, const QString &sql, const QVariantList &params,
              const std::function<void(FBStatement &)> &reader);
// The same inside a running transaction, which sees its own uncommitted rows.
void ReadRows(FBTransaction &transaction, const QString &sql, const QVariantList &params,
              const std::function<void(FBStatement &)> &reader);

struct TALDevData { int PALevel = 0; int PDevice = 0; int PTimeZone = 0; bool IsPin = false; };
struct TIDNameData { int ID = 0; QString Name; };
struct TAZLimitData { int PFirm = 0; int PAZone = 0; int Limit = 0; };
struct TGroupZoneData { int PGroup = 0; int PZone = 0; };

struct TWDecNameData
{
    int ID = 0;
    QString SName;
    QString LName;
    int DigCode = 0;
    QString ChCode;
    int OtrabotanoZa = 0;   // RES1
    int PoPrichinam = 0;    // RES2
    int Fact = 0;           // RES3
    int IsWork = 0;         // RES4
    int Color = 0;
};

// A camera device (type 7) with its link row and its panel.
struct TVideoObjectData
{
    int ID = 0;
    int PCDevice = 0;       // linked device; 0 without a link row
    int Mode = 0;
    int Par1 = 0;
    QString IPAddr;         // the panel's PAR6 as dotted text
    QString Login;          // the three texts the caller fills
    QString Password;
    QString ArchPassword;
    int PanelPar9 = 0;
    int Handle = 0;         // 0 until the caller creates the camera
    int Addr = 0;           // device address + 1
    int Par23 = 0;
    int Par24 = 0;
    bool Par33 = false;
    int PanelType = 0;
};

// A weighing device (type 8) with its link row, panel and controller.
struct TWeightObjectData
{
    int ID = 0;
    int PCDevice = 0;
    int Mode = 0;
    int Par1 = 0;
    int ControllerPar9 = 0;
    int PanelAddr = 0;
    int Addr = 0;           // device address + 1
    int PanelType = 0;
};

struct TWGDaysData
{
    QTime TFrom, TTo, TDinFrom, TDinTo, TEIn, TLIn, TEOut, TLOut, TAbsent, TLAbsent, EvenStart, EvenStop,
        NightStart, NightStop;
};
struct TWGDatesData { int ID = 0; QDateTime DFrom; QList<TWGDaysData> WGDays; };
struct TWGraphicsData
{
    int ID = 0;
    QString Name;
    int CalcMode = 0;
    QList<int> WGZones;
    QList<TWGDatesData> WGDates;
};

QList<TALDevData> GetALDevs(FBDatabase &db);
QList<int> GetTZones(FBDatabase &db);
QList<TTZInterval> GetTZInts(FBDatabase &db);
QList<THoliday> GetHolids(FBDatabase &db);
QList<TIDNameData> GetALevels(FBDatabase &db);
QList<TIDNameData> GetGLevels(FBDatabase &db);
QList<TIDNameData> GetMakets(FBDatabase &db);
QList<TIDNameData> GetAZones(FBDatabase &db);
QList<TIDNameData> GetUsers(FBDatabase &db);
QList<TIDNameData> GetComputers(FBDatabase &db);
QList<TAZLimitData> GetAZLimits(FBDatabase &db);
QList<TGroupZoneData> GetAGroups(FBDatabase &db);
QList<TGroupZoneData> GetGGroups(FBDatabase &db);
QList<TWDecNameData> GetWDecNames(FBDatabase &db);
QList<TVideoObjectData> GetVideoObjects(FBDatabase &db);
QList<TWeightObjectData> GetWeightObjects(FBDatabase &db);
// Graphs with ID > 0; zone and date rows of a graph not in the list, and day
// rows of a date block not in the list, are skipped one by one.
QList<TWGraphicsData> GetWGraphics(FBDatabase &db);
