#pragma once
// The Server's executor of queued panel commands: writing the site's
// configuration into the panels (commands 16 to 23, 25 and 34). Reading
// panels, the portable reader and the commands to single devices are not
// carried out here yet: they answer "not now" and wait, as without an
// executor.
#include "LineContext.h"
#include "PanelLists.h"

class TServerCore;
class TDM;

class TPanelCommands : public TCommandExecutor
{
public:
    TPanelCommands(TServerCore &core, TDM &dm) : m_core(core), m_dm(dm) {}

    int ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos) override;
    int ExecuteDeviceCommand(TQueuedCommand &command) override;

private:
    TServerCore &m_core;
    TDM &m_dm;
    TPanelLists m_lists;
};
