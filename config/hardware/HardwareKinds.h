#pragma once
#include <QString>

#include <optional>

// What the configurator knows of each controller kind (CONTROLS.CTYPE),
// panel model (PANELS.PTYPE) and device kind (PDEVICES.DTYPE): the rows an
// add action writes, which kinds accept which models, and the page of the
// hardware view that shows each. Capacities come from the Common library's
// panel table (CommonPanels.h), never from here.

// Pages of the hardware view, in their fixed order.
enum THardPageIndex {
    hpNull = 0, hpController = 1, hpControllerPort1 = 15, hpControllerPort2 = 16, hpControllerPort3 = 17,
    hpPanel = 18, hpPanelOuts = 19, hpPanelGuard = 20, hpPanelGuardGSM = 21, hpKorvanel = 22, hpScanerBarcode = 23,
    hpVideoITV = 24, hpVideoIP = 25, hpVideoWeb = 26, hpPanelWeight = 27, hpUnknownDevice = 28, hpReader = 29,
    hpIn = 30, hpOut = 31, hpButton = 32, hpShleif = 33, hpPyronix = 34, hpVideoCam = 35, hpWeight = 36,
    hpCount = 37
};

enum TControllerKind { ckNC = 0, ckOrion = 1, ckEthernet = 2, ckGSM = 3, ckLT = 4, ckVT = 5, ckGX5 = 6, ckKR = 7,
                       ckITV = 10, ckBarcode = 11, ckVideo = 12, ckWeight = 13 };
enum TDeviceKind { dkReader = 1, dkIn = 2, dkOut = 3, dkButton = 4, dkShleif = 5, dkPyronix = 6, dkVideoCam = 7,
                   dkWeight = 8 };

// A controller kind's add action and the values of its new row.
struct TControllerKindInfo
{
    int ctype;
    const char *action;  // the add action's name
    QString caption;     // the add action's caption
    QString name;        // NAME of a new row
    std::optional<int> par9;
};
// The kinds that can be added (1 has an action bound to nothing, 8 and 9 none).
const TControllerKindInfo *ControllerKind(int ctype);
const TControllerKindInfo *ControllerKindByAction(const QString &action);
int ControllerPage(int ctype);

// A panel model's add action, the controller kinds that accept it, the new
// row's NAME and ADDR, and the warning shown on a kind that refuses it.
struct TPanelModelInfo
{
    int ptype;
    const char *action;
    QString name;            // NAME of a new row; empty: the model's name
    std::optional<int> addr; // ADDR of a new row; none: the column's default
};
const TPanelModelInfo *PanelModelByAction(const QString &action);
const TPanelModelInfo *PanelModel(int ptype);
// The warning for adding the model under the controller kind; empty when accepted.
QString PanelRefusal(int ptype, int ctype);
// Models behind an access panel (relay board, guard panels under kinds 0 and 2).
bool NeedsAccessPanel(int ptype, int ctype);
bool IsAccessModel(int ptype);
// Page of a panel node, hpNull... none is -1.
int PanelPage(int ptype);
int DevicePage(int dtype);

// Whether a panel may move from a controller of one kind to one of the other.
bool CanMoveToController(int curKind, int targetKind);

// Whether the add action of a device kind is enabled for the panel model.
bool DeviceKindAllowed(int dtype, int ptype);
// Whether an add action of a panel (by its name) is enabled under the controller kind.
bool PanelActionEnabled(const QString &action, int ctype);
