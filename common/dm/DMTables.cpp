/*
 * Builds the program's table datasets from one static list of rows, so that adding a dataset means
 * a field in the class and a row in that list. The constructor walks the list and lets create()
 * make, bind, wire and register each dataset, then adds what needs several of them at once: lookup
 * fields, special handlers and the journal query. Teardown and closing walk the same list through
 * allDataSets(), so its order decides both which master a detail can find and which dataset closes
 * first. The destructor takes the datasets out of the shared TableState lists and puts back the
 * handler borrowed from the data module.
 */
#include "DMTables.h"

#include "ColumnDisplay.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "EventNames.h"
#include "PlanTexts.h"
#include "TableHandlers.h"
#include "TableState.h"

// One row of the list. The strings are literals that create() reads without a null check, so a
// column that does not apply holds "" and not nullptr.
struct TDMTables::Definition
{
    // A pointer to the class field, not to a dataset: create() stores the new dataset through it,
    // and allDataSets() reads it back the same way.
    TFTable *TDMTables::*member;
    const char *name;
    // Not unique: three datasets over PDEVICES share -19. No row uses 0, because create() passes 0
    // to the data module to say that a dataset has no master.
    int tag;
    const char *table;
    const char *view;        // "" for none
    // In "PFIRM;NAME", for example, PFIRM is matched against the ID of the current FIRMS row, and
    // NAME orders the rows within that firm.
    const char *indexFields; // the order; a detail's starts with its link to the master
    // Has to name a field filled by an earlier row. The dataset fields have no initial value, so a
    // detail placed before its master would be bound to an indeterminate pointer.
    TFTable *TDMTables::*master = nullptr;
    TableWiring wiring = TableWiring::Full;
    // 0 is a real kind, so -1 stands for "no kind". Other values index modeDefaults in
    // showLinkKind() and must stay within 0 to 5.
    int linkKind = -1; // PCDEVS: the CTYPE the dataset shows
};

namespace {

using T = TDMTables;
// Gives the field pointer and the field's name as text in one go, so the object name cannot drift
// away from the field.
#define TABLE(member) &T::member, #member
constexpr TableWiring none = TableWiring::None;

} // namespace

