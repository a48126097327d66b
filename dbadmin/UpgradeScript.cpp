/*
 * Builds the text of the database upgrade as a list of lines; nothing is executed here.
 * UpgradeScriptLines hands one ScriptBuilder through the step functions, and each appends its
 * blocks in the order they are to run. Schema objects and added columns take their definitions
 * from the schema by name, so the steps mainly settle what is dropped, altered or created, and
 * when. That order reaches across functions: views and triggers dropped in one step may come back
 * only in a later one, once the tables have their new columns, and the SET TERM opened in the
 * first step is closed in limitsAndVideo.
 */
#include "UpgradeScript.h"

#include "SchemaDefinitions.h"

namespace {

// Collects blocks, each followed by its end line.
class ScriptBuilder
{
public:
    // A text of several lines becomes several entries: "A;\nB;" adds "A;", "B;" and "-". No line
    // of the text may be just "-", or the block would end there.
    void block(const QString &text) { m_lines << text.split('\n') << QString::fromLatin1(BlockEnd); }
    // Each text becomes a block of its own. Statements that must succeed or fail together go into
    // a single text passed to block() instead.
    void blocks(const QStringList &texts)
    {
        for (const QString &text : texts)
            block(text);
    }
    // Without a drop before it, the block fails where the object already exists, and the object
    // keeps its old form. For a table, that is what preserves its rows.
    void create(const QString &kind, const QString &name) { block(SchemaDefinition(kind, name)); }
    void drop(const QString &kind, const QString &name) { block(QStringLiteral("DROP %1 %2").arg(kind, name)); }
    void dropThenCreate(const QString &kind, const QStringList &names)
    {
        // Drop and create are separate blocks, so a drop that fails on a missing object does not
        // undo the create. Each name is back before the next one is dropped; views that read one
        // another need a full pass of drops and then one of creates, as in cardViews.
        for (const QString &name : names) {
            drop(kind, name);
            create(kind, name);
        }
    }
    // A column's type changed to a domain; the column keeps its data.
    void changeType(const QString &table, const QString &column, const QString &domain)
    {
        block(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3").arg(table, column, domain));
    }
    // Columns added as the current schema defines them; a column that lands
    // elsewhere than the schema's place is moved there.
    void addColumns(const QString &table, const QStringList &columns, const QStringList &moved = {})
    {
        // With one block per column, a table that already has some of them loses only those
        // additions; the others still go in.
        for (const QString &column : columns)
            block(QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, SchemaColumn(table, column)));
        // ADD puts a column at the end of the table, so the moves follow all the additions. Being
        // blocks of their own, they also run for a column that was there before.
        for (const QString &column : moved)
            block(QStringLiteral("ALTER TABLE %1 ALTER %2 POSITION %3")
                      .arg(table, column)
                      .arg(SchemaColumnPosition(table, column)));
    }

    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

QStringList numbered(const QString &prefix, int first, int last)
{
    QStringList names;
    // Both ends are included: "PAR", 11, 13 gives PAR11, PAR12, PAR13. A first above last gives an
    // empty list.
    for (int i = first; i <= last; ++i)
        names << prefix + QString::number(i);
    return names;
}

void domainsAndGenerators(ScriptBuilder &s)
{
    // Trigger and procedure bodies contain semicolons, so the terminator is ^ while they are
    // created. It is set back at the end of limitsAndVideo.
    s.block(QStringLiteral("SET TERM ^ ;"));
    // D_STR100 and D_STR255 are created with their collation at once: the
    // engine offers no legal way to change a domain's collation afterwards.
    for (const char *domain : {"D_STR1000", "D_STR100", "D_STR255", "D_TEXT"})
        s.create(QStringLiteral("DOMAIN"), QString::fromLatin1(domain));
    // CARDS.FIELDS becomes D_TEXT through the migration's blob check.
    const struct { const char *table, *column, *domain; } changes[] = {
        {"CGROUPS", "NAME", "D_STR50"},  {"POSTS", "NAME", "D_STR100"},    {"WGRAPHS", "NAME", "D_STR50"},
        {"ENAMES", "PRIORITY", "D_INT"}, {"ENAMES", "TVIEW", "D_INT"},     {"ENAMES", "TCHECK", "D_INT"},
        {"KEYS", "NAME", "D_STR50"},     {"OGROUPS", "NAME", "D_STR50"},   {"CONTROLS", "NAME", "D_STR50"},
        {"ALEVELS", "NAME", "D_STR50"},  {"GLEVELS", "NAME", "D_STR50"},   {"AZONES", "NAME", "D_STR50"},
        {"GZONES", "NAME", "D_STR50"},   {"AGROUPS", "NAME", "D_STR50"},   {"GGROUPS", "NAME", "D_STR50"},
        {"TZONES", "NAME", "D_STR50"},
    };
    // Must follow the creation of the domains above: POSTS.NAME, for one, changes to D_STR100.
    for (const auto &change : changes)
        s.changeType(QString::fromLatin1(change.table), QString::fromLatin1(change.column),
                     QString::fromLatin1(change.domain));
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("KEYSK_GENERATOR"));
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("CARDSN_GENERATOR"));
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("FIELDSN_GENERATOR"));
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("VFIELDSID_GENERATOR"));
    s.block(SchemaTriggerReplacement(QStringLiteral("CREATE_CARDSID")));
    s.block(SchemaTriggerReplacement(QStringLiteral("CREATE_CARDS")));
}

