/*
 * Describes the pages of detail grids and keeps the shared device list in step with the page
 * shown. A constant list names the lookup columns, and a list built on demand gives each page its
 * grids and device filter. Pages are created from the second list and later found in it again by
 * name, to narrow the one device table that several lookup columns read.
 */
#include "LinkPages.h"

#include "ConfigPages.h"
#include "ConfigTree.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Field.h"
#include "FTable.h"

#include <QHash>

namespace {

// Holds while no page narrows the choice; the page filters below contain the same condition and
// add their own.
const QString workingDevices = QStringLiteral("(Par1=0)");

struct LinkName
{
    // Pointers to members let the list be written without a TDMTables object; NameLinkColumns
    // applies them to the one it is given.
    TFTable *TDMTables::*table;
    const char *name;
    const char *keyField;
    TFTable *TDMTables::*source;
    const char *label;
};

// A table may stand here more than once: TableGLDevices gets both LGZONE and LOBJECT, each from
// its own key field.
const LinkName linkNames[] = {
    {&TDMTables::TableAZInDevices, "LDEVICE", "PDEVICE", &TDMTables::TableLFPanelDevices, "Входное устройство"},
    {&TDMTables::TableAZOutDevices, "LDEVICE", "PDEVICE", &TDMTables::TableLFPanelDevices, "Выходное устройство"},
    {&TDMTables::TableAZLimits, "LFIRM", "PFIRM", &TDMTables::TableFirms, "Фирма"},
    {&TDMTables::TableAGZones, "LAZONE", "PAZONE", &TDMTables::TableAccessZones, "Зона доступа"},
    {&TDMTables::TableGZDevices, "LDEVICE", "PDEVICE", &TDMTables::TableLFPanelDevices, "Шлейф"},
    {&TDMTables::TableGGZones, "LGZONE", "PGZONE", &TDMTables::TableGuardZones, "Раздел ОПС"},
    {&TDMTables::TableALDevices, "LOBJECT", "PDEVICE", &TDMTables::TableLFPanelDevices, "Устройство"},
    {&TDMTables::TableGLDevices, "LGZONE", "PGZONE", &TDMTables::TableGuardZones, "Раздел ОПС"},
    {&TDMTables::TableGLDevices, "LOBJECT", "PDEVICE", &TDMTables::TableLFPanelDevices, "Устройство"},
};

// The page, its grids and their columns; a page whose grids choose devices
// names the filter of that choice.
struct LinkPage
{
    const char *name;
    QList<TGridPart> parts;
    // Empty leaves the choice at workingDevices.
    QString deviceFilter = {};
};

QList<LinkPage> linkPages(const TDMTables &t)
{
    const QList<TGridColumn> device = {{"LDEVICE", 300}};
    const QString readers = QStringLiteral("(Par1=0)and(DType=1)and(Par2<>1)");
    // The times are typed or chosen in their picker.
    QList<TGridColumn> intervals = {{"NAME", 200}, {"TFROM", 80, true}, {"TTO", 80, true}};
    for (const char *flag : {"MO", "TU", "WE", "TH", "FR", "SA", "SU", "HOLIDAY1", "HOLIDAY2"})
        intervals.append({flag, 80});
    // In the guard zones filter a device with Par1=0, DType=2 and Addr=7 passes and one with
    // Addr=5 does not, while DType=5 passes at any Addr.
    return {
        {"TabSheetTimeZones", {{QStringLiteral("Временные интервалы"), t.TableTZIntervals, intervals}}},
        {"TabSheetAccessZones",
         {{QStringLiteral("Входные устройства"), t.TableAZInDevices, device},
          {QStringLiteral("Выходные устройства"), t.TableAZOutDevices, device},
          {QStringLiteral("Лимит владельцев карт в зоне доступа"), t.TableAZLimits, {{"LFIRM", 300}, {"LIMIT", 80}}}},
         readers},
        {"TabSheetAccessGroups", {{QStringLiteral("Зоны доступа группы"), t.TableAGZones, {{"LAZONE", 300}}}}},
        {"TabSheetGuardZones",
         {{QStringLiteral("Устройства зоны охраны"), t.TableGZDevices, device}},
         QStringLiteral("(Par1=0)and((DType=5)or(DType=2 and(Addr=6 or Addr=7 or Addr=8 or Addr=9)))")},
        {"TabSheetGuardGroups", {{QStringLiteral("Зоны охраны группы"), t.TableGGZones, {{"LGZONE", 300}}}}},
        {"TabSheetAccessLevels",
         {{QStringLiteral("Устройства уровня доступа"), t.TableALDevices,
           {{"LOBJECT", 300}, {"LTIMEZONE", 200}, {"ISPIN", 80}}}},
         readers},
        {"TabSheetGuardLevels",
         {{QStringLiteral("Устройства уровня охраны"), t.TableGLDevices,
           {{"LGZONE", 200}, {"LOBJECT", 300}, {"PAR1", 200}, {"PAR2", 80}}}},
         QStringLiteral("(Par1=0)and(((DType=1)and(Par2<>1))or(DType=5)or(DType=6))")},
    };
}

} // namespace

void NameLinkColumns(TDMTables &tables)
{
    // The labels hold Cyrillic text and need decoding as UTF-8; the field names are plain ASCII.
    for (const LinkName &link : linkNames)
        AddLookupField(tables.*link.table, QString::fromLatin1(link.name), QString::fromLatin1(link.keyField),
                       tables.*link.source, QString::fromUtf8(link.label));
    tables.addTimeZoneName(tables.TableALDevices, QStringLiteral("PTIMEZONE"), false);
    tables.addTimeZoneName(tables.TableGLDevices, QStringLiteral("PTIMEZONE"), false);
}

void AddLinkPages(TConfigTree &tree, const TDMTables &tables)
{
    // The name becomes the widget's object name, by which the tree finds the page, and
    // FilterDeviceLookup compares against the same text.
    for (const LinkPage &page : linkPages(tables))
        tree.AddPage(CreateGridsPage(QString::fromLatin1(page.name), page.parts));
}

void FilterDeviceLookup(const TDMTables &tables, const QString &pageName)
{
    TFTable *devices = tables.TableLFPanelDevices;
    if (!devices->isActive())
        return;
    CancelRange(devices);
    const QList<LinkPage> pages = linkPages(tables);
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const LinkPage &p) { return pageName == QLatin1String(p.name); });
    // A name that is not in the list counts as a page without a filter, so the wider list comes
    // back; it is not set again when already in force.
    if (page == pages.end() || page->deviceFilter.isEmpty()) {
        if (!SameFilter(devices, workingDevices))
            FilterTable(devices, workingDevices);
        return;
    }
    // Pages can share a filter: going from the access zones to the access levels ends here, with
    // nothing read again.
    if (SameFilter(devices, page->deviceFilter))
        return;
    // Rows read under another narrowed list name their devices again.
    const bool readAgain = !SameFilter(devices, workingDevices);
    // Replaces the filter that readAgain tests, so that test has to come first. From the access
    // zones to the guard zones it gives true and the page's open tables are refreshed; coming from
    // workingDevices it gives false and they are left alone.
    FilterTable(devices, page->deviceFilter);
    if (readAgain)
        for (const TGridPart &part : page->parts)
            if (part.table->isActive())
                RefreshDataSet(part.table);
}
