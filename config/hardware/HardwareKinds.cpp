/*
 * Answers, from fixed tables and rules over numeric codes, which controllers and panels can be
 * added, what may stand under what, and which page shows each node. The two tables are built on
 * first use and searched in order by code or action name; the remaining functions are tests on the
 * codes alone. PanelActionEnabled decides whether an add action can be chosen, while PanelRefusal
 * decides whether the model is accepted and words the warning, so a new model has to be entered in
 * both, as well as in the table, PanelPage and DeviceKindAllowed.
 */
#include "HardwareKinds.h"


#include <QList>

#include <algorithm>
#include <initializer_list>

namespace {

bool oneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Both ends belong to the range.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

const QString networkController = QStringLiteral("Контроллер сети");

const QList<TControllerKindInfo> &controllerKinds()
{
    // Built once and never changed, so the pointers the lookups return into it stay valid while
    // the program runs. Codes and action names must be unique, as the first match wins.
    static const QList<TControllerKindInfo> kinds = {
        {ckNC, "ActionControllerNC", QStringLiteral("GX-NC"), networkController, {}},
        {ckOrion, "ActionControllerOrion", QStringLiteral("ПИ"), QStringLiteral("ПИ"), {}},
        {ckEthernet, "ActionControllerEthernet", QStringLiteral("GX-Ethernet"), networkController, {}},
        {ckGSM, "ActionControllerGSM", QStringLiteral("GX-GSM"), networkController, {}},
        {ckLT, "ActionControllerLT", QStringLiteral("LORVANT-LT"), networkController, {}},
        {ckVT, "ActionControllerVT", QStringLiteral("VMNET"), networkController, {}},
        {ckGX5, "ActionControllerGX5", QStringLiteral("GX-V"), networkController, {}},
        {ckKR, "ActionControllerKR", QStringLiteral("GX-KR-PU"), QStringLiteral("GX-KR-PU"), 1},
        {ckITV, "ActionControllerITV", QStringLiteral("Система ITV"), QStringLiteral("Система ITV"), {}},
        {ckBarcode, "ActionControllerBarcode", QStringLiteral("Контроллер штрих-кода"),
         QStringLiteral("Контроллер штрих-кода"), {}},
        {ckVideo, "ActionControllerVideo", QStringLiteral("Видеосистема"), QStringLiteral("Видеосистема"), {}},
        {ckWeight, "ActionControllerWeight", QStringLiteral("Весовой контроллер"), QStringLiteral("Весовой контроллер"),
         1},
    };
    return kinds;
}

const QString accessPanel = QStringLiteral("Панель доступа");
const QString guardPanel = QStringLiteral("Панель ОПС");

const QList<TPanelModelInfo> &panelModels()
{
    // The order is free, as the lookups go by code or action name. Codes absent here, such as 15
    // or 21, give null from PanelModel although PanelPage has a page for them.
    static const QList<TPanelModelInfo> models = {
        {0, "ActionPanelQ5", accessPanel, {}},      {1, "ActionPanelQ5X", accessPanel, {}},
        {2, "ActionPanelQ5T", accessPanel, {}},     {3, "ActionPanelQ5TX", accessPanel, {}},
        {4, "ActionPanelQ3_T", accessPanel, {}},    {5, "ActionPanelQ5XX", accessPanel, {}},
        {10, "ActionPanelGX5", accessPanel, {}},    {20, "ActionPanelK04", accessPanel, {}},
        {24, "ActionPanelK02", accessPanel, {}},    {30, "ActionPanelVM3100NET", accessPanel, {}},
        {6, "ActionPanelL11", QStringLiteral("Плата реле"), {}},
        {8, "ActionPanelN12", guardPanel, {}},      {9, "ActionPanelN16", guardPanel, {}},
        {14, "ActionPanelGSMN12", guardPanel, {}},
        {7, "ActionVideoITV", QStringLiteral("Видеоплата"), {}},
        {11, "ActionKorvanel", QStringLiteral("Korvanel"), 1},
        {16, "ActionScanerBarcode", QStringLiteral("Сканер штрих-кода"), 1},
        {17, "ActionVideoIP", QString(), {}},       {18, "ActionVideoWeb", QString(), {}},
        {19, "ActionPanelWeight", QStringLiteral("Весоизмеритель"), {}},
    };
    return models;
}

QString refused(const char *what)
{
    // The argument is a plain UTF-8 literal, so it is converted explicitly before it replaces %1.
    return QStringLiteral("К данному типу контроллера невозможно подключить %1!").arg(QString::fromUtf8(what));
}

} // namespace

