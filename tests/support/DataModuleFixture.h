#pragma once
#include "DM.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

// A client program's data module connected to a private copy of the template
// database, as the program connects at its start: no operator logged in yet.
class DataModuleFixture : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    // Reports: a client program that reads the journal.
    static constexpr int ClientAppIndex = 6;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ClientAppIndex});
        dm.Connect(db.params());
    }
    void TearDown() override { dm.Disconnect(); }

    TemplateDatabase db;
    TDM dm;
};