// In declaration order: masters come before their details.
const QList<TDMTables::Definition> &TDMTables::definitions()
{
    // Built on the first call and shared from then on. Chains may be several levels deep, as
    // CONTROLS, PANELS, PDEVICES, PCDEVS, and each level has to stand below the one it hangs on.
    static const QList<Definition> list = {
        {TABLE(TableRightTypes), 1, "RTYPES", "VRTYPES", "NAME"},
        {TABLE(TableUsers), 3, "USERS", "VUSERS", "NAME"},
        {TABLE(TableComputers), -4, "COMPS", "VCOMPS", "NAME"},
        {TABLE(TableEvents), -5, "EVENTS", "VEVENTS", "", nullptr, none},
        {TABLE(TableFirms), 6, "FIRMS", "VFIRMS", "NAME"},
        {TABLE(TableDeparts), 7, "DEPARTS", "VDEPARTS", "PFIRM;NAME", &T::TableFirms},
        {TABLE(TablePosts), 8, "POSTS", "VPOSTS", "NAME"},
        {TABLE(TableCardGroups), 9, "CGROUPS", "VCGROUPS", "NAME"},
        {TABLE(TableCards), 10, "CARDS", "VCARDS", "NAME1;NAME2;NAME3"},
        {TABLE(TableFCards), -10, "CARDS", "VCARDS", "NAME1;NAME2;NAME3"},
        {TABLE(TableFields), 11, "FIELDS", "", "N"},
        {TABLE(TableVFields), 12, "VFIELDS", "", "PFIELD", &T::TableFields},
        {TABLE(TableKeys), 13, "KEYS", "VKEYS", "K"},
        {TABLE(TableFKeys), -13, "KEYS", "VKEYS", "K", nullptr, none},
        {TABLE(TableCardKeys), 14, "CKEYS", "VCKEYS", "PCARD", &T::TableCards},
        {TABLE(TableFCardKeys), -14, "CKEYS", "VCKEYS", "", nullptr, none},
        {TABLE(TableMakets), 16, "MAKETS", "VMAKETS", "NAME"},
        {TABLE(TableMaketObjects), 17, "MOBJECTS", "", "PMAKET", &T::TableMakets},
        {TABLE(TableCardTypes), 47, "CTYPES", "", "ID"},
        {TABLE(TableControllers), 50, "CONTROLS", "", "NAME"},
        {TABLE(TablePanels), 18, "PANELS", "", "PCONTROLLER;ADDR;PAR3;NAME", &T::TableControllers},
        {TABLE(TableFPanels), -18, "PANELS", "", "PCONTROLLER;ADDR;PAR3;NAME", nullptr, none},
        {TABLE(TablePanelDevices), 19, "PDEVICES", "", "PPANEL;DTYPE;ADDR", &T::TablePanels},
        {TABLE(TableFPanelDevices), -19, "PDEVICES", "", "PPANEL;DTYPE;ADDR", nullptr, none},
        {TABLE(TableLPanelDevices), -19, "PDEVICES", "", "PPANEL;DTYPE;ADDR;ID", nullptr, none},
        {TABLE(TableLFPanelDevices), -19, "PDEVICES", "", "PPANEL;DTYPE;ADDR;ID", nullptr, none},
        {TABLE(TablePanelConnectDevices), 51, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 0},
        {TABLE(TablePanelConnectDevicesGuard), 70, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 1},
        {TABLE(TablePanelConnectDevicesUnGuard), 71, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 2},
        {TABLE(TablePanelConnectDevicesAlarm), 72, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 3},
        {TABLE(TablePanelConnectDevicesVideo), 73, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 4},
        {TABLE(TablePanelConnectDevicesWeight), 59, "PCDEVS", "", "PDEVICE", &T::TablePanelDevices, TableWiring::Full, 5},
        {TABLE(TablePanelConfirmDevices), 62, "PCCDEVS", "", "PDEVICE", &T::TablePanelDevices},
        {TABLE(TablePanelKeys), -64, "PKEYS", "VPKEYS", "PPANEL;N", &T::TablePanels, TableWiring::AfterPostOnly},
        {TABLE(TableHolidays), 24, "HOLIDS", "", "D"},
        {TABLE(TableTimeZones), 25, "TZONES", "", "NAME"},
        {TABLE(TableTZIntervals), 26, "TZINTS", "", "PTZONE", &T::TableTimeZones},
        {TABLE(TableAccessLevels), 27, "ALEVELS", "VALEVELS", "NAME"},
        {TABLE(TableALDevices), 28, "ALDEVS", "", "PALEVEL", &T::TableAccessLevels},
        {TABLE(TableAccessZones), 29, "AZONES", "VAZONES", "NAME"},
        {TABLE(TableAZInDevices), 30, "AZIDEVS", "", "PAZONE", &T::TableAccessZones},
        {TABLE(TableAZOutDevices), 31, "AZODEVS", "", "PAZONE", &T::TableAccessZones},
        {TABLE(TableAZLimits), 63, "AZLIMITS", "", "PAZONE", &T::TableAccessZones},
        {TABLE(TableAZInCards), 40, "AZICARDS", "VAZICARDS", "", nullptr, none},
        {TABLE(TableAccessGroups), 42, "AGROUPS", "", "NAME"},
        {TABLE(TableAGZones), 43, "AGZONES", "", "PAGROUP", &T::TableAccessGroups},
        {TABLE(TableGuardLevels), 66, "GLEVELS", "VGLEVELS", "NAME"},
        {TABLE(TableGLDevices), 67, "GLDEVS", "", "PGLEVEL;PDEVICE;PGZONE", &T::TableGuardLevels},
        {TABLE(TableGuardZones), 68, "GZONES", "VGZONES", "NAME"},
        {TABLE(TableGZDevices), 69, "GZDEVS", "", "PGZONE", &T::TableGuardZones},
        {TABLE(TableGuardGroups), 74, "GGROUPS", "", "NAME"},
        {TABLE(TableGGZones), 75, "GGZONES", "", "PGGROUP", &T::TableGuardGroups},
        {TABLE(TableObjects), 20, "OBJECTS", "VOBJECTS", "OTYPE;NAME"},
        {TABLE(TableFObjects), -20, "OBJECTS", "VOBJECTS", "OTYPE;NAME", nullptr, none},
        {TABLE(TableObjectImages), 21, "OIMAGES", "", "POBJECT;ITYPE", &T::TableObjects},
        {TABLE(TablePlans), 22, "PLANS", "", "N"},
        {TABLE(TableFPlans), -22, "PLANS", "", "N", nullptr, none},
        {TABLE(TablePlanObjects), 23, "POBJECTS", "VPOBJECTS", "PPLAN", &T::TablePlans},
        {TABLE(TableEventNames), 32, "ENAMES", "", ""},
        {TABLE(TableWorkGraphics), 33, "WGRAPHS", "VWGRAPHS", "NAME"},
        {TABLE(TableWGDates), 34, "WGDATES", "", "PWGRAPH;DFROM", &T::TableWorkGraphics},
        {TABLE(TableWGDays), 35, "WGDAYS", "", "PWDATE", &T::TableWGDates},
        {TABLE(TableWGZones), 36, "WGZONES", "", "PWGRAPH", &T::TableWorkGraphics},
        {TABLE(TableWGDeclines), 46, "WGDECS", "", "PCARD", &T::TableCards},
        {TABLE(TableWGroupDeclines), -46, "WGDECS", "", "PCARD", &T::TableCards},
        {TABLE(TableWDecNames), 65, "WDECNAME", "", ""},
        {TABLE(TableSystems), 52, "SYSTEMS", "", "NAME"},
        {TABLE(TableApplications), 54, "APPS", "", "NAME"},
        {TABLE(TableObjectGroups), 57, "OGROUPS", "", "NAME"},
        {TABLE(TableOGObjects), 58, "OGOBJS", "VOGOBJS", "POGROUP;N", &T::TableObjectGroups},
        {TABLE(TableWParams), 61, "WPARAMS", "", "APPLICATION;NAME"},
        {TABLE(TableFWParams), -61, "WPARAMS", "", "APPLICATION;NAME", nullptr, none},
        {TABLE(TableActions), 76, "ACTIONS", "", "NAME"},
        {TABLE(TableFActions), -76, "ACTIONS", "", "NAME", nullptr, none},
        {TABLE(TableActionSteps), 77, "ASTEPS", "", "PACTION;N", &T::TableActions},
        {TABLE(TableEventOut), -48, "EVOUT", "", "", nullptr, none},
        {TABLE(TableEventIn), -49, "EVIN", "VVISTOREVENTS", "", nullptr, none},
        {TABLE(TableEventInfo), -53, "EVINFO", "", "", nullptr, none},
        {TABLE(TableEventVideo), -95, "EVVIDEO", "", "", nullptr, none},
        {TABLE(TableActiveUsers), -60, "OUSERS", "VAUSERS", "OBJECTTYPE;D;T;POBJECT;PUSER;PCOMPUTER", nullptr, none},
        {TABLE(TableRepls), -99, "REPLS", "", ""},
    };
    return list;
}
#undef TABLE

