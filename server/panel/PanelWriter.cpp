/*
 * Writes the panels for a queued command, or the key table of a single panel. Each panel gets its
 * own TPanelParams: its parameter block is read, the parts the command covers are sent if their
 * fingerprints differ, and the merged block is written last. A failure on the way leaves the old
 * words in the panel, so the next command finds the difference again. Key codes are replaced while
 * the panel's key count is 0, which fixes the order of steps in writeKeyAreas.
 */
#include "PanelWriter.h"

#include "CommonTexts.h"
#include "ConfigImage.h"
#include "ConfigWriter.h"
#include "KeyImages.h"
#include "PanelFingerprints.h"
#include "PanelKeys.h"
#include "SiteLists.h"
#include "PanelFamilies.h"
#include "PanelParams.h"
#include "SiteModel.h"

#include <initializer_list>

namespace {

constexpr int RowWriting = 34, RowWritten = 16;
constexpr int TextKeysCleared = 7945, TextKeysLoaded = 7946, TextDraining = 7948;
// The commands that write the key codes; 17 also writes the keys' access.
constexpr std::initializer_list<int> KeyCommands = {16, 17, 18};
constexpr int KeyTableWrite = 17;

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
        // Returning false moves on to the next panel, returning true ends the walk.
        if (!panel.Active || (pObject && panel.ID != pObject))
            return false;
        ok = writePanel(command, index, info, queuePos, force);
        // The first failure ends the command, and panels after it are not tried. If no active
        // panel matches, ok is still true and the command is answered as done.
        return !ok || pObject != 0 || m_host.IsPaused();
    });
    const int row = doneRow(command);
    const QVariant object = pObject ? QVariant(pObject) : QVariant(-m_model.Controller[0]);
    // A negative row reports failure: command 17 ends with 16 or -16, command 22 with 22 or -22.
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
    // The block is written only if all parts went through, so no fingerprint is stored for a write
    // that stopped halfway.
    return writeParts(command, panel, work, info, queuePos) && work.WritePanelParams();
}

bool TPanelWriter::WriteKeyTable(int panelIndex)
{
    TParentPanel *panel = m_model.Tree.PanelAt(panelIndex);
    if (!panel)
        return false;
    // Unforced, and run as command 17 without the configuration step: only the key and access
    // areas whose fingerprints call for it are sent. No information rows are posted; the caller
    // gets the result instead.
    TPanelParams work(m_host.Port(), m_model, m_lists, panelIndex, KeyTableWrite, false,
                      m_host.ControllerTime().date());
    return work.ReadPanelParams() && writeKeyParts(KeyTableWrite, *panel, work) && work.WritePanelParams();
}

bool TPanelWriter::writeParts(int command, TParentPanel &panel, TPanelParams &work, int info, int &queuePos)
{
    const int index = work.PanelIndex();
    // The configuration goes first because sending it restarts the panel.
    if (isOneOf(command, {16, 34}) && work.ConfigChanged()) {
        TConfigWriter writer(m_host.Port(), m_model, m_queue, index, [this](const QString &s) { m_host.Status(s); });
        if (!writer.Send(BuildConfigImage(panel), info, queuePos, m_host.Ticks()))
            return false;
        work.MarkWritten(pwConfig);
        // The restart leaves work mode: the rest is written in administration mode.
        if (!m_host.Port().SetMode(work.DA(), TPanelMode::Admin))
            return false;
    }
    return writeKeyParts(command, panel, work);
}

// A write of the keys recomputes the panel's key table from the keys: a key
// issued, changed or taken out of use since the last write, and every key
// of a new panel, reach the panel.
bool TPanelWriter::writeKeyParts(int command, TParentPanel &panel, TPanelParams &work)
{
    // A panel type without key areas counts as written, so the command can still store its
    // configuration fingerprint.
    if (!gardix::device::TakesKeyAreas(panel.PanelType))
        return true;
    std::unique_ptr<TKeyTableRebuild> table;
    // For other commands, or without the hook, table stays null and the tests and images use the
    // model's present list.
    if (isOneOf(command, KeyCommands) && m_hooks.rebuildKeys) {
        table = m_hooks.rebuildKeys(work.PanelIndex());
        work.UseKeyTable(&table->Keys());
    }
    const bool written = writeKeyAreas(command, panel, work, table.get());
    // The work area outlives the table, which is destroyed when this method returns, so the
    // pointer must not stay behind.
    work.UseKeyTable(nullptr);
    // A table the panel did not take leaves the model with the one it holds.
    if (!written && table && m_hooks.reloadKeys)
        m_hooks.reloadKeys(work.PanelIndex());
    return written;
}

