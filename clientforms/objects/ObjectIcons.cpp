/*
 * Finds the picture index and the caption for actions, and the picture index for devices, events,
 * keys and programs. Everything rests on the objectActions table: the numeric lookups turn their
 * code into an action name, and image() resolves that name to an index, so changing one row
 * changes the picture wherever that action is used. The indexes are positions in the shared image
 * list, and -1 stands for no picture. Captions come from the Common library, from a data-module
 * table's display name or from the text in the row, tried in that order.
 */
#include "ObjectIcons.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "EventClass.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// Each row holds a name, an image index and a fixed caption. Rows are found by name, so their
// order is free, but a repeated name would be hidden by the first one. An empty caption means the
// text comes from elsewhere or there is none.
const TObjectAction objectActions[] = {
    {"ActionEmpty", -1, ""},
    {"ActionSystem", 63, ""},
    {"ActionController", 89, ""},
    {"ActionControllerEthernet", 89, ""},
    {"ActionSocket", 89, ""},
    {"ActionControllerGSM", 89, ""},
    {"ActionPanel", 90, ""},
    {"ActionPanelOuts", 125, ""},
    {"ActionPanelGuard", 121, ""},
    {"ActionUnknown", -1, ""},
    {"ActionReader", 91, ""},
    {"ActionIn", 92, ""},
    {"ActionOut", 93, ""},
    {"ActionButton", 94, ""},
    {"ActionShleif", 129, ""},
    {"ActionPyronix", 95, ""},
    {"ActionPlan", 28, ""},
    {"ActionAccessZones", 32, ""},
    {"ActionAccessGroups", 33, ""},
    {"ActionGuardZones", 123, ""},
    {"ActionGuardGroups", 124, ""},
    {"ActionObjectGroups", 30, ""},
    {"ActionRObjectGroup", 134, ""},
    {"ActionSound", 71, ""},
    {"ActionCardGroups", 116, ""},
    {"ActionFirms", 113, ""},
    {"ActionDepartments", 114, ""},
    {"ActionPosts", 115, ""},
    {"ActionFields", 59, ""},
    {"ActionFieldValues", 43, ""},
    {"ActionMakets", 48, ""},
    {"ActionCardTypes", 49, ""},
    {"ActionAccessLevels", 31, ""},
    {"ActionTimeZones", 29, ""},
    {"ActionHolidays", 34, ""},
    {"ActionGuardLevels", 122, ""},
    {"ActionKeys", 47, ""},
    {"ActionPoints", 148, "Контрольные точки"},
    {"ActionPrBook", 149, "Программная книга"},
    {"ActionPathes", 150, "Маршруты обхода"},
    {"ActionActions", 36, ""},
    {"ActionEventNames", 109, ""},
    {"ActionUsers", 25, ""},
    {"ActionRightTypes", 72, ""},
    {"ActionObjectImages", 68, ""},
    {"ActionWorkGraphics", 66, ""},
    {"ActionWorkTimeReports", 73, "Параметры расчета"},
    {"ActionWorkTimeReport", 74, "Отработанное время"},
    {"ActionWorkTimeReportDays", 74, "Отработанное время по дням"},
    {"ActionWorkTimeReportInOut", 74, "Отработанное время по приходу/уходу"},
    {"ActionWorkTimeReportProgul", 74, "Отчет по прогульщикам"},
    {"ActionWorkTimeReportOpozd", 74, "Отчет по опоздавшим"},
    {"ActionWorkTimeReportRanoUsh", 74, "Отчет по рано ушедшим"},
    {"ActionWorkTimeDeclines", 74, "Отчет по отклонениям"},
    {"ActionWorkTimeFILO", 74, "Отчет по первому приходу - последнему уходу"},
    {"ActionWorkTimeTabel", 74, "Табель учета рабочего времени"},
    {"ActionWorkTime", 74, "Отчет по рабочему времени"},
    {"ActionWorkGraphicDecNames", 67, ""},
    {"ActionWorkGraphicDeclines", 67, ""},
    {"ActionCard", 40, ""},
    {"ActionComputers", 62, ""},
    {"ActionApplications", 61, ""},
    {"ActionCards", 99, ""},
    {"ActionServer", 102, ""},
    {"ActionConfig", 100, ""},
    {"ActionMonitor", 101, ""},
    {"ActionReport", 103, ""},
    {"ActionBasmar", 104, ""},
    {"ActionKandrel", 105, ""},
    {"ActionControllerBarcode", 140, ""},
    {"ActionBarcode", 140, ""},
    {"ActionControllerITV", 137, ""},
    {"ActionVideoITV", 138, ""},
    {"ActionVideoCam", 139, ""},
    {"ActionControllerVideo", 139, ""},
    {"ActionVideoIP", 141, ""},
    {"ActionVideoWeb", 142, ""},
    {"ActionControllerWeight", 143, ""},
    {"ActionPanelWeight", 144, ""},
    {"ActionWeight", 145, ""},
    {"ActionControllerKR", 146, ""},
    {"ActionKorvanel", 147, ""},
    {"ActionControllerOrion", -1, ""},
    {"ActionReplic", 107, ""},
    {"ActionReplicA", 106, ""},
    {"ActionDBUsers", 25, "Пользователи базы данных"},
    {"ActionRepls", 107, "Репликатор"},
};

