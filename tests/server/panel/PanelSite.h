/*
 * Starts an emulated panel of the chosen type and enters its counterpart, active and with ID 10,
 * in the site model. The address and port reported by the running line are copied into that
 * panel's parameters, so code given the port and the model can reach the emulator.
 */
#pragma once
// One emulated panel on a TCP line and a site model that reaches it.
#include "ControllerPort.h"
#include "ProtocolHarness.h"
#include "SiteModel.h"

#include <memory>
#include <string>

struct PanelSite
{
    static constexpr int Index = 5;

    // The line is started in the initialiser list, because the body needs its address.
    PanelSite(int panelType, const gardix::testing::EmulatorTrace &trace, std::vector<std::string> extra = {})
        : line(trace.with(withPanel(panelType, std::move(extra))))
    {
        const TDA da = line.device(Index);
        panel = model.Tree.PlacePanel(Index);
        panel->ID = 10;
        panel->PanelType = panelType;
        panel->Active = 1;
        panel->Params[0] = Index;
        panel->Params[6] = int32_t(da.IPAddr.S_addr);
        panel->Params[9] = da.IPPort;
    }

    static std::vector<std::string> withPanel(int type, std::vector<std::string> args)
    {
        // Index 5 and type 30 give "--panel 5:30", placed ahead of the caller's own arguments.
        args.insert(args.begin(), {"--panel", std::to_string(Index) + ":" + std::to_string(type)});
        return args;
    }

    gardix::testing::EmulatedTcpLine line;
    TGardixPort port;
    TSiteModel model;
    TParentPanel *panel = nullptr;
};
