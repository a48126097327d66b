#pragma once
#include "ControllerTree.h"
#include "MonitorRecord.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class FBDatabase;
class FBStatement;
class FBTransaction;

// One key as a panel stores it; its position in the panel's list is its
// slot in the panel's memory.
struct TPanelKey
{
    int PanelID = 0;
    int KeyID = 0;          // 0 = empty slot
    int K = 0;              // the key code with its top bit inverted, as the panel stores it
    QString KeyName;
    int KeyType = 0;
    bool StopCard = false;
    int Use = 0;
    bool APB = false;
    QDateTime DTAPB;
    QVariant CardID;        // null: no card
    int PIN = 0;
    int ALevelID = 0;
    QDateTime DFrom, DTo;
    bool Active = false;
    int GLevelID = 0;
    int GID = 0;
    int CardType = 0;
    int MaketID = 0;
    bool Guard = false;
    bool GetKey = false;
    std::shared_ptr<TCardKey> CardKey; // set while CardID is not null
};

// What a key says of the events that name it: its ID, card, levels, card
// type, validity and card layout.
void FillKeyFacts(TJournalEvent &event, const TPanelKey &key);

// How many key slots a panel of that type holds in its memory (its key-code
// area; the key table for type 30); no limit for a panel without key memory.
int PanelKeyCapacity(int panelType);

// The key lists of the controller's panels, one per panel index.
class TPanelKeys
{
public:
    explicit TPanelKeys(TControllerTree &tree) : m_tree(tree) {}

    // The whole list of a panel (key nullptr) or one key refreshed in place
    // (its KeyID names the row), as the panel's key table (PKEYS) holds it.
    // One key: whether its row was found; the whole list: whether the panel
    // is in the tree. Raises the database's errors.
    bool LoadPanelKeys(FBDatabase &db, int panelIndex, TPanelKey *key);

    int FindKeySlotByID(int panelIndex, int keyId) const;
    int FindKeySlotByK(int panelIndex, int k) const;
    int FindKeySlotByCard(int panelIndex, int cardId) const;

    // Key < 0: slot -Key-1 of panel |PanelAddr|; Key > 0: by KeyID in panel
    // PanelAddr > 0, by code K in panel -PanelAddr; otherwise nullptr.
    TPanelKey *GetPanelKey(int panelAddr, int key);
    // The key a reference names; nullptr without a reference or for a slot
    // the panel's list does not hold.
    TPanelKey *KeyAt(const std::optional<TKeyRef> &ref);
    // The card summary of a panel's key with that card; PanelAddr 0 searches
    // every panel, PanelAddr < 0 the panel of device -PanelAddr.
    TCardKey *GetPanelCard(int panelAddr, int card);
    // Slot of a panel's list, growing it (to slot + grow entries) first;
    // nullptr for a slot the panel's memory does not hold.
    TPanelKey *EnsurePanelKeySlot(int panelId, int panelIndex, int grow, int slot);

    std::vector<TPanelKey> *List(int panelIndex);
    void Clear() { m_lists.clear(); }

private:
    friend class TKeyTableRebuild;

    int findSlot(int panelIndex, const std::function<bool(const TPanelKey &)> &match) const;
    void fillKey(TPanelKey &key, const FBStatement &row) const;
    // The panel's whole list, or one key's row, as the transaction sees the key table.
    void readList(FBTransaction &transaction, const TParentPanel &panel, std::vector<TPanelKey> &list) const;
    bool readKey(FBTransaction &transaction, const TParentPanel &panel, TPanelKey &key) const;

    TControllerTree &m_tree;
    std::vector<std::vector<TPanelKey>> m_lists;
};

// A panel's key table recomputed from the keys (every key of the panel's
// key types that is in use and not barred from the panel, in the order of
// its number), or only the row of one key. The new rows stay in a
// transaction of their own, and the model keeps the panel's old list,
// until the panel holds them: a write that fails leaves both telling what
// the panel still has, so the keys it lacks show as not yet in it.
class TKeyTableRebuild
{
public:
    // forKey: the one key whose row is recomputed (Keys() holds it, or
    // nothing when the panel may not use it). Raises the database's errors.
    TKeyTableRebuild(TPanelKeys &keys, FBDatabase &db, const TParentPanel &panel, int panelIndex,
                     std::optional<int> forKey = std::nullopt);
    ~TKeyTableRebuild();
    TKeyTableRebuild(const TKeyTableRebuild &) = delete;
    TKeyTableRebuild &operator=(const TKeyTableRebuild &) = delete;

    const std::vector<TPanelKey> &Keys() const { return m_keys; }
    // The model's list of the panel becomes the new table.
    void Install();
    // The new table's rows become the database's.
    void Commit();

private:
    TPanelKeys &m_owner;
    int m_panelIndex;
    std::unique_ptr<FBTransaction> m_transaction;
    std::vector<TPanelKey> m_keys;
};