// Actions whose caption is the display name of a data-module table.
struct TableCaption
{
    // Spelled exactly as in objectActions, since the picture and the caption are looked up by the
    // same name.
    const char *action;
    // Says which member of TDMTables to use and not which table object, so the list is constant
    // and works with whatever instance the caller passes.
    TFTable *TDMTables::*table;
};

// The actions listed here have an empty caption in objectActions, so without a TDMTables their
// caption is empty.
const TableCaption tableCaptions[] = {
    {"ActionCards", &TDMTables::TableCards},
    {"ActionCardGroups", &TDMTables::TableCardGroups},
    {"ActionFirms", &TDMTables::TableFirms},
    {"ActionDepartments", &TDMTables::TableDeparts},
    {"ActionPosts", &TDMTables::TablePosts},
    {"ActionFields", &TDMTables::TableFields},
    {"ActionFieldValues", &TDMTables::TableVFields},
    {"ActionWorkGraphics", &TDMTables::TableWorkGraphics},
    {"ActionMakets", &TDMTables::TableMakets},
    {"ActionCardTypes", &TDMTables::TableCardTypes},
    {"ActionKeys", &TDMTables::TableKeys},
    {"ActionAccessZones", &TDMTables::TableAccessZones},
    {"ActionAccessGroups", &TDMTables::TableAccessGroups},
    {"ActionGuardZones", &TDMTables::TableGuardZones},
    {"ActionGuardGroups", &TDMTables::TableGuardGroups},
    {"ActionAccessLevels", &TDMTables::TableAccessLevels},
    {"ActionGuardLevels", &TDMTables::TableGuardLevels},
    {"ActionTimeZones", &TDMTables::TableTimeZones},
    {"ActionHolidays", &TDMTables::TableHolidays},
    {"ActionObjectGroups", &TDMTables::TableObjectGroups},
    {"ActionObjectImages", &TDMTables::TableObjects},
    {"ActionEventNames", &TDMTables::TableEventNames},
    {"ActionActions", &TDMTables::TableActions},
    {"ActionUsers", &TDMTables::TableUsers},
    {"ActionRightTypes", &TDMTables::TableRightTypes},
    {"ActionComputers", &TDMTables::TableComputers},
    {"ActionApplications", &TDMTables::TableApplications},
};

// Numbers of the portable reader among the Common library's controller and panel types.
constexpr int portableReaderControllerType = 7;
// panelImage picks ActionKorvanel for this same number, as controllerImage picks
// ActionControllerKR for 7.
constexpr int portableReaderPanelType = 11;

// Shorthand for the switches below. A misspelled name raises no error but gives -1, so names must
// match objectActions letter for letter.
int image(const char *action)
{
    return ObjectActionImage(QString::fromLatin1(action));
}