const TControllerKindInfo *ControllerKind(int ctype)
{
    for (const TControllerKindInfo &kind : controllerKinds())
        if (kind.ctype == ctype)
            return &kind;
    return nullptr;
}

const TControllerKindInfo *ControllerKindByAction(const QString &action)
{
    for (const TControllerKindInfo &kind : controllerKinds())
        if (action == QLatin1String(kind.action))
            return &kind;
    return nullptr;
}

int ControllerPage(int ctype)
{
    // Kinds and pages run in step: kind 0 gives page 1 and kind 13 gives page 14, just before the
    // port pages at 15. Kinds 8 and 9 get a page too, though the table lacks them. A code outside
    // the range gives hpNull, not the -1 that PanelPage and DevicePage return.
    return inRange(ctype, 0, 13) ? 1 + ctype : hpNull;
}

const TPanelModelInfo *PanelModelByAction(const QString &action)
{
    for (const TPanelModelInfo &model : panelModels())
        if (action == QLatin1String(model.action))
            return &model;
    return nullptr;
}

const TPanelModelInfo *PanelModel(int ptype)
{
    for (const TPanelModelInfo &model : panelModels())
        if (model.ptype == ptype)
            return &model;
    return nullptr;
}

bool IsAccessModel(int ptype)
{
    // Narrower than the access range of PanelPage: 21 to 23 and 25 share that page but do not
    // count as access models here.
    return inRange(ptype, 0, 5) || oneOf(ptype, {10, 20, 24, 30});
}

QString PanelRefusal(int ptype, int ctype)
{
    // Access models are settled first, so the switch sees only the others, and its default refuses
    // the codes it does not list.
    if (IsAccessModel(ptype))
        return oneOf(ctype, {0, 2, 4, 5, 6}) ? QString() : refused("панель доступа");
    switch (ptype) {
    case 6: return oneOf(ctype, {0, 2, 4, 5, 6}) ? QString() : refused("плату реле");
    case 8: case 9: case 14: case 15:
        if (!oneOf(ctype, {0, 2, 3}))
            return refused("панель ОПС");
        // Models 14 and 15 need the GSM kind, 8 and 9 one of the other two. Model 8 under kind 3
        // compares true with false and is refused; model 14 under kind 3 compares true with true
        // and passes.
        if ((ctype == ckGSM) != (ptype >= 14))
            return refused("такой вид панели ОПС");
        return {};
    case 7: return ctype == ckITV ? QString() : refused("приборы ITV");
    case 17: case 18: return ctype == ckVideo ? QString() : refused("видеоустройства");
    case 16: return ctype == ckBarcode ? QString() : refused("сканер");
    case 19: return ctype == ckWeight ? QString() : refused("весовые устройства");
    case 11: return ctype == ckKR ? QString() : refused("Korvanel");
    default: return refused("панель доступа");
    }
}

bool NeedsAccessPanel(int ptype, int ctype)
{
    return ptype == 6 || (oneOf(ptype, {8, 9}) && oneOf(ctype, {0, 2}));
}

