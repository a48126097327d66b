#include "PanelCommands.h"

#include "CommandQueue.h"
#include "DM.h"
#include "PanelKeys.h"
#include "PanelReader.h"
#include "PanelWriter.h"
#include "PortableReader.h"
#include "ServerCore.h"

#include <QScopeGuard>
#include <QStandardPaths>

namespace {

constexpr int NotNow = -1;
// The write that gives keys their slots: the keys with their access.
constexpr int KeyTableCommand = 17;

bool isReadCommand(int event) { return event == 10 || event == 11 || event == 12 || event == 15; }

bool isWriteCommand(int event)
{
    return (event >= 16 && event <= 23) || event == 25 || event == 34;
}

} // namespace

TPanelCommands::TPanelCommands(TServerCore &core, TDM &dm)
    : m_core(core), m_dm(dm), m_devices(core, dm, core.Model(), core.Recorder()),
      m_activity(core, dm, core.Model(), core.Queue())
{
    core.Cycle().SetKeyActivityCheck([this](const QDateTime &now) { return m_activity.CheckKeyActivity(now); });
    m_devices.writeKeyTable = [this](int panelIndex, int info) { return writeKeyTable(panelIndex, info); };
}

TPanelCommands::~TPanelCommands()
{
    m_core.Cycle().SetKeyActivityCheck(nullptr);
}

int TPanelCommands::ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos)
{
    TSiteModel &model = m_core.Model();
    const bool portableReader = model.ControllerType() == PortableReaderLine;
    if (isReadCommand(event) && (!portableReader || event == 12))
        return held(event, pObject, [&] { return read(event, pObject, info); });
    if (isWriteCommand(event) && !portableReader)
        return held(event, pObject, [&] { return write({event, pObject, info, misc}, pos); });
    return NotNow;
}

// Panels given up as silent get one more chance first; a full reading or
// writing works on the panels as the database has them now.
int TPanelCommands::held(int event, int pObject, const std::function<int()> &work)
{
    m_core.Cycle().StopCOM();
    m_core.Cycle().PanelInit().RefreshPanels(pObject);
    if (event == 10 || event == 11 || event == 16 || event == 34)
        m_core.RebuildModel();
    const int result = work();
    m_core.Cycle().StartCOM(false);
    return result;
}

int TPanelCommands::read(int event, int pObject, int info)
{
    TPanelReader reader(m_core, m_dm, m_core.Model(), [this] { m_core.Cycle().Tick(0, false); });
    return reader.Read(event, pObject, info);
}

void TPanelCommands::ResumeInterruptedWrite()
{
    if (!openMark())
        return;
    const std::optional<TConfigWriteMark::TCommand> left = m_mark.Left();
    if (!left)
        return;
    m_core.Status(QStringLiteral("Запись конфигурации была прервана: она выполняется заново"));
    const size_t queued = m_core.Queue().Commands().size();
    m_core.DispatchCommand(left->event, left->info, left->misc, left->pObject);
    if (m_core.Queue().Commands().size() > queued)
        return;
    // The panel is no longer served here: its client learns the write failed.
    m_core.PostInfoEvent(CommandFailedRow(left->event), left->pObject != 0 ? left->pObject : -m_core.curController(),
                         left->info, -1);
    m_mark.Clear();
}

bool TPanelCommands::openMark()
{
    if (m_core.curController() <= 0)
        return false;
    m_mark.Open(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), m_core.curController());
    return true;
}

int TPanelCommands::write(const TConfigWriteMark::TCommand &command, int &pos)
{
    if (openMark() && !m_mark.Set(command))
        m_core.Status(QStringLiteral("Не удалось сохранить отметку о записи конфигурации"));
    const int result = writePanels(command.event, command.pObject, command.info, pos);
    m_mark.Clear();
    return result;
}

int TPanelCommands::writePanels(int event, int pObject, int info, int &pos)
{
    return writer().Write(event, pObject, info, pos);
}

// A key that has no slot in a panel's key table yet, or has one no longer:
// the table is recomputed and written into the panel (marked on the disk
// like any write, since the panel does without its keys meanwhile).
bool TPanelCommands::writeKeyTable(int panelIndex, int info)
{
    const TParentPanel *panel = m_core.Model().Tree.PanelAt(panelIndex);
    if (!panel)
        return false;
    if (openMark() && !m_mark.Set({KeyTableCommand, panel->ID, info, 0}))
        m_core.Status(QStringLiteral("Не удалось сохранить отметку о записи конфигурации"));
    m_core.Cycle().StopCOM();
    const auto resume = qScopeGuard([this] { m_core.Cycle().StartCOM(false); });
    const bool written = writer().WriteKeyTable(panelIndex);
    m_mark.Clear();
    return written;
}

// The images are built from the lists as the database has them now: a
// change that came just before the command may not have reached the model.
TPanelWriter TPanelCommands::writer()
{
    TSiteModel &model = m_core.Model();
    model.Lists.LoadPanelImages(m_dm.Database);
    TPanelWriter::Hooks hooks{
        [this](int index) { m_core.Cycle().PollPanel(index, 0); },
        [this, &model](int index) {
            return std::make_unique<TKeyTableRebuild>(model.PanelKeys, m_dm.Database, *model.Tree.PanelAt(index),
                                                      index);
        },
        [this, &model](int index) {
            const TParentPanel *panel = model.Tree.PanelAt(index);
            return panel && model.PanelKeys.LoadPanelKeys(m_dm.Database, index, nullptr);
        },
    };
    return TPanelWriter(m_core, model, m_core.Queue(), model.Lists, std::move(hooks));
}

int TPanelCommands::ExecuteDeviceCommand(TQueuedCommand &command)
{
    return m_devices.Execute(command);
}
