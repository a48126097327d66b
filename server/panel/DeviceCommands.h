#pragma once
// Queued commands to one panel on the line that are not memory work: a key
// written, deactivated or removed, the key list reloaded, a key's
// anti-passback state, a guard zone armed or disarmed, outputs switched,
// the short service commands and the guard users of the keypads. The
// in-memory key list and the database's CKEYS state follow what the panel
// took.
#include "LineContext.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class TEventRecorder;
class TKeyTableRebuild;
struct TPanelKey;

class TDeviceCommands
{
public:
    static constexpr int Done = 0, Failed = 1, NotNow = -1;

    TDeviceCommands(TLineWorkHost &host, TDM &dm, TSiteModel &model, TEventRecorder &recorder);
    ~TDeviceCommands();

    // The queue's rule: 0 done, 1 or 2 failed (a try), -1 not yet possible.
    int Execute(const TQueuedCommand &command);

    // Writes a panel's key table, recomputed from the keys, into a panel
    // that keeps its keys in memory areas (panel index, the user who asked):
    // how a key gets its slot there, or leaves it. Whether the panel took it.
    std::function<bool(int panelIndex, int info)> writeKeyTable;

private:
    int writeKey(const TQueuedCommand &c, int failed);
    int removeKey(const TQueuedCommand &c, int failed);
    int reloadKeys(const TQueuedCommand &c);
    int antiPassback(const TQueuedCommand &c);
    int guardZone(const TQueuedCommand &c);
    int output(const TQueuedCommand &c);
    int uploadGuardUsers();
    static bool servesKeypad(const TPanelKey &key, const TDevice &keypad);
    bool writeGuardUser(int guard, int record, uint32_t value);

    TPanelKey *findOrAddSlot(int keyId, int info, bool writesKeyTable, int &slot, bool &failed);
    TPanelKey *slotAfterKeyTableWrite(int keyId, int info, int &slot, bool &failed);
    TPanelKey *addedSlot(int keyId, int &slot, bool &failed);
    bool reloadKey(TPanelKey &key);
    bool sendPIN(const TPanelKey &key, int slot);
    bool sendTimeZones(const TPanelKey &key, int slot, uint32_t tzWord);
    bool sendAccessBits(const TPanelKey &key, int slot, uint32_t tzWord, int bits);
    bool sendRemoval(const TPanelKey &key, int slot);
    bool type30KeyAdd(uint32_t w, bool guard);

    // One request to the panel: 1000 ms, 10 tries; a refusal coded `accepted`
    // (0: none) counts as done.
    bool request(uint8_t kind, int command, const QByteArray &data, uint16_t answer = 0, int accepted = 0);
    // The output's row, written for the user who gave the command.
    void journalOutput(int event, int commentType, int object, int user);

    TLineWorkHost &m_host;
    TDM &m_dm;
    TSiteModel &m_model;
    TEventRecorder &m_recorder;
    int m_index = 0;
    TParentPanel *m_panel = nullptr;
    TDA m_da{};
    // The key table row of a key that a panel of type 16 or 30 is taking now.
    std::unique_ptr<TKeyTableRebuild> m_keyRow;
};

// A key's guard user number as a keypad record: its eight decimal digits as
// BCD, moved up over F digits until the top digit is not 0 (1234 gives
// 0x1234FFFF); 0 stays 0.
uint32_t GuardUserRecord(int gid);

// The one-byte code a panel wants at the end of some requests (command 16,
// 8, 21, 64, 78, 166, and 20, 3, 4); 0 for a panel type that takes none.
uint8_t GuardByte(int command, int panelType);

