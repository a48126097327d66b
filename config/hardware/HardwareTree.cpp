/*
 * Turns the controller, panel and device rows of the database into the nodes of the hardware tree,
 * and picks the controllers a panel may move to. ReadHardRows loads the rows in the order of
 * display, which BuildHardTree keeps among siblings added in the same pass. The build goes from
 * controllers with their folders and ports to panels, devices and last sub-panels, because a
 * parent must have its index before a child is added. PlaceDevice decides where a device hangs,
 * and TTreeBuilder copies its flat list into nested nodes at the end.
 */
#include "HardwareTree.h"

#include "CommonBridge.h"
#include "CommonPanels.h"
#include "FBStatement.h"
#include "HardwareKinds.h"

#include <QHash>

namespace {

constexpr int objectGroup = -3, imageController = -4, imagePanel = 0, imageDevice = 1;
const char *const portCaptions[] = {"RS-485", "RS-485", "RS-232"};

// The tree while it is built: nodes by index, so that adding never moves a parent.
class TTreeBuilder
{
public:
    // A negative parent makes a root. The returned index is what later calls pass as the parent.
    int add(int parent, THardNode node)
    {
        // The entry goes in before the parent's list is taken, because growing m_nodes may move
        // its elements and leave an earlier reference to kids dangling.
        m_nodes.push_back({std::move(node), {}});
        const int index = int(m_nodes.size()) - 1;
        (parent < 0 ? m_roots : m_nodes[parent].kids).push_back(index);
        return index;
    }
    std::vector<THardNode> result() const
    {
        std::vector<THardNode> roots;
        for (int root : m_roots)
            roots.push_back(materialize(root));
        return roots;
    }

private:
    THardNode materialize(int index) const
    {
        // Children are copied depth first in the order they were added. The recursion ends because
        // a parent's index is always lower than its child's.
        THardNode node = m_nodes[index].node;
        for (int kid : m_nodes[index].kids)
            node.children.push_back(materialize(kid));
        return node;
    }
    struct TEntry
    {
        THardNode node;
        std::vector<int> kids;
    };
    std::vector<TEntry> m_nodes;
    std::vector<int> m_roots;
};

TNodeTypes markOf(bool inactive, bool sound)
{
    TNodeTypes types;
    if (inactive)
        types |= TNodeType::ntInactive;
    if (sound)
        types |= TNodeType::ntSound;
    return types;
}

THardNode panelNode(const THardPanel &panel)
{
    // The values are positional and must follow the order of THardNode's members. The third is the
    // id of the owner here and in deviceNode, but a negative type code for controllers, folders
    // and ports.
    return {panel.name, panel.id, panel.controller, THardSource::Panels, markOf(panel.inactive, panel.sound),
            imagePanel, panel.ptype, PanelPage(panel.ptype), {}};
}

THardNode deviceNode(const THardDevice &device)
{
    return {device.name, device.id, device.panel, THardSource::Devices, markOf(device.inactive, device.sound),
            imageDevice, device.dtype, DevicePage(device.dtype), {}};
}

struct TControllerNodes
{
    int node = -1;
    // -1 stands for no port node; only an Ethernet controller fills these.
    int ports[3] = {-1, -1, -1};
};

// A count of zero gives 0, the first reader, instead of a division by zero.
int divOrZero(int a, int b)
{
    return b > 0 ? a / b : 0;
}
// Adding b lifts a negative remainder: address 0 of a button with two readers gives -1 % 2 = -1,
// then 1.
int modOrZero(int a, int b)
{
    return b > 0 ? ((a % b) + b) % b : 0;
}
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

TControllerCaption SplitControllerName(const QString &name)
{
    // Only the first bar splits: "A|B|C" gives group A and caption B|C. A leading bar gives an
    // empty group, which leaves the controller at the root. The cut to 255 applies to split names
    // only.
    const int bar = int(name.indexOf(QLatin1Char('|')));
    if (bar < 0)
        return {QString(), name};
    return {name.left(bar), name.mid(bar + 1).left(255)};
}

// Works on numbers alone: the answer is a kind of place and a reader number, for which
// BuildHardTree finds the node. UnderPanelLate also means the panel, but after the devices put
// there directly. A device kind not listed is hidden.
TDevicePlace PlaceDevice(int dtype, int ptype, int addr, int nR, int nI)
{
    using P = TDevicePlace;
    const P panel{P::UnderPanel, 0}, hidden{P::Hidden, 0};
    const auto reader = [](int k) { return P{P::UnderReader, k}; };
    const bool wide = inRange(ptype, 32, 46);
    switch (dtype) {
    case dkReader: return panel;
    case dkIn:
        // The third port of each block belongs to the panel: with nI of 3, address 5 equals 1 * 3
        // + 2 and stays there, while address 4 goes to reader 1.
        if (ptype == 4)
            return nI > 0 && addr == divOrZero(addr, nI) * nI + 2 ? panel : reader(divOrZero(addr, nI));
        if (inRange(ptype, 20, 25))
            return panel;
        if (ptype == 30)
            return addr <= nI ? panel : reader(divOrZero(addr - nI - 1, nR));
        if (wide)
            return {P::UnderPanelLate, 0};
        return reader(divOrZero(addr, nI));
    case dkButton:
        if (ptype == 4)
            return nI > 0 && addr == divOrZero(addr, nI) * nI + 2 ? hidden : reader(divOrZero(addr, nI));
        if (inRange(ptype, 20, 25))
            return hidden;
        // With two readers, addresses 3 and 4, this model's button ports, give readers 0 and 1.
        if (ptype == 30)
            return reader(modOrZero(addr - 1, nR));
        if (wide)
            return {P::UnderPanelLate, 0};
        return reader(divOrZero(addr, nI));
    case dkOut:
        if (ptype == 14 || ptype == 15)
            return panel;
        if (ptype == 30)
            return addr < nR ? panel : reader(modOrZero(addr, nR));
        // With two readers, outputs 0 to 3 stay on the panel. Models 14, 15 and 30 have other
        // limits and must be settled before this test.
        if (addr < 2 * nR)
            return panel;
        if (wide)
            return hidden;
        // These models share outputs out in pairs: with two readers, 4 and 5 go to reader 0 and 6
        // and 7 to reader 1, while the last return alternates them.
        if (inRange(ptype, 20, 23) || ptype == 25)
            return reader(modOrZero(addr / 2, nR));
        return reader(modOrZero(addr, nR));
    case dkShleif: case dkPyronix: case dkVideoCam: case dkWeight: return panel;
    default: return hidden;
    }
}

std::vector<THardNode> BuildHardTree(const THardRows &rows)
{
    TTreeBuilder tree;
    QHash<QString, int> folders;
    QHash<int, TControllerNodes> controllers;
    for (const THardController &controller : rows.controllers) {
        const TControllerCaption caption = SplitControllerName(controller.name);
        int parent = -1;
        if (!caption.group.isEmpty()) {
            // The first controller of a group creates the folder and lends it its negated id,
            // which cannot equal a controller's own, as the ids read are above 0. Later
            // controllers with the same group text reuse the folder.
            if (!folders.contains(caption.group))
                folders.insert(caption.group, tree.add(-1, {caption.group, -controller.id, objectGroup,
                                                            THardSource::Controllers, TNodeType::ntGroup,
                                                            objectGroup, 0, -1, {}}));
            parent = folders.value(caption.group);
        }
        TControllerNodes &nodes = controllers[controller.id];
        nodes.node = tree.add(parent, {caption.caption, controller.id, -(1 + controller.ctype),
                                       THardSource::Controllers, TNodeType::ntGroupList, imageController,
                                       controller.ctype, ControllerPage(controller.ctype), {}});
        // The port nodes carry the controller's id, so their type codes, -15 to -17, are what
        // tells them from it and from each other.
        if (controller.ctype == ckEthernet)
            for (int port = 0; port < 3; ++port)
                nodes.ports[port] = tree.add(nodes.node, {QString::fromLatin1(portCaptions[port]), controller.id,
                                                          -(15 + port), THardSource::Controllers,
                                                          TNodeType::ntGroupList, imageController, -(1 + port),
                                                          hpControllerPort1 + port, {}});
    }

    QHash<int, int> panelNodes;
    QHash<int, int> panelTypes;
    for (const THardPanel &panel : rows.panels) {
        // Sub-panels wait for the last pass, as their parent may come later in the rows. A panel
        // of an unknown controller gets no node, and so its devices get none either.
        if (panel.parent >= 1 || !controllers.contains(panel.controller))
            continue;
        const TControllerNodes &nodes = controllers.value(panel.controller);
        int parent = nodes.node;
        // Parents -1 to -3 mean ports 0 to 2: -2 gives 2 - 1 = 1. The range is tested before the
        // index is used. On a controller without port nodes the panel stays on the controller
        // itself.
        if (panel.parent <= -1 && panel.parent >= -3 && nodes.ports[-panel.parent - 1] >= 0)
            parent = nodes.ports[-panel.parent - 1];
        panelNodes.insert(panel.id, tree.add(parent, panelNode(panel)));
        panelTypes.insert(panel.id, panel.ptype);
    }

    // Devices of the panels shown: first those directly under the panel, then
    // those under a reader of it.
    QHash<int, QList<int>> readers;
    // Holds pointers into rows.devices, which stay valid because rows is not changed during the
    // build.
    QList<std::pair<const THardDevice *, TDevicePlace>> late;
    const int app = CommonLibID();
    for (const THardDevice &device : rows.devices) {
        if (!panelNodes.contains(device.panel))
            continue;
        const int ptype = panelTypes.value(device.panel);
        const TDevicePlace place = PlaceDevice(device.dtype, ptype, device.addr, GetN_READER(app, ptype),
                                               GetN_IN(app, ptype));
        if (place.kind == TDevicePlace::UnderPanel) {
            const int node = tree.add(panelNodes.value(device.panel), deviceNode(device));
            // Kept in row order, so a reader number means a place in this list, not an address.
            if (device.dtype == dkReader)
                readers[device.panel].append(node);
        } else if (place.kind != TDevicePlace::Hidden) {
            late.append({&device, place});
        }
    }
    for (const auto &[device, place] : late) {
        const QList<int> &own = readers[device->panel];
        int parent = panelNodes.value(device->panel);
        // A number past the end falls to the last reader: number 3 with two readers gives the
        // second. Without readers the device goes under the panel.
        if (place.kind == TDevicePlace::UnderReader && !own.isEmpty())
            parent = own.value(place.reader, own.last());
        tree.add(parent, deviceNode(*device));
    }

    // Sub-panels under the panel they stand behind, with all their devices.
    for (const THardPanel &panel : rows.panels) {
        if (panel.parent < 1 || !panelNodes.contains(panel.parent))
            continue;
        const int node = tree.add(panelNodes.value(panel.parent), panelNode(panel));
        // Registered so that a later row can stand behind this sub-panel in turn. The device pass
        // is already over, so its devices are added here, directly under it and without
        // PlaceDevice.
        panelNodes.insert(panel.id, node);
        for (const THardDevice &device : rows.devices)
            if (device.panel == panel.id)
                tree.add(node, deviceNode(device));
    }
    return tree.result();
}

THardRows ReadHardRows(FBDatabase *database)
{
    // In each query below the order of columns, the indices of r and the members being filled must
    // change together.
    THardRows rows;
    for (const QVariantList &r :
         FBQueryRows(database, QStringLiteral("SELECT ID, NAME, CTYPE FROM CONTROLS WHERE ID > 0 ORDER BY NAME, ID"))
             .rows)
        rows.controllers.append({r[0].toInt(), r[1].toString(), r[2].toInt()});
    // SOUND is reduced to 0 or 1 in the query, so the sound itself is not fetched.
    for (const QVariantList &r :
         FBQueryRows(database, QStringLiteral("SELECT ID, PCONTROLLER, NAME, PTYPE, PAR3, PAR1, "
                                              "IIF(SOUND IS NULL, 0, 1) FROM PANELS WHERE ID > 0 "
                                              "ORDER BY PCONTROLLER, ADDR, PAR3, NAME, ID"))
             .rows)
        rows.panels.append({r[0].toInt(), r[1].toInt(), r[2].toString(), r[3].toInt(), r[4].toInt(),
                            r[5].toInt() != 0, r[6].toInt() != 0});
    // Within a panel the order is kind, then address, so readers arrive by address and
    // BuildHardTree's reader number k finds the k-th of them.
    for (const QVariantList &r :
         FBQueryRows(database, QStringLiteral("SELECT ID, PPANEL, NAME, DTYPE, ADDR, PAR1, "
                                              "IIF(SOUND IS NULL, 0, 1) FROM PDEVICES WHERE ID > 0 "
                                              "ORDER BY PPANEL, DTYPE, ADDR, ID"))
             .rows)
        rows.devices.append({r[0].toInt(), r[1].toInt(), r[2].toString(), r[3].toInt(), r[4].toInt(),
                             r[5].toInt() != 0, r[6].toInt() != 0});
    return rows;
}

QList<TMoveTarget> MoveTargets(const std::vector<THardNode> &roots, int currentKind)
{
    QList<TMoveTarget> targets;
    // Only the nodes passed in are tested; their children are not visited.
    for (const THardNode &node : roots) {
        // A folder's object type equals an Ethernet controller's: its mark tells them apart.
        if (node.source != THardSource::Controllers || node.types.testFlag(TNodeType::ntGroup)
            || node.types.testFlag(TNodeType::ntInactive))
            continue;
        // Undoes the -(1 + ctype) of BuildHardTree: an object type of -6 gives 6 - 1 = 5.
        const int ctype = -node.objectType - 1;
        if (CanMoveToController(currentKind, ctype))
            targets.append({node.pObject, node.caption, ctype});
    }
    return targets;
}
