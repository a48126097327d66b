#pragma once
// A program's data module with its table datasets on a private copy of the
// template database, with a private settings and cache folder.
#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

class ObjectsFixture : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = 6,
                         .appRegKey = QStringLiteral("Software\\Gardix\\Test"),
                         .cacheFolder = settings.path() + QStringLiteral("/cache/")});
        dm.Connect(db.params());
        tables = std::make_unique<TDMTables>(dm);
    }
    void TearDown() override
    {
        tables.reset();
        dm.Disconnect();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TDMTables> tables;
};
