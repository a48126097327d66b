// Which converter serves which column of the data module's datasets.
#include "ColumnDisplay.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "FDataSet.h"
#include "FTable.h"
#include "Field.h"

#include <QList>

using namespace ColumnDisplay;

namespace {

// Pairs every table in one list with every column in the other: {"CKEYS", "CARDS"} with {"APB",
// "PAR2"} covers four columns. A pair that a dataset lacks does no harm, because bind() skips
// names it cannot find.
struct Binding
{
    QStringList tables;
    QStringList fields;
    // A factory rather than a finished converter: bind() calls it for each matching field when the
    // dataset opens, so building the list creates no converters.
    std::function<TColumnConverter()> converter;
};

// A name table of the library that takes the application number first.
CodeName named(QString (*table)(int app, int code))
{
    // Only the function pointer is captured. CommonLibID() is asked again at each lookup, so the
    // application number is the one current when a name is needed, not when the converter was
    // built.
    return [table](int code) { return table(CommonLibID(), code); };
}

// Leaves zeroForUnnamed out, so a code without a name shows as blank. Columns that should fall
// back to the name of code 0 call CodeByName(named(...), true) themselves.
TColumnConverter byName(QString (*table)(int app, int code))
{
    return CodeByName(named(table));
}

// How a part of a replica is carried across (REPLS.MODEn).
QString replModeName(int mode)
{
    // The position in the list is the stored code, so the order must not change: 0 gives
    // "on-line", 3 gives "по команде".
    static const QStringList names = {QStringLiteral("on-line"), QStringLiteral("каждые"), QStringLiteral("в периоде"),
                                      QStringLiteral("по команде")};
    // value() answers an empty string for an index outside the list, so a stored 4 or -1 shows as
    // blank instead of reading past the end.
    return names.value(mode);
}

// Entries are applied from top to bottom. If two of them match the same column, the later one
// replaces whatever parts it supplies and leaves the rest of the earlier one in place.
const QList<Binding> &bindings()
{
    // Built on the first call and shared afterwards. Factories that need no arguments are named
    // directly (YesNo, MsTime); those that need a name table, a key type column or a stamp column
    // are wrapped in a lambda. Names must be written exactly as the dataset reports them, since
    // the lookups are case-sensitive.
    static const QList<Binding> list = {
        {{"PANELS"}, {"PTYPE"}, [] { return byName(GetPanelTypeName); }},
        {{"SYSTEMS"}, {"PAR4"}, [] { return byName(GetPanelTypeName); }},
        {{"KEYS"}, {"KTYPE"}, [] { return byName(GetKeyTypeName); }},
        {{"PDEVICES"}, {"PAR3"}, [] { return byName(GetKeyTypeName); }},
        {{"SYSTEMS"}, {"PAR5"}, [] { return byName(GetKeyTypeName); }},
        {{"REPLS"}, {"MODE1", "MODE2", "MODE3", "MODE4", "MODE5"}, [] { return CodeByName(replModeName); }},
        {{"KEYS"}, {"USE"}, [] { return byName(GetUseKeyName); }},
        {{"CARDS"}, {"RES2"}, [] { return byName(GetPersonGuestName); }},
        {{"FIELDS"}, {"FTYPE"}, [] { return byName(GetFieldTypeName); }},
        {{"PDEVICES"}, {"PAR2"}, [] { return byName(GetReaderModeName); }},
        {{"PDEVICES"}, {"PAR4"}, [] { return byName(GetAPBModeName); }},
        {{"PDEVICES"}, {"PAR13"}, [] { return byName(GetConfirmModeName); }},
        {{"PDEVICES"}, {"PAR35"}, [] { return byName(GetShleifTypeName); }},
        {{"PDEVICES"}, {"PAR25"}, [] { return byName(GetPyronixTypeName); }},
        {{"PDEVICES"}, {"PAR32"}, [] { return byName(GetVideoCamTypeName); }},
        {{"PCDEVS"}, {"MODE"}, [] { return byName(GetOutModeName); }},
        {{"GLDEVS"}, {"PAR1"}, [] { return byName(GetShleifActionName); }},
        {{"HOLIDS"}, {"HTYPE"}, [] { return byName(GetHolidayTypeName); }},
        {{"OBJECTS"}, {"OTYPE"}, [] { return byName(GetObjectTypeName); }},
        {{"OGOBJS", "ACTIONS"}, {"OBJECTTYPE"}, [] { return byName(GetObjectTypeName); }},
        {{"ASTEPS"}, {"ACT"}, [] { return byName(GetActionTypeName); }},
        {{"ACTIONS"}, {"PAR2"}, [] { return CodeByName(GetCardTypeName); }},
        {{"WDECNAME"}, {"RES1"}, [] { return byName(GetDecWorkName); }},
        {{"WDECNAME"}, {"RES2"}, [] { return byName(GetDecTabName); }},
        {{"WDECNAME"}, {"RES4"}, [] { return byName(GetDecTypeName); }},
        {{"WGDECS"}, {"PAR6", "PAR7"}, [] { return byName(GetDecKindName); }},
        {{"CONTROLS"}, {"PAR12"}, [] { return CodeByName(named(GetTZName), true); }},
        {{"OGROUPS"}, {"RES10"}, [] { return CodeByName(named(GetPathPeriodName), true); }},
        {{"ACTIONS"}, {"APPLICATION"}, [] { return CodeByName([](int code) { return GetAppNameW(code, 0); }); }},
        {{"ACTIONS"}, {"EVENT"}, [] { return SparseCodeByName(GetEventNameW, GetNEventsW); }},
        {{"ASTEPS"}, {"PAR20"}, [] { return SparseCodeByName(GetEventNameW, GetNEventsW); }},
        {{"ACTIONS"}, {"COMMENTTYPE"}, [] { return SparseCodeByName(GetCommentNameW, GetNCommentsW); }},
        {{"ASTEPS"}, {"PAR21"}, [] { return SparseCodeByName(GetCommentNameW, GetNCommentsW); }},

        {{"KEYS"}, {"STOPCARD"}, YesNo},
        {{"CKEYS", "CARDS"}, {"APB", "PAR2"}, YesNo},
        {{"ALDEVS", "GLDEVS"}, {"ISPIN"}, YesNo},
        {{"OGOBJS"}, {"NEWLINE"}, YesNo},
        {{"TZINTS"}, {"MO", "TU", "WE", "TH", "FR", "SA", "SU", "HOLIDAY1", "HOLIDAY2"}, YesNo},
        {{"WDECNAME"}, {"RES3"}, YesNo},
        {{"WGDATES"}, {"DFROM"}, DayNumber},
        {{"HOLIDS"}, {"D"}, HolidayDate},
        {{"WGDECS"}, {"DFROM", "DTO", "PAR8"}, DayNumber},
        {{"OGOBJS"}, {"RES3", "RES4", "RES5"}, MsTime},
        {{"OGROUPS"}, {"RES4", "RES5", "RES7", "RES8"}, MsTime},
        {{"PCDEVS"}, {"PAR1"}, MsTime},
        {{"OGROUPS"}, {"RES3", "RES6"}, Duration},
        {{"SYSTEMS"}, {"PAR1", "PAR3"}, Thousandths},
        {{"CONTROLS"}, {"PAR2", "PAR3", "PAR5", "PAR10"}, Thousandths},
        {{"ACTIONS"}, {"PAR1"}, Thousandths},
        {{"REPLS"}, {"INTERVAL1", "INTERVAL2", "INTERVAL3", "INTERVAL4", "INTERVAL5"}, Thousandths},
        {{"CARDS", "CKEYS", "AZICARDS"}, {"RES4", "RES5"}, Thousandths},
        {{"CONTROLS", "PANELS"}, {"PAR6"}, IPAddress},
        {{"PANELS"}, {"ADDR"}, PanelAddress},
        {{"PANELS"}, {"PAR11"}, ReaderIdentity},
        {{"PDEVICES"}, {"ADDR"}, DeviceAddress},
        {{"PDEVICES"}, {"PAR11"}, ExitButtonPort},
        {{"PDEVICES"}, {"PAR21", "PAR30"}, TimeQuanta},
        {{"KEYS"}, {"K"}, [] { return KeyNumber(QStringLiteral("KTYPE")); }},
        {{"CKEYS", "CARDS", "EVENTS"}, {"LKEY"}, [] { return KeyNumber(QStringLiteral("LKEYTYPE")); }},
        {{"USERS"}, {"PASSWRD"}, Password},
        {{"CKEYS", "CARDS"}, {"PIN", "PAR3"}, Masked},
        {{"CARDS"}, {"N"}, PersonnelNumber},
        {{"CKEYS", "AZICARDS", "EVENTS"}, {"LTABN"}, PersonnelNumber},
        {{"CARDS", "EVENTS"}, {"PHOTO", "SOUND"}, Nothing},
        {{"EVENTS"}, {"FIELDS"}, Nothing},
        {{"ENAMES", "PDEVICES"}, {"SOUND"}, Nothing},
        {{"ACTIONS"}, {"PAR5"}, ShortCut},
        {{"RTYPES"}, {"RIGHTS"}, [] { return CachedText(QStringLiteral("DRIGHTS")); }},
        {{"KEYS"}, {"KUSES"}, [] { return CachedText(QStringLiteral("DKUSES")); }},
        {{"OGROUPS"}, {"PUSES"}, [] { return CachedText(QStringLiteral("DPUSES")); }},
        {{"CARDS", "CKEYS", "AZICARDS"}, {"FIELDS"}, [] { return CachedText(QStringLiteral("DFIELDS")); }},
        {{"SYSTEMS"}, {"PAR2"}, IntegerOrDefault},
        {{"MAKETS"}, {"X", "Y", "W", "H"}, IntegerOrDefault},
    };
    return list;
}

// Limits for columns of a single table. Unlike Binding it takes one table name, so the same limits
// in two tables need two entries.
struct RangeBinding
{
    const char *table;
    QStringList fields;
    // Counted in stored units, not in what the operator sees: CONTROLS.PAR2 runs from 10 to
    // 3600000 and, being shown through Thousandths, reads as 0.01 to 3600.
    Field::TValueRange range;
};

// Stored values, as the columns hold them (milliseconds, quanta, ...).
const QList<RangeBinding> &ranges()
{
    constexpr qint64 port = 65535;
    // ColumnRange() returns the first entry that matches, so a column listed twice would keep the
    // upper limits. This is the opposite of bindings(), where the later entry prevails.
    static const QList<RangeBinding> list = {
        {"CONTROLS", {"PAR1"}, {1, 65535}},
        {"CONTROLS", {"PAR2"}, {10, 3600000}},
        {"CONTROLS", {"PAR3", "PAR5"}, {1000, 36000000}},
        {"CONTROLS", {"PAR10"}, {100, 36000000}},
        {"CONTROLS", {"PAR7", "PAR8", "PAR9", "PAR11"}, {0, port}},
        {"PANELS", {"ADDR"}, {0, 127}},
        {"PANELS", {"PAR2"}, {15, 255}},
        {"PANELS", {"PAR4", "PAR5"}, {0, 1000000}},
        {"PANELS", {"PAR9"}, {0, port}},
        {"PDEVICES", {"ADDR"}, {0, 1023}},
        {"PDEVICES", {"PAR5"}, {1, 3}},
        {"PDEVICES", {"PAR9", "PAR10"}, {-32768, 32767}},
        {"PDEVICES", {"PAR15", "PAR16"}, {1, 99}},
        {"PDEVICES", {"PAR17"}, {0, 99}},
        {"PDEVICES", {"PAR19", "PAR26", "PAR27", "PAR28"}, {0, 255}},
        {"PDEVICES", {"PAR21", "PAR30"}, {2, 65535}},
        {"PDEVICES", {"PAR29"}, {1, 255}},
        {"GLDEVS", {"PAR2"}, {1, 4095}},
        {"MAKETS", {"W", "H"}, {1, 1000}},
        // A replication part's period: at least a second, at most what the
        // column holds in whole seconds.
        {"REPLS", {"INTERVAL1", "INTERVAL2", "INTERVAL3", "INTERVAL4", "INTERVAL5"}, {1000, 2147483000}},
    };
    return list;
}

// Works on an open dataset, whose fields exist by then, and goes from general to specific: labels
// and the converter chosen by data type, then the converters chosen by table, then the limits.
void bind(DataSet &dataSet, const QString &table)
{
    // Labels go to calculated fields too. Converters and ranges are for stored columns only, so a
    // calculated field keeps its own text handlers even if its name matches an entry.
    for (Field *field : dataSet.fields()) {
        ApplyColumnLabel(field, table);
        // Chosen by type alone, for any table. It must come before the loop over bindings() so
        // that an entry for a particular column can still override it.
        if (field->dataType() == FieldType::Time && !field->isCalculated())
            ApplyConverter(field, TimeOfDay());
    }
    for (const Binding &binding : bindings()) {
        if (!binding.tables.contains(table))
            continue;
        // A query may select only some of the table's columns; findField() then gives null and the
        // name is passed over. The factory runs once per field, so fields do not share a converter
        // object.
        for (const QString &name : binding.fields)
            if (Field *field = dataSet.findField(name); field && !field->isCalculated())
                ApplyConverter(field, binding.converter());
    }
    // Assigned even when there is no entry: the empty optional clears a range left on the field
    // from an earlier opening.
    for (Field *field : dataSet.fields())
        if (!field->isCalculated())
            field->valueRange = ColumnRange(table, field->fieldName());
}

} // namespace

