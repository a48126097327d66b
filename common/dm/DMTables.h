#pragma once
#include "FDataSet.h"
#include "FTable.h"

#include <QList>
#include <QObject>

class TDM;
class TTableHandlers;

// The table datasets the data module holds for the programs: one per table
// (tag = table number), second copies and journal-side datasets with the
// negated number, details bound to their master's current row. Every
// dataset reads its V-view where the table has one and writes the table.
// Created with the program's data module and registered with it in
// declaration order (TDM::AddTable), details under their master's tag.
class TDMTables : public QObject
{
    Q_OBJECT
public:
    explicit TDMTables(TDM &dm, QObject *parent = nullptr);
    ~TDMTables() override;

    // The shared handlers every editable dataset is wired to.
    TTableHandlers &handlers() { return *m_handlers; }
    // Every dataset above, QueryEvents last.
    QList<TFCustomDataSet *> allDataSets() const;
    // Closes every dataset, details before their masters. The owning window
    // calls it first thing in its destructor: the handlers that closing
    // fires reach the window and its pages, which must still stand.
    void CloseAll();
    // LTIMEZONE: the name of the time zone whose id the key field holds
    // (null shows "Нет" when nullIsNo); added before the table opens.
    void addTimeZoneName(TFTable *table, const QString &keyField, bool nullIsNo);

    // System tables.
    TFTable *TableRightTypes, *TableUsers, *TableComputers, *TableSystems, *TableApplications;
    TFTable *TableWParams, *TableFWParams;
    // Journal side.
    TFTable *TableEvents;
    TFDataSet *QueryEvents;
    // The running programs (OUSERS through VAUSERS, ordered by OBJECTTYPE
    // first, so that a key range selects one kind). OUSERS has no primary
    // key: a row is named by all its columns. Refreshed whenever the data
    // module's OUSERS reader registers this program again.
    TFTable *TableActiveUsers;
    TFTable *TableEventOut, *TableEventIn, *TableEventInfo, *TableEventVideo, *TableAZInCards, *TableRepls;
    // Card file.
    TFTable *TableFirms, *TableDeparts, *TablePosts, *TableCardGroups, *TableCards, *TableFCards;
    TFTable *TableFields, *TableVFields, *TableKeys, *TableFKeys, *TableCardKeys, *TableFCardKeys;
    TFTable *TableMakets, *TableMaketObjects, *TableCardTypes;
    // Hardware configuration.
    TFTable *TableControllers, *TablePanels, *TableFPanels;
    TFTable *TablePanelDevices, *TableFPanelDevices, *TableLPanelDevices, *TableLFPanelDevices;
    TFTable *TablePanelConnectDevices, *TablePanelConnectDevicesGuard, *TablePanelConnectDevicesUnGuard;
    TFTable *TablePanelConnectDevicesAlarm, *TablePanelConnectDevicesVideo, *TablePanelConnectDevicesWeight;
    TFTable *TablePanelConfirmDevices, *TablePanelKeys;
    TFTable *TableHolidays, *TableTimeZones, *TableTZIntervals;
    TFTable *TableAccessLevels, *TableALDevices, *TableAccessZones, *TableAZInDevices, *TableAZOutDevices;
    TFTable *TableAZLimits, *TableAccessGroups, *TableAGZones;
    TFTable *TableGuardLevels, *TableGLDevices, *TableGuardZones, *TableGZDevices, *TableGuardGroups, *TableGGZones;
    // Plans, objects, reactions and work time.
    TFTable *TableObjects, *TableFObjects, *TableObjectImages, *TablePlans, *TableFPlans, *TablePlanObjects;
    TFTable *TableObjectGroups, *TableOGObjects, *TableEventNames, *TableActions, *TableFActions, *TableActionSteps;
    TFTable *TableWorkGraphics, *TableWGDates, *TableWGDays, *TableWGZones;
    TFTable *TableWGDeclines, *TableWGroupDeclines, *TableWDecNames;

private:
    struct Definition;
    static const QList<Definition> &definitions();
    void create(TDM &dm, const Definition &definition);
    void showLinkKind(TFTable *table, int kind);
    void followRegistrations(TDM &dm);
    void addRightsText();

    TDM &m_dm;
    TTableHandlers *m_handlers;
    // The data module's OUSERS reader handler before this module chained onto it.
    DataSet::Event m_registerAgain;
};