TDMTables::TDMTables(TDM &dm, QObject *parent)
    : QObject(parent), QueryEvents(new TFDataSet(this)), m_dm(dm), m_handlers(new TTableHandlers(dm))
{
    // Has to finish before the steps below, which use the finished datasets as lookup sources and
    // handler targets. The handlers object already exists here, since create() wires each table to
    // it.
    for (const Definition &definition : definitions())
        create(dm, definition);
    addTimeZoneName(TableActions, QStringLiteral("PAR4"), true);
    addTimeZoneName(TableObjectGroups, QStringLiteral("RES2"), false);
    addRightsText();
    WireEventNames(TableEventNames);
    m_handlers->OwnerDeclines = TableWGDeclines;
    // Set after create(), so it replaces whatever afterPost the general wiring left on this
    // dataset. The next line gives deletions the same treatment.
    TableWGroupDeclines->afterPost = [this](DataSet &d) { m_handlers->TableWGroupDeclinesAfterPost(d); };
    TableWGroupDeclines->afterDelete = TableWGroupDeclines->afterPost;

    QueryEvents->setObjectName(QStringLiteral("QueryEvents"));
    // The same number as TableEvents, which also reads VEVENTS.
    QueryEvents->setTag(-5);
    QueryEvents->setDatabase(&dm.Database);
    // The alias E is the one handed to EventsPlanText below, as a Firebird plan must name a table
    // by its alias. The order D, T also matches the bookmark key, so the three have to change
    // together.
    QueryEvents->setSelectSQL(QStringLiteral("SELECT * FROM VEVENTS E ORDER BY D, T"));
    QueryEvents->setKeyFieldsForBookmark(QStringLiteral("D;T"));
    QueryEvents->setPlanForAsc(EventsPlanText(QStringLiteral("E"), false));
    QueryEvents->setPlanForDesc(EventsPlanText(QStringLiteral("E"), true));
    // A query has no table name of its own to pass as create() does, so the columns of EVENTS are
    // asked for by name.
    AddCalculatedColumns(QueryEvents, QStringLiteral("EVENTS"));
    BindColumnDisplay(QueryEvents);
    followRegistrations(dm);
}

