/*
 * Decides which parts of one panel's memory need writing and collects the fingerprints of those
 * written. ReadPanelParams must come first, since the tests compare with the block it reads;
 * WritePanelParams comes last, so that the panel's words change only after the parts themselves
 * were written.
 */
#include "PanelParams.h"

#include "PanelFingerprints.h"
#include "SiteLists.h"
#include "SiteModel.h"

// Command 22 resets the anti-passback states whatever the fingerprints say.
constexpr int CommandResetAPB = 22;

TPanelParams::TPanelParams(TControllerPort &port, TSiteModel &model, TSiteLists &lists, int panelIndex, int command,
                           bool force, const QDate &today)
    : m_port(port), m_model(model), m_lists(lists), m_panelIndex(panelIndex), m_command(command), m_force(force),
      m_today(today)
{
}

TDA TPanelParams::DA() const
{
    TDA da{};
    m_model.Tree.MakeDA(m_panelIndex, 0, da);
    return da;
}

bool TPanelParams::ReadPanelParams()
{
    // Zero in the new block means "not written", which is what MergePanelParams relies on.
    NewBlock.fill(0);
    m_known.fill(false);
    const TDA da = DA();
    return m_port.ReadBlock(da, PanelBlock) && m_port.SetMode(da, TPanelMode::Admin);
}

bool TPanelParams::MergePanelParams()
{
    for (size_t i = 0; i < NewBlock.size(); ++i)
        if (NewBlock[i] == 0)
            NewBlock[i] = PanelBlock[i];
    return NewBlock != PanelBlock;
}

bool TPanelParams::WritePanelParams()
{
    if (!MergePanelParams())
        return true;
    return m_port.WriteBlock(DA(), NewBlock);
}

bool TPanelParams::HardResetPanel()
{
    return m_port.HardReset(DA());
}

bool TPanelParams::changed(int word, const std::function<uint32_t()> &fingerprint)
{
    // The comparison is with PanelBlock, which MarkWritten leaves alone. A part therefore still
    // tests as changed after it was written, and TPanelWriter uses that to write the parts
    // depending on it.
    if (!m_known[word]) {
        m_computed[word] = fingerprint();
        m_known[word] = true;
    }
    // The fingerprint is computed even when the write is forced, because MarkWritten needs it.
    return m_force || m_computed[word] != PanelBlock[word];
}

void TPanelParams::MarkWritten(int word)
{
    // A part whose test has not run has no fingerprint to store, and the panel's word stays.
    if (m_known[word])
        NewBlock[word] = m_computed[word];
}

void TPanelParams::Forget(int word)
{
    m_known[word] = false;
}

bool TPanelParams::ConfigChanged()
{
    return changed(pwConfig, [this] { return ConfigFingerprint(m_model.Tree.PanelAt(m_panelIndex)); });
}

bool TPanelParams::KeysChanged()
{
    return changed(pwKeys, [this] {
        return KeysFingerprint(m_keyTable ? m_keyTable : m_model.PanelKeys.List(m_panelIndex));
    });
}

bool TPanelParams::PINsChanged()
{
    return changed(pwPINs, [this] { return PINsFingerprint(m_model.PanelKeys.List(m_panelIndex)); });
}

bool TPanelParams::TZIntsChanged()
{
    return changed(pwTZInts, [this] { return TZIntsFingerprint(m_lists.TZInts); });
}

bool TPanelParams::AccessTZChanged()
{
    return changed(pwAccessTZ, [this] {
        return AccessTZFingerprint(m_model.Tree.PanelAt(m_panelIndex), m_model.PanelKeys.List(m_panelIndex),
                                   m_lists.ALDevices);
    });
}

bool TPanelParams::AccessBitsChanged()
{
    return changed(pwAccessBits, [this] {
        return AccessBitsFingerprint(m_model.Tree.PanelAt(m_panelIndex), m_model.PanelKeys.List(m_panelIndex),
                                     m_lists.ALDevices);
    });
}

bool TPanelParams::HolidaysChanged()
{
    // The test also dates the holidays in m_lists, so it has to run before the holiday image is
    // built from them.
    return changed(pwHolidays, [this] { return HolidaysFingerprint(m_lists.Holids, m_today); });
}

bool TPanelParams::APBResetDue() const
{
    return m_force || m_command == CommandResetAPB;
}