void cardViews(ScriptBuilder &s)
{
    // Firebird refuses to drop a view that another object still reads, hence the separate passes
    // of drops and creates in this function.
    const QString view = QStringLiteral("VIEW");
    for (const char *name : {"VCGROUPS", "VDEPARTS", "VFIRMS", "VPOSTS"})
        s.drop(view, QString::fromLatin1(name));
    for (const char *name : {"VCGROUPS", "VDEPARTS", "VFIRMS", "VPOSTS"})
        s.create(view, QString::fromLatin1(name));
    s.dropThenCreate(view, {"VALEVELS", "VGLEVELS", "VAZONES", "VGZONES"});
    // VCARDS is dropped last here and created first below, which suits a base that other views
    // select from. Keep the two lists in step when adding a view. VKEYSCARDS is only dropped: it
    // has no place in the second list.
    for (const char *name : {"VKEYS", "VKEYSCARD", "VKEYSCARDS", "VCARDSKEYS", "VCKEYS", "VCKEYSKEYS", "VCARDSAZ",
                             "VAZICARDS", "VCARDS"})
        s.drop(view, QString::fromLatin1(name));
    for (const char *name : {"VCARDS", "VCARDSAZ", "VAZICARDS", "VCKEYS", "VCKEYSKEYS", "VKEYS", "VKEYSCARD",
                             "VCARDSKEYS"})
        s.create(view, QString::fromLatin1(name));
}