// Panel types with no case of their own get the ordinary panel picture, so a new type still shows
// something.
int panelImage(int subType)
{
    switch (subType) {
    case 6: return image("ActionPanelOuts");
    case 7: return image("ActionVideoITV");
    case 8: case 9: case 14: case 15: return image("ActionPanelGuard");
    case 11: return image("ActionKorvanel");
    case 16: return image("ActionBarcode");
    case 17: return image("ActionVideoIP");
    case 18: return image("ActionVideoWeb");
    case 19: return image("ActionPanelWeight");
    default: return image("ActionPanel");
    }
}

// Unlike panelImage there is no general picture to fall back on: an unknown device type gives -1.
int panelDeviceImage(int subType)
{
    switch (subType) {
    case 1: return image("ActionReader");
    case 2: return image("ActionIn");
    case 3: return image("ActionOut");
    case 4: return image("ActionButton");
    case 5: return image("ActionShleif");
    case 6: return image("ActionPyronix");
    case 7: return image("ActionVideoCam");
    case 8: return image("ActionWeight");
    default: return -1;
    }
}

// SubType of a controller is its connection type.
int controllerImage(int subType)
{
    switch (subType) {
    // This comes out as -1, because the row of ActionControllerOrion has no picture; it does not
    // fall back to the ordinary controller.
    case 1: return image("ActionControllerOrion");
    case 2: return image("ActionControllerEthernet");
    case 3: return image("ActionControllerGSM");
    case 7: return image("ActionControllerKR");
    case 10: return image("ActionControllerITV");
    case 11: return image("ActionControllerBarcode");
    case 12: return image("ActionControllerVideo");
    case 13: return image("ActionControllerWeight");
    // The three negative types are drawn as a socket, while 0 and other unlisted values take the
    // ordinary controller below.
    case -3: case -2: case -1: return image("ActionSocket");
    default: return image("ActionController");
    }
}

} // namespace

// Linear, case-sensitive search. The result points into the static table, so it stays valid for
// the whole run and is not to be freed; an unknown name gives nullptr.
const TObjectAction *FindObjectAction(const QString &name)
{
    const auto found = std::find_if(std::begin(objectActions), std::end(objectActions),
                                    [&](const TObjectAction &a) { return name == QLatin1String(a.name); });
    return found == std::end(objectActions) ? nullptr : found;
}

// The -1 has two sources that the caller can't tell apart: a name missing from the table, and a
// row that itself holds -1, such as ActionEmpty.
int ObjectActionImage(const QString &name)
{
    const TObjectAction *action = FindObjectAction(name);
    return action ? action->imageIndex : -1;
}

QString ObjectActionCaption(const QString &name, const TDMTables *tables)
{
    // The two portable reader names are answered first and need no tables; their own rows have no
    // caption.
    if (name == QLatin1String("ActionControllerKR"))
        return GetContTypeName(CommonLibID(), portableReaderControllerType).trimmed();
    if (name == QLatin1String("ActionKorvanel"))
        return GetPanelTypeName(CommonLibID(), portableReaderPanelType).trimmed();
    // With tables given, the member named by the entry must already point to a table, as its tag
    // is read to get the display name.
    if (tables)
        for (const TableCaption &entry : tableCaptions)
            if (name == QLatin1String(entry.action))
                return GetTableNameW((tables->*entry.table)->tag());
    const TObjectAction *action = FindObjectAction(name);
    // Reached by actions with a fixed text, such as ActionPoints, and by table actions when no
    // tables were passed. The texts are UTF-8, unlike the Latin-1 names; an unknown name gives a
    // null string.
    return action ? QString::fromUtf8(action->caption) : QString();
}

