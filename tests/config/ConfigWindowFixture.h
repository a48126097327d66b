#pragma once
#include "ClientWindowFixture.h"
#include "FormMain.h"

// The configurator's main window on a private copy of the template database.
class ConfigWindowFixture : public ClientWindowFixture<TFormMain>
{
public:
    ConfigWindowFixture() : ClientWindowFixture(4) {}
};