int PanelPage(int ptype)
{
    if (inRange(ptype, 0, 5) || ptype == 10 || inRange(ptype, 20, 25) || ptype == 30)
        return hpPanel;
    switch (ptype) {
    case 6: return hpPanelOuts;
    case 7: return hpVideoITV;
    case 8: case 9: return hpPanelGuard;
    case 11: return hpKorvanel;
    case 14: case 15: return hpPanelGuardGSM;
    case 16: return hpScanerBarcode;
    case 17: return hpVideoIP;
    case 18: return hpVideoWeb;
    case 19: return hpPanelWeight;
    // Codes without a page end here, 12 and 13 among them.
    default: return -1;
    }
}

int DevicePage(int dtype)
{
    // Device kinds follow the order of the pages from hpUnknownDevice on: kind 1 gives 29, the
    // reader page, and kind 8 gives 36. Kind 0 lands on the unknown-device page itself. A page or
    // kind inserted in between would break this sum.
    return inRange(dtype, 0, 8) ? hpUnknownDevice + dtype : -1;
}

bool CanMoveToController(int curKind, int targetKind)
{
    // Between different kinds the move is one-way: 0 or 4 may go to 5, but 5 goes only to 5.
    return curKind == targetKind || (targetKind == ckVT && oneOf(curKind, {ckNC, ckLT, ckVT}));
}

bool DeviceKindAllowed(int dtype, int ptype)
{
    const bool q5 = inRange(ptype, 0, 5);
    const bool lorvant = inRange(ptype, 20, 25);
    switch (dtype) {
    case dkReader: return q5 || oneOf(ptype, {10, 16, 30}) || lorvant;
    case dkIn: return q5 || oneOf(ptype, {10, 30}) || lorvant;
    // The range runs to 6 here and not in the other cases, because the relay board takes outputs
    // and no other device.
    case dkOut: return inRange(ptype, 0, 6) || oneOf(ptype, {10, 30}) || lorvant;
    case dkButton: return q5 || oneOf(ptype, {10, 30});
    case dkShleif: case dkPyronix: return oneOf(ptype, {8, 9, 14, 15});
    case dkVideoCam: return oneOf(ptype, {7, 17, 18});
    case dkWeight: return ptype == 19;
    default: return false;
    }
}

bool PanelActionEnabled(const QString &action, int ctype)
{
    const auto is = [&action](const char *name) { return action == QLatin1String(name); };
    // Enabled is wider than accepted: ActionPanelN12 is enabled under kind 4, where PanelRefusal
    // answers its model 8 with a warning.
    if (is("ActionPanel") || is("ActionPanelN12") || is("ActionPanelN16") || is("ActionPanelOuts")
        || is("ActionPanelL11"))
        return oneOf(ctype, {0, 2, 4, 5, 6});
    if (is("ActionPanelQ5") || is("ActionPanelQ5X") || is("ActionPanelQ5T") || is("ActionPanelQ5TX")
        || is("ActionPanelQ5XX") || is("ActionPanelQ3_T"))
        return oneOf(ctype, {0, 2, 5});
    if (is("ActionPanelK04") || is("ActionPanelK02"))
        return ctype == ckLT;
    if (is("ActionPanelVM3100NET"))
        return ctype == ckVT;
    if (is("ActionPanelGX5"))
        return ctype == ckGX5;
    if (is("ActionPanelGSMN12"))
        return ctype == ckGSM;
    if (is("ActionPanelGuard"))
        return oneOf(ctype, {0, 2, 3, 4, 5, 6});
    if (is("ActionKorvanel"))
        return ctype == ckKR;
    if (is("ActionScanerBarcode"))
        return ctype == ckBarcode;
    if (is("ActionVideoITV"))
        return ctype == ckITV;
    if (is("ActionVideoIP") || is("ActionVideoWeb"))
        return ctype == ckVideo;
    if (is("ActionPanelWeight"))
        return ctype == ckWeight;
    if (is("ActionDevices"))
        return oneOf(ctype, {0, 2, 3, 4, 5, 6, 11});
    // An action name not listed above stays disabled under every kind, so a new panel action needs
    // its own line.
    return false;
}
