#pragma once
// The Server's executor of queued panel commands: writing the site's
// configuration into the panels (commands 16 to 23, 25 and 34) and the
// commands to single devices of one panel, and reading the panels. On a
// portable-reader line TPortableReader takes the reading and writing
// commands first and passes the others on to this executor.
// The key activity check of the polling cycle runs here too.
#include "ConfigWriteMark.h"
#include "DeviceCommands.h"
#include "KeyActivity.h"
#include "LineContext.h"
#include "PanelWriter.h"

#include <functional>

class TServerCore;
class TDM;

class TPanelCommands : public TCommandExecutor
{
public:
    // Also takes the polling cycle's key activity check, until destroyed.
    TPanelCommands(TServerCore &core, TDM &dm);
    ~TPanelCommands() override;

    int ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos) override;
    int ExecuteDeviceCommand(TQueuedCommand &command) override;
    // A configuration write that the last process of this controller's
    // line left unfinished is queued again (or, its panel gone, answered
    // failed); run once the core has started.
    void ResumeInterruptedWrite();

private:
    // The line is held while the command runs.
    int held(int event, int pObject, const std::function<int()> &work);
    int read(int event, int pObject, int info);
    bool openMark();
    // The write marked on the disk while it runs.
    int write(const TConfigWriteMark::TCommand &command, int &pos);
    int writePanels(int event, int pObject, int info, int &pos);
    bool writeKeyTable(int panelIndex, int info);
    TPanelWriter writer();

    TServerCore &m_core;
    TDM &m_dm;
    TDeviceCommands m_devices;
    TKeyActivity m_activity;
    TConfigWriteMark m_mark;
};
