#pragma once
// The work area of one panel while its memory is written: the parameter
// block read from the panel, the new block the written parts fill in, and
// the fingerprint tests that decide which parts are written.
#include "ControllerPort.h"
#include "GXTypes.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TSiteModel;
struct TPanelKey;
struct TSiteLists;

class TPanelParams
{
public:
    using Block = std::array<uint32_t, 8>;

    // today: the date in the controller's time zone (holidays from it on count).
    TPanelParams(TControllerPort &port, TSiteModel &model, TSiteLists &lists, int panelIndex, int command, bool force,
                 const QDate &today);

    // Reads the panel's block and enters administration mode; the new block
    // starts empty. False when either fails.
    bool ReadPanelParams();
    // Zero words of the new block take the panel's; whether the blocks differ.
    bool MergePanelParams();
    // Writes the merged block when it differs from the panel's.
    bool WritePanelParams();
    bool HardResetPanel();

    // Whether a part must be written: forced, or its fingerprint (computed
    // once per work area) differs from the panel's word.
    bool ConfigChanged();
    bool KeysChanged();
    bool PINsChanged();
    bool TZIntsChanged();
    bool AccessTZChanged();
    bool AccessBitsChanged();
    bool HolidaysChanged();
    bool APBResetDue() const;
    // A part was written: its fingerprint goes into the new block. Parts
    // only looked at keep the panel's word, so that a part another part
    // depends on is not taken as written.
    void MarkWritten(int word);
    // The model behind a fingerprint changed: the next test computes it anew.
    void Forget(int word);
    // The key table the keys are to be written from while it is not yet the
    // model's list (nullptr: the model's list).
    void UseKeyTable(const std::vector<TPanelKey> *keys) { m_keyTable = keys; }

    int PanelIndex() const { return m_panelIndex; }
    const QDate &Today() const { return m_today; }
    TDA DA() const;

    Block PanelBlock{};
    Block NewBlock{};

private:
    bool changed(int word, const std::function<uint32_t()> &fingerprint);

    const std::vector<TPanelKey> *m_keyTable = nullptr;
    Block m_computed{};
    std::array<bool, 8> m_known{};
    TControllerPort &m_port;
    TSiteModel &m_model;
    TSiteLists &m_lists;
    int m_panelIndex;
    int m_command;
    bool m_force;
    QDate m_today;
};