bool TPanelWriter::writeKeyAreas(int command, TParentPanel &panel, TPanelParams &work, TKeyTableRebuild *table)
{
    const int type = panel.PanelType;
    const bool keyCommand = isOneOf(command, KeyCommands);
    // Kept from before prepareKeys, which makes the work area forget the fingerprint; the commit
    // further down depends on this first answer.
    const bool keysChanged = keyCommand && work.KeysChanged();
    if (keysChanged && !prepareKeys(panel, work, table))
        return false;
    // Equal codes do not mean equal PINs or access levels. The new table is installed so that the
    // tests below see those, and committed at once because the panel needs no switch of its key
    // count.
    if (!keysChanged && table) {
        // The panel holds these codes in these slots already.
        table->Install();
        table->Commit();
    }
    static const std::vector<TPanelKey> none;
    // Fetched after the table was installed; taken earlier, it would give the images the previous
    // keys.
    const std::vector<TPanelKey> *list = m_model.PanelKeys.List(work.PanelIndex());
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
    // PINs are stored by slot, so new key codes need them written again even if their own hash is
    // equal. The part's own test stands first in these conditions: skipped by a short circuit, it
    // would leave MarkWritten without a fingerprint.
    if (keyCommand && (work.PINsChanged() || work.KeysChanged()) && !write(AreaPINs, pwPINs))
        return false;
    if (isOneOf(command, {16, 19, 25}) && work.TZIntsChanged()
        && !writeCounted(AreaTimeZones, pwTZInts, TPanelValue::TimeZoneCount))
        return false;
    // Changed intervals rewrite this area too. Commands 17 and 20 do not send the intervals
    // themselves, so that word stays old and a later command 19 still writes them.
    if (isOneOf(command, {16, 17, 19, 20})
        && (work.AccessTZChanged() || work.TZIntsChanged() || work.KeysChanged()) && !write(AreaAccessTZ, pwAccessTZ))
        return false;
    if (isOneOf(command, {16, 17, 20, 21}) && (work.AccessBitsChanged() || work.KeysChanged())
        && !write(AreaAccessBits, pwAccessBits))
        return false;
    // The anti-passback area has no fingerprint word, hence -1.
    if (ClearsAPBByArea(type) && isOneOf(command, {16, 17, 22})
        && (work.APBResetDue() || work.AccessBitsChanged() || work.KeysChanged()) && !write(AreaAPB, -1))
        return false;
    // The count follows the codes, PINs and access areas, so the panel does not start using a
    // table that is only partly written.
    if (isOneOf(command, {16, 17, 18, 20, 21}) && work.KeysChanged()) {
        if (!setCount(work, TPanelValue::KeyCount, int(source.Keys.size())))
            return false;
        // From here on the panel uses the new table.
        if (keysChanged && table)
            table->Commit();
    }
    if (isOneOf(command, {16, 23}) && work.HolidaysChanged()
        && !writeCounted(AreaHolidays, pwHolidays, TPanelValue::HolidayCount))
        return false;
    return true;
}

// The panel stops using its keys (count 0) while the table is replaced; its
// events are read before and after, so that each names a key of the table
// it was recorded with.
bool TPanelWriter::prepareKeys(TParentPanel &panel, TPanelParams &work, TKeyTableRebuild *table)
{
    const int index = work.PanelIndex();
    status(TextDraining, panel);
    if (m_hooks.drainEvents)
        m_hooks.drainEvents(index);
    if (!setCount(work, TPanelValue::KeyCount, 0))
        return false;
    // The second read fetches events recorded between the first one and the moment the count
    // became 0. It has to come before Install, while the model still holds the old table.
    if (m_hooks.drainEvents)
        m_hooks.drainEvents(index);
    status(TextKeysCleared, panel);
    if (table)
        table->Install();
    work.Forget(pwKeys); // the new list is hashed anew
    status(TextKeysLoaded, panel);
    // The areas are written in administration mode, so it is entered again after the event reads.
    return m_host.Port().SetMode(work.DA(), TPanelMode::Admin);
}

bool TPanelWriter::writeArea(TPanelParams &work, int panelType, int number, const QByteArray &bytes, int word)
{
    // An empty image sends nothing but still counts as written, so its fingerprint is stored and
    // the part is not tried again each time.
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