void eventTables(ScriptBuilder &s)
{
    const QString trigger = QStringLiteral("TRIGGER");
    s.block(SchemaTriggerReplacement(QStringLiteral("CREATE_EVINID")));
    s.dropThenCreate(trigger, {"POST_INSERT_EVIN"});
    // Every program hears of a table's change, a new command and a new
    // answer of the service through these.
    s.dropThenCreate(trigger, {"POST_INSERT_EVOUT", "POST_INSERT_EVINFO", "POST_CHANGE_REFRESH"});
    // VVISTOREVENTS goes before VEVENTS, and journalObjects creates them the other way round, so
    // the order also holds where the first reads the second.
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VVISTOREVENTS"));
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VEVENTS"));
    // These triggers stay away until journalObjects creates them again, after EVENTS has received
    // its new columns below. If a run stops in between, they are missing until the script is run
    // again.
    for (const char *name : {"CREATE_EVENTS", "CREATE_EVENTS_FULL", "INSERT_EVENTS", "INSERT_EVENTS_VISTOR",
                             "UPDATE_EVENTS"})
        s.drop(trigger, QString::fromLatin1(name));
    s.drop(QStringLiteral("TABLE"), QStringLiteral("EVAZIN"));
    s.drop(QStringLiteral("TABLE"), QStringLiteral("EVAZOUT"));
    const QString index = QStringLiteral("INDEX");
    for (const char *name : {"EVIN_PRIORITYS", "EVINFO_PRIORITYS", "EVOUT_PRIORITYS"})
        s.drop(index, QString::fromLatin1(name));
    for (const char *name : {"EVIN_IDS_DESC", "EVINFO_IDS_DESC", "EVOUT_IDS_DESC"})
        s.create(index, QString::fromLatin1(name));
    // Of these three only GZDEVS_DEVICES_DESC is created again; the two on AZICARDS are removed
    // for good.
    for (const char *name : {"AZICARDS_AZCARDS", "AZICARDS_AZCARDS_DESC", "GZDEVS_DEVICES_DESC"})
        s.drop(index, QString::fromLatin1(name));
    s.create(index, QStringLiteral("GZDEVS_DEVICES_DESC"));
    s.addColumns(QStringLiteral("EVENTS"),
                 {"PAZONEIN", "PAZONEOUT", "PCARDTYPE", "DFROM", "DTO", "PIN", "APB", "PMAKET", "PAR1", "PAR2", "PAR3",
                  "PAR4", "PAR5", "LOBJECT", "PVIDEO"},
                 {"PVIDEO"});
}

void noneRowsAndColumns(ScriptBuilder &s)
{
    // Only the ID is given, so the other columns take their defaults or null. dataRepairs later
    // fills in the names of these same thirteen rows.
    for (const char *table : {"CGroups", "Firms", "Departs", "Posts", "WGraphs", "AZones", "ALevels", "GLevels",
                              "Makets", "Cards", "Keys", "Users", "Comps"})
        s.block(QStringLiteral("INSERT INTO %1 (ID) VALUES (0)").arg(QString::fromLatin1(table)));
    s.addColumns(QStringLiteral("EVIN"), {"MISC", "COMMENT"});
    s.addColumns(QStringLiteral("EVINFO"), {"MISC"});
    s.addColumns(QStringLiteral("EVOUT"), {"MISC"});
    s.addColumns(QStringLiteral("CONTROLS"), numbered(QStringLiteral("PAR"), 11, 20));
    s.addColumns(QStringLiteral("PANELS"), numbered(QStringLiteral("PAR"), 11, 20));
    s.addColumns(QStringLiteral("PDEVICES"), numbered(QStringLiteral("PAR"), 31, 40));
    const QStringList planSizes = {"X", "Y", "W", "H"};
    // Where PLANS already has these columns, the additions fail but the moves and the type changes
    // below still run, so old and new databases end with the same places and types.
    s.addColumns(QStringLiteral("PLANS"), planSizes, planSizes);
    for (const QString &column : planSizes)
        s.changeType(QStringLiteral("PLANS"), column, QStringLiteral("D_NUMBER"));
}

void statesAndProcedures(ScriptBuilder &s)
{
    const QString procedure = QStringLiteral("PROCEDURE");
    const QString trigger = QStringLiteral("TRIGGER");
    // All five are dropped before the tables and views below change, and come back only once
    // OSTATES and VPKEYS exist, since a procedure cannot be compiled against a missing table or
    // view.
    for (const char *name : {"SAVEOBJECTSTATE", "GETOBJECTSTATE", "CREATEPANELKEYS", "GETMAXPANELKEY", "REFRESHTABLE"})
        s.drop(procedure, QString::fromLatin1(name));
    s.addColumns(QStringLiteral("OUSERS"), {"OBJECTS"});
    s.dropThenCreate(trigger, {"POST_INSERT_OUSERS", "POST_DELETE_OUSERS"});
    s.create(QStringLiteral("TABLE"), QStringLiteral("OSTATES"));
    s.create(QStringLiteral("INDEX"), QStringLiteral("OSTATES_OBJECTS_DESC"));
    s.dropThenCreate(trigger, {"POST_INSERT_OSTATES", "POST_UPDATE_OSTATES"});
    // TESTPOSTEVENT and CLEAREV are not in the list of drops above, so a database that has them
    // keeps its own version.
    for (const char *name : {"REFRESHTABLE", "TESTPOSTEVENT", "CLEAREV", "SAVEOBJECTSTATE", "GETOBJECTSTATE"})
        s.create(procedure, QString::fromLatin1(name));
    s.drop(QStringLiteral("VIEW"), QStringLiteral("AUSERS"));
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VAUSERS"));
    s.create(QStringLiteral("VIEW"), QStringLiteral("VAUSERS"));
    s.dropThenCreate(QStringLiteral("VIEW"), {"VPKEYS"});
    s.create(procedure, QStringLiteral("CREATEPANELKEYS"));
    s.create(procedure, QStringLiteral("GETMAXPANELKEY"));
}

