#include "PanelCommands.h"

#include "DM.h"
#include "PanelWriter.h"
#include "ServerCore.h"

namespace {

constexpr int PortableReaderLine = 7;
constexpr int NotNow = -1;

bool isWriteCommand(int event)
{
    return (event >= 16 && event <= 23) || event == 25 || event == 34;
}

} // namespace

int TPanelCommands::ExecutePanelCommand(int event, int pObject, int info, int, int &pos)
{
    TSiteModel &model = m_core.Model();
    if (!isWriteCommand(event) || model.ControllerType() == PortableReaderLine)
        return NotNow;
    m_core.Cycle().StopCOM();
    m_lists.Load(m_dm.Database);
    TPanelWriter::Hooks hooks{
        [this](int index) { m_core.Cycle().PollPanel(index, 0); },
        [this, &model](int index) {
            const TParentPanel *panel = model.Tree.PanelAt(index);
            return panel && model.PanelKeys.LoadPanelKeys(m_dm.Database, panel->ID, index, nullptr, false);
        },
    };
    TPanelWriter writer(m_core, model, m_core.Queue(), m_lists, std::move(hooks));
    const int result = writer.Write(event, pObject, info, pos);
    m_core.Cycle().StartCOM(false);
    return result;
}

int TPanelCommands::ExecuteDeviceCommand(TQueuedCommand &)
{
    return NotNow;
}
