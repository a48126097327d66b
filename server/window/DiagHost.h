#pragma once
#include <QString>
#include <QStringList>

#include "GXTypes.h"

class TControllerTree;
class TPanelKeys;

// What the diagnostics window may ask of the server that hosts it: the line
// (taken and given back around the window's own exchanges), the panels and
// their keys, the line speeds, the names of its controller and children.
// "child" is a master's child index; -1 is the process's own controller.
class TDiagHost
{
public:
    virtual ~TDiagHost() = default;

    // The polling lets go of the line, and takes it back (running a tick that
    // fell into the held time when refresh is set); the count of holders.
    virtual void StopCOM() = 0;
    virtual void StartCOM(bool refresh) = 0;
    virtual int LineHolds() const = 0;

    // The panels are tested again at the next cycle.
    virtual void RefreshPanelsSoon() = 0;
    virtual bool InitPanels(int panelId) = 0;

    // RS-232 and RS-485 line speeds; a child's as it last reported them.
    virtual void SetSerialSpeed(int speed) = 0;
    virtual int SerialSpeed(int child) const = 0;
    virtual int NetSpeed(int child) const = 0;

    // The controller's (or a child's) name; a null text when there is none.
    virtual QString ControllerName(int child) const = 0;
    virtual int ChildCount() const = 0;
    // Monitor connections; -1 without a socket server.
    virtual int MonitorConnections() const = 0;

    // The model; either may be null before a controller is loaded.
    virtual TControllerTree *Tree() = 0;
    virtual TPanelKeys *PanelKeys() = 0;
    virtual QString AccessLevelName(int id) const = 0;
    virtual QString UserName(int id) const = 0;

    // The panels the site configures on the line that the tree does not
    // hold as panels of the line (switched off, or behind another panel),
    // each as "parent;text": the index of the panel it hangs under (0: the
    // line itself) and the node's text with the panel's state.
    virtual QStringList OtherPanels() { return {}; }

    // The journal row that announces a reading of a panel's events.
    virtual void JournalPanelRead(int panelAddr) = 0;
    // Sets a device's clock to the controller's time and journals it; the
    // protocol library's result (-1 done, 0 failed).
    virtual int SetDeviceClock(TDA &da) = 0;
};