void journalObjects(ScriptBuilder &s)
{
    s.create(QStringLiteral("VIEW"), QStringLiteral("VEVENTS"));
    s.create(QStringLiteral("VIEW"), QStringLiteral("VVISTOREVENTS"));
    for (const char *name : {"CREATE_EVENTS", "CREATE_EVENTS_FULL", "UPDATE_EVENTS", "INSERT_EVENTS",
                             "INSERT_EVENTS_VISTOR"})
        s.create(QStringLiteral("TRIGGER"), QString::fromLatin1(name));
    s.dropThenCreate(QStringLiteral("TRIGGER"), {"POST_INSERT_AZICARDS", "POST_UPDATE_AZICARDS",
                                                 "POST_DELETE_AZICARDS"});
    s.dropThenCreate(QStringLiteral("VIEW"), {"VPOBJECTS"});
    // A view keeps the columns it was created with. VOGOBJS is therefore taken away before OGOBJS
    // gains PRINTNAME and created after it; workTime does the same with VWGRAPHS and WGRAPHS.
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VOGOBJS"));
    s.addColumns(QStringLiteral("OGOBJS"), {"PRINTNAME"});
    s.create(QStringLiteral("VIEW"), QStringLiteral("VOGOBJS"));
}

void workTime(ScriptBuilder &s)
{
    QStringList ogroups = numbered(QStringLiteral("RES"), 6, 10);
    ogroups << QStringLiteral("PUSES") << QStringLiteral("DPUSES");
    s.addColumns(QStringLiteral("OGROUPS"), ogroups);
    s.addColumns(QStringLiteral("ACTIONS"), numbered(QStringLiteral("PAR"), 1, 5));
    s.addColumns(QStringLiteral("WPARAMS"), QStringList{QStringLiteral("DPARAMS")} + numbered(QStringLiteral("PAR"), 1, 5));
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VWGRAPHS"));
    s.addColumns(QStringLiteral("WGRAPHS"), numbered(QStringLiteral("PAR"), 1, 5));
    s.create(QStringLiteral("VIEW"), QStringLiteral("VWGRAPHS"));
    const QStringList evening = {"EVENSTART", "EVENSTOP", "NIGHTSTART", "NIGHTSTOP"};
    s.addColumns(QStringLiteral("WGDAYS"), evening);
    // Twenty-five columns in all: PARAMS, PAR1 to PAR10, the ten times named here and the four of
    // the evening list, which WGDAYS receives too.
    s.addColumns(QStringLiteral("WGDECS"), QStringList{QStringLiteral("PARAMS")} + numbered(QStringLiteral("PAR"), 1, 10)
                                               + QStringList{"TFROM", "TTO", "TDINFROM", "TDINTO", "TEIN", "TLIN", "TEOUT",
                                                             "TLOUT", "TABSENT", "TLABSENT"}
                                               + evening);
    s.create(QStringLiteral("TABLE"), QStringLiteral("WDECNAME"));
    for (const char *name : {"WDECNAME_ID_DESC", "WDECNAME_NAMES", "WDECNAME_DIGCODES", "WDECNAME_CHCODES"})
        s.create(QStringLiteral("INDEX"), QString::fromLatin1(name));
    // The generator comes before the trigger, because a trigger that draws from a missing
    // generator cannot be compiled.
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("WDECNAMEID_GENERATOR"));
    s.create(QStringLiteral("TRIGGER"), QStringLiteral("CREATE_WDECNAMEID"));
    s.drop(QStringLiteral("GENERATOR"), QStringLiteral("WTREPORTID_GENERATOR"));
    // The view goes before the tables, as Firebird will not drop a table that a view still reads.
    s.drop(QStringLiteral("VIEW"), QStringLiteral("VWTREPORT"));
    for (const char *name : {"WORKTIME", "WTRDAYS", "WTREPORT", "WTRTIMES"})
        s.drop(QStringLiteral("TABLE"), QString::fromLatin1(name));
    s.dropThenCreate(QStringLiteral("TRIGGER"), {"CARDS_AFTER_UPDATE"});
}