// Whenever this program registers itself again, the list of running programs is read again.
void TDMTables::followRegistrations(TDM &dm)
{
    // Kept for two uses: the new handler calls it first, and the destructor puts it back.
    m_registerAgain = dm.TableObjectUsers->beforeRefresh;
    dm.TableObjectUsers->beforeRefresh = [this](DataSet &d) {
        // The earlier handler runs first, so that the list read afterwards already reflects the
        // new registration.
        if (m_registerAgain)
            m_registerAgain(d);
        // Only an open list is read again; a closed one stays closed.
        if (TableActiveUsers->isActive())
            RefreshDataSet(TableActiveUsers);
    };
}

// The time zone's name beside the column that holds its id, looked up in TZONES.
void TDMTables::addTimeZoneName(TFTable *table, const QString &keyField, bool nullIsNo)
{
    // The field is named LTIMEZONE whatever the key, so a table can take only one. Its caption is
    // that of the key column, for instance PAR4 of ACTIONS.
    Field *name = AddLookupField(table, QStringLiteral("LTIMEZONE"), keyField, TableTimeZones,
                                 ColumnCaption(table->tableName(), keyField));
    ApplyConverter(name, ColumnDisplay::TimeZoneName(keyField, nullIsNo));
}

// LRIGHTS: the rights text of each user's right type, looked up in RTYPES
// and shown through the record cache of RTYPES.RIGHTS (a technical column:
// blank label).
void TDMTables::addRightsText()
{
    Field *rights = TableUsers->addField(QStringLiteral("LRIGHTS"), FieldType::Memo, FieldKind::Lookup);
    rights->setDisplayLabel(QStringLiteral(" "));
    // A user whose PRIGHTTYPE is 3 gets RIGHTS from the RTYPES row with ID 3.
    rights->keyFields = QStringLiteral("PRIGHTTYPE");
    rights->lookupDataSet = TableRightTypes;
    rights->lookupKeyFields = QStringLiteral("ID");
    rights->lookupResultField = QStringLiteral("RIGHTS");
    ApplyConverter(rights, ColumnDisplay::CachedText(QStringLiteral("LDRIGHTS"), QStringLiteral("PRIGHTTYPE")));
}