// Only types 0, 1, 24, 25 and -4 look at subType; for the others it is ignored. For example, type
// 1 with subType 3 goes through panelDeviceImage to ActionOut and gives 93.
int GetDeviceImageIndex(int deviceType, int subType)
{
    // The whole range 9 to 23 shares the picture of ActionActions, so a case for one of these
    // numbers in the switch below would never be reached.
    if (deviceType >= 9 && deviceType <= 23)
        return image("ActionActions");
    switch (deviceType) {
    case 0: return panelImage(subType);
    case 1: case 24: case 25: return panelDeviceImage(subType);
    case 2: return image("ActionPlan");
    case 3: return image("ActionAccessZones");
    case 4: return image("ActionAccessGroups");
    case 5: return image("ActionCard");
    case 6: return image("ActionGuardZones");
    case 7: return image("ActionGuardGroups");
    case 8: return image("ActionShleif");
    case 26: case -15: return image("ActionMakets");
    case 27: case 28: case -3: return image("ActionObjectGroups");
    case 29: return image("ActionFieldValues");
    case 30: return image("ActionPoints");
    case -26: return image("ActionKeys");
    case -25: return image("ActionCards");
    case -22: return image("ActionGuardLevels");
    case -21: return image("ActionAccessLevels");
    case -6: return image("ActionUsers");
    case -5: return image("ActionSystem");
    case -4: return controllerImage(subType);
    case -2: return image("ActionRObjectGroup");
    case -1: return image("ActionKorvanel");
    default: return -1;
    }
}

// The event is first reduced to a class by GetEventClass. Some class numbers agree with the device
// types above, but not all: class 9 gives ActionAccessZones, while device type 9 gives
// ActionActions. The two switches therefore can't replace each other.
int GetDeviceImageIndexByEvent(int event, int commentType)
{
    const int eventClass = GetEventClass(event, commentType);
    switch (eventClass) {
    // Decided at each call, so the same event gives 147 or 90 depending on what IsKandrelOn
    // answers at that moment.
    case 0: return image(IsKandrelOn() ? "ActionKorvanel" : "ActionPanel");
    case 3: case 9: case 10: case 11: return image("ActionAccessZones");
    case 4: case 12: case 13: case 14: return image("ActionAccessGroups");
    case 5: case -10: return image("ActionReader");
    case 6: case 15: case 16: case 17: case 18: return image("ActionGuardZones");
    case 7: case 19: case 20: case 21: case 22: return image("ActionGuardGroups");
    case 8: return image("ActionShleif");
    case 23: return image("ActionActions");
    case 30: return image("ActionPoints");
    case -13: return image("ActionButton");
    case -12: return image("ActionIn");
    case -11: return image("ActionOut");
    case -6: return image("ActionUsers");
    case -5: return image("ActionSystem");
    // The class carries no connection type, so every controller event gets the ordinary controller
    // picture.
    case -4: return image("ActionController");
    case -1: return image("ActionKorvanel");
    default: return -1;
    }
}

// The use is tested before the type, so a key of type 6 with use 4 shows the ActionPoints picture,
// 148, and not the barcode, 140. The type counts only for uses other than 4 and 5.
int GetKeyImageIndex(int keyType, int keyUse)
{
    if (keyUse == 4)
        return image("ActionPoints");
    if (keyUse == 5)
        return image("ActionPrBook");
    if (keyType == 6)
        return image("ActionBarcode");
    return image("ActionKeys");
}

// Goes from number to program name, from there to an action and then to its picture: a program
// named Vistor leads to ActionMonitor and so to 101.
int GetApplicationImageIndex(int application)
{
    // By the program's file name, which stays the same whatever its number.
    static const QHash<QString, const char *> pictures = {
        {QStringLiteral("Cards"), "ActionCards"},     {QStringLiteral("Server"), "ActionServer"},
        {QStringLiteral("Config"), "ActionConfig"},   {QStringLiteral("Vistor"), "ActionMonitor"},
        {QStringLiteral("Reports"), "ActionReport"},  {QStringLiteral("Basmar"), "ActionBasmar"},
        {QStringLiteral("Replicator"), "ActionReplic"}, {QStringLiteral("Kandrel"), "ActionKandrel"},
    };
    // The names are compared with case, so they must be written here just as GetAppName returns
    // them; any other name gives -1.
    const auto found = pictures.constFind(GetAppName(CommonLibID(), application, 1));
    return found == pictures.cend() ? -1 : image(*found);
}
