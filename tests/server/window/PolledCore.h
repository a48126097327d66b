#pragma once
// A Server core over the test's data module, polling controller 1 with its
// monitor socket on: what the diagnostics window's tests talk to.
#include "DM.h"
#include "ServerCore.h"
#include "WaitUntil.h"

#include <memory>

// Started; true once its line is open and its panels initialised.
inline bool StartPolledCore(TDM &dm, std::unique_ptr<TServerCore> &core)
{
    TServerCommandLine line;
    line.controllerTag = 1;
    line.socketOn = true;
    core = std::make_unique<TServerCore>(dm, line);
    core->Start();
    return waitUntil([&core] { return core->Line().Usable() && core->Cycle().doGetSN > 0; }, 30000);
}
