#include "PanelWriter.h"

#include "CommonTexts.h"
#include "ConfigImage.h"
#include "ConfigWriter.h"
#include "KeyImages.h"
#include "PanelFingerprints.h"
#include "SiteLists.h"
#include "PanelFamilies.h"
#include "PanelParams.h"
#include "SiteModel.h"

#include <initializer_list>

namespace {

constexpr int RowWriting = 34, RowWritten = 16;
constexpr int TextKeysCleared = 7945, TextKeysLoaded = 7946, TextDraining = 7948;

bool isOneOf(int command, std::initializer_list<int> commands)
{
    for (int c : commands)
        if (c == command)
            return true;
    return false;
}

// Commands 22 and 25 answer with their own code.
int doneRow(int command) { return command == 22 || command == 25 ? command : RowWritten; }

} // namespace

TPanelWriter::TPanelWriter(TLineWorkHost &host, TSiteModel &model, TCommandQueue &queue, TSiteLists &lists,
                           Hooks hooks)
    : m_host(host), m_model(model), m_queue(queue), m_lists(lists), m_hooks(std::move(hooks))
{
}

int TPanelWriter::Write(int command, int pObject, int info, int &queuePos, bool force)
{
    bool ok = true;
    m_model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (!panel.Active || (pObject && panel.ID != pObject))
            return false;
        ok = writePanel(command, index, info, queuePos, force);
        return !ok || pObject != 0 || m_host.IsPaused();
    });
    const int row = doneRow(command);
    const QVariant object = pObject ? QVariant(pObject) : QVariant(-m_model.Controller[0]);
    m_host.PostInfoEvent(ok ? row : -row, object, info, -1);
    m_host.Status(QString());
    return 0;
}

bool TPanelWriter::writePanel(int command, int panelIndex, int info, int &queuePos, bool force)
{
    TParentPanel &panel = *m_model.Tree.PanelAt(panelIndex);
    if (command != 22 && command != 25)
        m_host.PostInfoEvent(RowWriting, panel.ID, info, -1);
    TPanelParams work(m_host.Port(), m_model, m_lists, panelIndex, command, force, m_host.ControllerTime().date());
    if (!work.ReadPanelParams())
        return false;
    return writeParts(command, panel, work, info, queuePos) && work.WritePanelParams();
}

bool TPanelWriter::writeParts(int command, TParentPanel &panel, TPanelParams &work, int info, int &queuePos)
{
    const int type = panel.PanelType;
    const int index = work.PanelIndex();
    if (isOneOf(command, {16, 34}) && work.ConfigChanged()) {
        TConfigWriter writer(m_host.Port(), m_model, m_queue, index, [this](const QString &s) { m_host.Status(s); });
        if (!writer.Send(BuildConfigImage(panel), info, queuePos, m_host.Ticks()))
            return false;
        work.MarkWritten(pwConfig);
        // The restart leaves work mode: the rest is written in administration mode.
        if (!m_host.Port().SetMode(work.DA(), TPanelMode::Admin))
            return false;
    }
    if (!gardix::device::TakesKeyAreas(type))
        return true;
    const bool keyCommand = isOneOf(command, {16, 17, 18});
    if (keyCommand && work.KeysChanged() && !prepareKeys(panel, work))
        return false;
    static const std::vector<TPanelKey> none;
    const std::vector<TPanelKey> *list = m_model.PanelKeys.List(index);
    const TPanelImageSource source{panel, list ? *list : none, m_lists, work.Today()};
    const auto write = [&](TKeyArea area, int word) {
        return writeArea(work, type, area, KeyAreaImage(area, source).Bytes, word);
    };
    const auto writeCounted = [&](TKeyArea area, int word, TPanelValue kind) {
        const TAreaImage image = KeyAreaImage(area, source);
        return writeArea(work, type, area, image.Bytes, word) && setCount(work, kind, image.Count);
    };
    if (keyCommand && work.KeysChanged() && !write(AreaKeys, pwKeys))
        return false;
    if (keyCommand && (work.PINsChanged() || work.KeysChanged()) && !write(AreaPINs, pwPINs))
        return false;
    if (isOneOf(command, {16, 19, 25}) && work.TZIntsChanged()
        && !writeCounted(AreaTimeZones, pwTZInts, TPanelValue::TimeZoneCount))
        return false;
    if (isOneOf(command, {16, 17, 19, 20})
        && (work.AccessTZChanged() || work.TZIntsChanged() || work.KeysChanged()) && !write(AreaAccessTZ, pwAccessTZ))
        return false;
    if (isOneOf(command, {16, 17, 20, 21}) && (work.AccessBitsChanged() || work.KeysChanged())
        && !write(AreaAccessBits, pwAccessBits))
        return false;
    if (ClearsAPBByArea(type) && isOneOf(command, {16, 17, 22})
        && (work.APBResetDue() || work.AccessBitsChanged() || work.KeysChanged()) && !write(AreaAPB, -1))
        return false;
    if (isOneOf(command, {16, 17, 18, 20, 21}) && work.KeysChanged()
        && !setCount(work, TPanelValue::KeyCount, int(source.Keys.size())))
        return false;
    if (isOneOf(command, {16, 23}) && work.HolidaysChanged()
        && !writeCounted(AreaHolidays, pwHolidays, TPanelValue::HolidayCount))
        return false;
    return true;
}

// The panel stops using its keys (count 0) while the list is replaced; when
// the reloaded list turns out unchanged, the old count is put back.
bool TPanelWriter::prepareKeys(TParentPanel &panel, TPanelParams &work)
{
    const int index = work.PanelIndex();
    status(TextDraining, panel);
    if (m_hooks.drainEvents)
        m_hooks.drainEvents(index);
    int32_t oldCount = 0;
    if (!m_host.Port().ReadValue(work.DA(), TPanelValue::KeyCount, oldCount)
        || !setCount(work, TPanelValue::KeyCount, 0))
        return false;
    if (m_hooks.drainEvents)
        m_hooks.drainEvents(index);
    status(TextKeysCleared, panel);
    if (m_hooks.reloadKeys && !m_hooks.reloadKeys(index))
        return false;
    work.Forget(pwKeys); // the reloaded list is hashed anew
    if (!work.KeysChanged() && !setCount(work, TPanelValue::KeyCount, oldCount))
        return false;
    status(TextKeysLoaded, panel);
    return m_host.Port().SetMode(work.DA(), TPanelMode::Admin);
}

bool TPanelWriter::writeArea(TPanelParams &work, int panelType, int number, const QByteArray &bytes, int word)
{
    if (!bytes.isEmpty() && !SendArea(m_host.Port(), work.DA(), panelType, number, bytes, false))
        return false;
    if (word >= 0)
        work.MarkWritten(word);
    return true;
}

bool TPanelWriter::setCount(TPanelParams &work, TPanelValue kind, int32_t value)
{
    return m_host.Port().WriteValue(work.DA(), kind, value);
}

void TPanelWriter::status(int text, const TParentPanel &panel)
{
    m_host.Status(FormatStr(text, {NameOf(panel.Name)}));
}