// Looks the limits up by table and column without needing a dataset. ("PANELS", "ADDR") gives 0 to
// 127; ("PANELS", "PAR6") has no entry and gives nullopt, meaning that no limits are set here.
std::optional<Field::TValueRange> ColumnRange(const QString &table, const QString &column)
{
    for (const RangeBinding &binding : ranges())
        if (table == QLatin1String(binding.table) && binding.fields.contains(column))
            return binding.range;
    return std::nullopt;
}

// Only installs a handler; the work happens at each later opening, so call it before the dataset
// is opened. A table dataset supplies its own name and queryTable is ignored; for any other
// dataset queryTable says whose bindings to use. The name is fixed at this moment, so a table name
// changed afterwards is not followed.
void BindColumnDisplay(TFCustomDataSet *dataSet, const QString &queryTable)
{
    const auto *table = qobject_cast<TFTable *>(dataSet);
    const QString name = table ? table->tableName() : queryTable;
    // The handler already present is kept and called after bind(), so it sees the converters in
    // place and may override them. Code that assigns afterOpen later has to chain in the same way,
    // or the bindings are lost.
    DataSet::Event previous = dataSet->afterOpen;
    dataSet->afterOpen = [previous, name](DataSet &d) {
        bind(d, name);
        if (previous)
            previous(d);
    };
}
