#pragma once
// A Server core (CoreFixture) whose queued commands the panel executor
// carries out, as in the program.
#include "CoreFixture.h"
#include "PanelCommands.h"

#include <memory>

class ExecutorFixture : public gardix::testing::CoreFixture
{
protected:
    void TearDown() override
    {
        if (core)
            core->SetCommandExecutor(nullptr);
        commands.reset(); // before the core it hooks into
        CoreFixture::TearDown();
    }
    // The core over the site with these rows, the executor hooked in; it
    // returns once panel 1 answers.
    void startWithExecutor(const QStringList &moreRows = {})
    {
        startCore(moreRows);
        commands = std::make_unique<TPanelCommands>(*core, dm);
        core->SetCommandExecutor(commands.get());
        ASSERT_TRUE(waitFor([this] {
            const TParentPanel *panel = core->Model().Tree.PanelAt(1);
            return core->Line().Usable() && panel && panel->Active;
        }));
    }

    std::unique_ptr<TPanelCommands> commands;
};
