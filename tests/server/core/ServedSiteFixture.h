#pragma once
// A started Server core over the small site of SiteFixture.h: controller 1,
// served as a hosted child, so that no start and end rows need wading through.
#include "AppState.h"
#include "DM.h"
#include "PrivateSettings.h"
#include "ServerCore.h"
#include "SiteFixture.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

#include <memory>

class ServedSiteTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        SeedSite(db);
        dm.Connect(db.params());
        TServerCommandLine line;
        line.controllerTag = 1;
        line.hostWindow = 1;
        core = std::make_unique<TServerCore>(dm, line);
        core->Start();
    }
    void TearDown() override
    {
        core->Stop();
        core.reset();
        dm.Disconnect();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TServerCore> core;
};