void limitsAndVideo(ScriptBuilder &s)
{
    s.create(QStringLiteral("TABLE"), QStringLiteral("AZLIMITS"));
    // The foreign keys are blocks apart from the table, so one that cannot be added costs neither
    // the table nor the other key.
    s.block(SchemaForeignKey(QStringLiteral("AZLIMITS"), QStringLiteral("PAZONE")));
    s.block(SchemaForeignKey(QStringLiteral("AZLIMITS"), QStringLiteral("PFIRM")));
    s.create(QStringLiteral("INDEX"), QStringLiteral("AZLIMITS_AZONES_DESC"));
    s.create(QStringLiteral("TRIGGER"), QStringLiteral("CREATE_AZLIMITS"));
    s.create(QStringLiteral("TRIGGER"), QStringLiteral("UPDATE_AZLIMITS"));
    s.create(QStringLiteral("GENERATOR"), QStringLiteral("EVVIDEOID_GENERATOR"));
    s.create(QStringLiteral("TABLE"), QStringLiteral("EVVIDEO"));
    for (const char *name : {"EVVIDEO_IDS_DESC", "EVVIDEO_DTS", "EVVIDEO_DTS_DESC"})
        s.create(QStringLiteral("INDEX"), QString::fromLatin1(name));
    s.create(QStringLiteral("TRIGGER"), QStringLiteral("CREATE_EVVIDEOID"));
    s.dropThenCreate(QStringLiteral("TRIGGER"), {"POST_INSERT_EVVIDEO"});
    // Ends what domainsAndGenerators opened. A new step that creates triggers or procedures
    // belongs before this line; blocks with several statements separated by semicolons, as in
    // objectGroupKey, belong after it.
    s.block(QStringLiteral("SET TERM ; ^"));
}

void objectGroupKey(ScriptBuilder &s)
{
    s.create(QStringLiteral("INDEX"), QStringLiteral("PLANS_NS_DESC"));
    s.create(QStringLiteral("INDEX"), QStringLiteral("FIELDS_NS_DESC"));
    s.block(QStringLiteral("ALTER TABLE OGOBJS DROP CONSTRAINT INTEG_26"));
    // The order number joins the key, so it may hold no null.
    s.block(QStringLiteral("UPDATE OGOBJS SET N=0 WHERE N is NULL"));
    s.block(QStringLiteral("ALTER TABLE OGOBJS ALTER N TYPE D_ID;\nALTER TABLE OGOBJS ALTER N SET NOT NULL;"));
    // With N in the key, one object may stand in a group several times under different numbers:
    // (5,7,0) and (5,7,1) are both accepted, a second (5,7,0) is not.
    s.block(QStringLiteral("ALTER TABLE OGOBJS DROP CONSTRAINT INTEG_24;\n"
                           "ALTER TABLE OGOBJS ADD CONSTRAINT INTEG_24 PRIMARY KEY (POGROUP,POBJECT,N) "
                           "USING INDEX RDB$PRIMARY24;"));
    s.drop(QStringLiteral("INDEX"), QStringLiteral("OGOBJS_OGROUPS_DESC"));
    s.create(QStringLiteral("INDEX"), QStringLiteral("OGOBJS_OGROUPS_DESC"));
}