// The module's lists and handlers must not keep datasets that are gone.
TDMTables::~TDMTables()
{
    // The handler installed by followRegistrations() captures this object, so it must not stay on
    // the data module's dataset, which lives on.
    m_dm.TableObjectUsers->beforeRefresh = m_registerAgain;
    // The datasets still exist here: they are QObject children, deleted only after this body has
    // run.
    for (TFCustomDataSet *dataSet : allDataSets()) {
        TableState().TableList.removeAll(dataSet);
        // Taken by reference, so the stored lists themselves are changed and not copies of them.
        for (QList<TFTable *> &details : TableState().DetailTables)
            details.removeAll(dataSet);
    }
    // Has no QObject parent, hence the explicit delete. The datasets go after it, so they should
    // already be closed through CloseAll(), while their handlers still have something to call.
    delete m_handlers;
}

// Turns one row into a working dataset. Names, view, order and master link are set first, then
// handlers and columns, and registration comes after these.
void TDMTables::create(TDM &dm, const Definition &d)
{
    auto *table = new TFTable(this);
    this->*d.member = table;
    table->setObjectName(QString::fromLatin1(d.name));
    table->setTag(d.tag);
    table->setDatabase(&dm.Database);
    table->setTableName(QString::fromLatin1(d.table));
    // Tests for an empty string; without a view name the dataset stays on the table itself.
    if (*d.view) {
        table->setViewName(QString::fromLatin1(d.view));
        table->setViewTypes(TFTable::vtView);
    }
    table->setIndexFieldNames(QString::fromLatin1(d.indexFields));
    TFTable *master = d.master ? this->*d.master : nullptr;
    if (master) {
        table->setMasterSource(master);
        // A single master field, so only the first column of the detail's index takes part in the
        // link.
        table->setMasterFields(QStringLiteral("ID"));
    }
    m_handlers->Wire(table, d.wiring);
    WirePlanTexts(table);
    AddCalculatedColumns(table, table->tableName());
    BindColumnDisplay(table);
    // DEPARTS, for example, is registered under 6, the tag of FIRMS, while FIRMS itself is
    // registered under 0.
    dm.AddTable(table, master ? master->tag() : 0);
    // Once the data module knows the table: a filter of the data module
    // outlives the opening of the table, which applies the module's filters.
    if (d.linkKind >= 0)
        showLinkKind(table, d.linkKind);
}

// One of the six views of PCDEVS: its rows of one kind, new rows of that
// kind with the kind's default mode.
void TDMTables::showLinkKind(TFTable *table, int kind)
{
    // Indexed by kind. -1 leaves MODE as the shared handler left it, whereas 0 is a mode to be
    // stored, which is why the test below is >= 0. A new kind needs an entry here.
    static const int modeDefaults[] = {-1, 2, 2, 0, 11, 14};
    FilterTable(table, QStringLiteral("CTYPE = %1").arg(kind));
    // Replaces the handler set by the wiring, so it calls the shared TableAfterInsert itself. That
    // call comes first, so the kind and mode set here have the last word.
    table->afterInsert = [this, kind](DataSet &d) {
        m_handlers->TableAfterInsert(d);
        // Without this a new row could fall outside the dataset's own filter. An insert into the
        // view of kind 4 gets CTYPE 4 and MODE 11; one of kind 0 gets only CTYPE 0.
        d.fieldByName(QStringLiteral("CTYPE"))->setValue(kind);
        if (modeDefaults[kind] >= 0)
            d.fieldByName(QStringLiteral("MODE"))->setValue(modeDefaults[kind]);
    };
}

// A detail comes after its master in the list: closed in reverse, no detail
// reads itself again for a master that is closing.
void TDMTables::CloseAll()
{
    const QList<TFCustomDataSet *> dataSets = allDataSets();
    // QueryEvents, last in the list, closes first; further on, the PCDEVS views close before
    // PDEVICES, then PANELS, then CONTROLS.
    for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it)
        (*it)->close();
}

// Collected anew from the definitions on each call, so a new row is closed and cleaned up without
// further code. Valid only once the constructor's loop has filled the fields.
QList<TFCustomDataSet *> TDMTables::allDataSets() const
{
    QList<TFCustomDataSet *> list;
    for (const Definition &definition : definitions())
        list << this->*definition.member;
    // Not a TFTable and so not among the definitions; it has to be added by hand.
    list << QueryEvents;
    return list;
}
