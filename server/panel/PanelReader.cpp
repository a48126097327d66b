#include "PanelReader.h"

#include "CommonKeys.h"
#include "CommonTexts.h"
#include "DM.h"
#include "KeyRows.h"
#include "ControllerPort.h"
#include "PanelMemory.h"
#include "SiteModel.h"
#include "TableNumbers.h"

#include <algorithm>

namespace {

constexpr int RowReading = 11, RowRead = 10, RowFailed = -10;
constexpr int TextReading = 7947;
constexpr int CmdMemoryRead = 111;
constexpr int KeyTypeWiegand = 1;
// The type-30 key table: the ordinary keys (area 20), then the guard keys (area 26).
constexpr int FirstKeyArea = 20, LastKeyArea = 26;
constexpr uint32_t NoKey = 0xFFFFFF;

} // namespace

TPanelReader::TPanelReader(TLineWorkHost &host, TDM &dm, TSiteModel &model, std::function<void()> betweenPanels)
    : m_host(host), m_dm(dm), m_model(model), m_betweenPanels(std::move(betweenPanels))
{
}

int TPanelReader::Read(int command, int pObject, int info)
{
    m_model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (!panel.Active || (pObject && panel.ID != pObject))
            return false;
        m_host.PostInfoEvent(RowReading, panel.ID, info, -1);
        m_host.Status(FormatStr(TextReading, {NameOf(panel.Name)}));
        const bool imports = (command == 10 || command == 12) && panel.PanelType == 30;
        if (imports && !ImportType30Keys(index))
            m_host.PostInfoEvent(RowFailed, panel.ID, info, -1);
        if (pObject)
            return true;
        if (m_betweenPanels)
            m_betweenPanels();
        return m_host.IsPaused();
    });
    m_host.PostInfoEvent(RowRead, pObject ? QVariant(pObject) : QVariant(-m_model.Controller[0]), info, -1);
    m_host.Status(QString());
    return 0;
}

bool TPanelReader::ImportType30Keys(int panelIndex)
{
    const auto first = gardix::memoryArea(FirstKeyArea, 30), last = gardix::memoryArea(LastKeyArea, 30);
    TDA da{};
    m_model.Tree.MakeDA(panelIndex, 0, da);
    TControllerPort &port = m_host.Port();
    if (!first || !last || !port.SetMode(da, TPanelMode::Admin)) {
        port.SetMode(da, TPanelMode::Work);
        return false;
    }
    QList<uint32_t> codes;
    bool ok = true;
    TDeviceRequest read;
    read.Cmd = CmdMemoryRead;
    read.Answer = CmdMemoryRead;
    for (uint32_t at = first->start; ok && at + 3 <= last->end; at += 4) {
        QByteArray request(4, 0); // bank 0, address, byte count
        request[1] = char(at & 0xFF), request[2] = char(at >> 8), request[3] = 4;
        uint8_t frame[9] = {};
        if (!port.Request(da, request, read, frame, sizeof frame)) {
            ok = false;
            break;
        }
        // The record follows the long frame's six head bytes.
        const uint32_t code = frame[6] | frame[7] << 8 | uint32_t(frame[8]) << 16;
        if (code != 0 && code != NoKey)
            codes.append(code);
    }
    ok = port.SetMode(da, TPanelMode::Work) && ok;
    // The keys read before a failed request join KEYS all the same.
    return addKeys(codes) && ok;
}

// The panel keeps the three-byte Wiegand-26 code that the writer stored;
// KEYS holds the key number of key type 1 (its frame, which the panel's
// events report) in the stored form of every key: top bit inverted.
bool TPanelReader::addKeys(const QList<uint32_t> &codes)
{
    if (codes.isEmpty())
        return true;
    QList<int> numbers;
    for (const uint32_t code : codes)
        numbers.append(StoredKeyCode(uint32_t(HID26ToInt(int(code)))));
    int added = 0;
    bool ok = true;
    try {
        const auto [low, high] = std::minmax_element(numbers.cbegin(), numbers.cend());
        QSet<int> known = KnownKeyNumbers(m_dm.Database, *low, *high);
        for (const int k : std::as_const(numbers)) {
            if (known.contains(k))
                continue;
            AppendKey(m_dm.Database, {k, GetKeyText(k, KeyTypeWiegand, 0), KeyTypeWiegand});
            known.insert(k);
            ++added;
        }
    } catch (const std::exception &) {
        ok = false;
    }
    if (added)
        m_dm.PutRefreshNumber(TableNumber::Keys, true);
    return ok;
}