// These statements run on every upgrade, also on a current database, so each must be harmless when
// repeated. They need the rows with ID 0 from noneRowsAndColumns; without them the updates simply
// match nothing.
void dataRepairs(ScriptBuilder &s)
{
    for (const char *table : {"CGroups", "Firms"})
        s.block(QStringLiteral("UPDATE %1 SET Name='' WHERE ID=0").arg(QString::fromLatin1(table)));
    // Departs also gets PFirm=0, which points at the row 0 of Firms.
    s.block(QStringLiteral("UPDATE Departs SET Name='', PFirm=0 WHERE ID=0"));
    for (const char *table : {"Posts", "WGraphs", "AZones", "ALevels", "GLevels", "Makets"})
        s.block(QStringLiteral("UPDATE %1 SET Name='' WHERE ID=0").arg(QString::fromLatin1(table)));
    s.block(QStringLiteral("UPDATE Cards SET Name1='', Name2='', Name3='', DCreate=Null, DModify=Null, DPhoto=Null, "
                           "DDivorce=Null WHERE ID=0"));
    s.block(QStringLiteral("UPDATE Cards SET N=0 WHERE N is NULL"));
    // The one argument fills both places of %1: UPDATE Cards SET Name1='' WHERE Name1 is NULL.
    for (const char *column : {"Name1", "Name2", "Name3"})
        s.block(QStringLiteral("UPDATE Cards SET %1='' WHERE %1 is NULL").arg(QString::fromLatin1(column)));
    for (const char *table : {"Keys", "Users", "Comps"})
        s.block(QStringLiteral("UPDATE %1 SET Name='' WHERE ID=0").arg(QString::fromLatin1(table)));
    // A step whose PACTION is null is deleted as well: the comparison with null is never true, so
    // NOT EXISTS holds for it.
    s.blocks({QStringLiteral("DELETE FROM ASTEPS S WHERE NOT EXISTS (SELECT ID FROM ACTIONS A WHERE A.ID=S.PACTION)"),
              QStringLiteral("UPDATE ASTEPS SET N=0 WHERE N is NULL"),
              QStringLiteral("DELETE FROM OGOBJS WHERE POBJECT is NULL"),
              QStringLiteral("DELETE FROM PANELS WHERE PCONTROLLER is NULL"),
              QStringLiteral("DELETE FROM PDEVICES WHERE PPANEL is NULL")});
}

void indexes(ScriptBuilder &s)
{
    for (const char *name : {"CARDS_DEPARTMENT_FIOS", "CARDS_FIOS", "CARDS_FIRM_FIOS", "CARDS_GROUP_FIOS"}) {
        // Firebird reads an index in one direction only, so each order has a partner for the
        // reverse: CARDS_FIOS and CARDS_FIOS_DESC.
        const QString ascending = QString::fromLatin1(name);
        s.dropThenCreate(QStringLiteral("INDEX"), {ascending, ascending + QStringLiteral("_DESC")});
    }
    for (const char *name : {"KEYS_KTYPES", "KEYS_KTYPES_DESC", "EVENTS_PCARDS", "EVENTS_PKEYS", "PANELS_ADDR_NAMES",
                             "PANELS_ADDR_NAMES_DESC"})
        s.create(QStringLiteral("INDEX"), QString::fromLatin1(name));
}

} // namespace

// The calls must keep this order. eventTables drops what journalObjects creates,
// noneRowsAndColumns inserts the rows that dataRepairs fills, and the steps from
// domainsAndGenerators to limitsAndVideo share one SET TERM.
QStringList UpgradeScriptLines()
{
    ScriptBuilder s;
    domainsAndGenerators(s);
    cardViews(s);
    eventTables(s);
    noneRowsAndColumns(s);
    statesAndProcedures(s);
    journalObjects(s);
    workTime(s);
    limitsAndVideo(s);
    objectGroupKey(s);
    dataRepairs(s);
    indexes(s);
    return s.lines();
}
