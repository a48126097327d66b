#include "ConfigWriter.h"

#include "CommandQueue.h"
#include "CommonTexts.h"
#include "LineContext.h"
#include "SiteModel.h"

#include <algorithm>

namespace {

constexpr int CommandGuardUsers = 24;
constexpr int KindDevice = 1;
constexpr int TextWriting = 7940, TextChecking = 7941;

} // namespace

TConfigWriter::TConfigWriter(TControllerPort &port, TSiteModel &model, TCommandQueue &queue, int panelIndex,
                             StatusSink status)
    : m_port(port), m_model(model), m_queue(queue), m_panelIndex(panelIndex), m_status(std::move(status))
{
}

bool TConfigWriter::Send(const TConfigImage &image, int user, int &queuePos, qint64 nowMs)
{
    if (!Pass(image, false, user, queuePos, nowMs) || !Pass(image, true, user, queuePos, nowMs))
        return false;
    TDA da{};
    m_model.Tree.MakeDA(m_panelIndex, 0, da);
    if (!m_port.HardReset(da)) {
        m_failure = QStringLiteral("restart");
        return false;
    }
    return true;
}

// The guard users follow every configuration: what was queued for single
// devices of the panel is dropped and one upload takes its place.
void TConfigWriter::requeueGuardUsers(int user, int &queuePos, qint64 nowMs)
{
    auto &commands = m_queue.Commands();
    int index = 0;
    std::erase_if(commands, [&](const TQueuedCommand &c) {
        const bool drop = c.Kind == KindDevice && c.Panel == m_panelIndex;
        if (drop && index <= queuePos)
            --queuePos;
        ++index;
        return drop;
    });
    m_queue.QueueCommand(CommandGuardUsers, user, -1, KindDevice, m_panelIndex, 0, 0, nowMs);
}

bool TConfigWriter::Pass(const TConfigImage &image, bool check, int user, int &queuePos, qint64 nowMs)
{
    m_failure.clear();
    if (m_status) {
        const TParentPanel *panel = m_model.Tree.PanelAt(m_panelIndex);
        m_status(FormatStr(check ? TextChecking : TextWriting, {panel ? NameOf(panel->Name) : QString()}));
    }
    requeueGuardUsers(user, queuePos, nowMs);
    for (int i = 0; i < image.Steps.size(); ++i) {
        const TImageStep &s = image.Steps[i];
        if (check && OverwrittenLater(image, i))
            continue;
        if (!step(s, PlacedBytes(image, i), image.PanelType, check)) {
            m_failure = s.Area ? QStringLiteral("area %1").arg(s.Area)
                               : QStringLiteral("request %1").arg(check ? s.CheckCommand : s.Command);
            return false;
        }
    }
    return true;
}

// bytes: what the panel holds at the step's place after it (an area that
// shares its place with an earlier one keeps the earlier one's bytes past
// its own end).
bool TConfigWriter::step(const TImageStep &s, const QByteArray &bytes, int panelType, bool check)
{
    TDA da{};
    m_model.Tree.MakeDA(m_panelIndex, 0, da);
    if (!s.Area) {
        if (check)
            return !s.CheckCommand || m_port.Request(da, s.CheckCommand, s.CheckData);
        return m_port.Request(da, s.Command, s.Data);
    }
    return SendArea(m_port, da, panelType, s.Area, bytes, check);
}
