#pragma once
#include "ServerDiagHost.h"

#include <functional>

class TServerCore;
class TServerMaster;

// The diagnostics window's road into this process: the polling cycle's line
// holds, the panels' initialisation and re-test, device clocks at the
// controller's time, the line speeds, the monitor connections and, for a
// master, its children (master may answer null until the group is read).
TServerLineAccess ServerLineAccess(TServerCore &core, std::function<const TServerMaster *()> master = {});
