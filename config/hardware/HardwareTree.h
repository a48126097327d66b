#pragma once
#include "TreeData.h"

#include <QList>
#include <QString>

#include <vector>

class FBDatabase;

// The site's hardware as the tree of the hardware view shows it: group
// folders and controllers, the port nodes of Ethernet controllers, panels
// (sub-panels under their access panel) and devices, readers' devices under
// their reader. Built from plain rows, so that the rules are checked without
// windows; the view turns the nodes into tree items.

struct THardController
{
    int id = 0;
    QString name;
    int ctype = 0;
};
struct THardPanel
{
    int id = 0;
    int controller = 0;
    QString name;
    int ptype = 0;
    int parent = 0; // PAR3: 0 under the controller, -1..-3 a port, > 0 an access panel
    bool inactive = false;
    bool sound = false;
};
struct THardDevice
{
    int id = 0;
    int panel = 0;
    QString name;
    int dtype = 0;
    int addr = 0;
    bool inactive = false;
    bool sound = false;
};

// Rows in the orders of the data module's tables: controllers by NAME, ID;
// panels by PCONTROLLER, ADDR, PAR3, NAME, ID; devices by PPANEL, DTYPE, ADDR, ID.
struct THardRows
{
    QList<THardController> controllers;
    QList<THardPanel> panels;
    QList<THardDevice> devices;
};
THardRows ReadHardRows(FBDatabase *database);

enum class THardSource { None, Controllers, Panels, Devices };

struct THardNode
{
    QString caption;
    int pObject = 0;
    int objectType = 0;
    THardSource source = THardSource::None;
    TNodeTypes types;
    int imageKind = 0, imageSub = 0; // the object kind and sub-kind of the node's image
    int page = -1;                   // the page of the hardware view it opens
    std::vector<THardNode> children;
};

// The top-level nodes.
std::vector<THardNode> BuildHardTree(const THardRows &rows);

// The group part and the shown part of a controller's name ("group|name");
// an empty group puts the controller at the top level.
struct TControllerCaption
{
    QString group;
    QString caption;
};
TControllerCaption SplitControllerName(const QString &name);

// Where a device of a panel of the model hangs: directly under the panel,
// under its reader k (counted from 0), or nowhere.
struct TDevicePlace
{
    // UnderPanelLate: under the panel, but after the devices placed directly.
    enum Kind { Hidden, UnderPanel, UnderReader, UnderPanelLate } kind = Hidden;
    int reader = 0;
};
TDevicePlace PlaceDevice(int dtype, int ptype, int addr, int nR, int nI);

// The controllers a panel of a controller of the kind may move to: the
// top-level controller nodes (folders and what is in them are no targets),
// active, of a kind that takes the panel, in tree order.
struct TMoveTarget
{
    int controllerId;
    QString caption;
    int ctype;
};
QList<TMoveTarget> MoveTargets(const std::vector<THardNode> &roots, int currentKind);
