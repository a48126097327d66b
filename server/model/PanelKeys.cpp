/*
 * Keeps one key list per panel index, filled from the database's key table, and recomputes that
 * table for a panel. Rows pass through fillKey, and slotIn sizes a list within the panel's memory,
 * for loading and for EnsurePanelKeySlot alike. The pointers handed out point into vectors, so
 * growing, reloading or installing a list invalidates them. TKeyTableRebuild recomputes and reads
 * back in its constructor; the model and the database change only when its owner calls Install and
 * Commit, which are independent of each other.
 */
#include "PanelKeys.h"

#include "CommonConvert.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "PanelMemory.h"
#include "ReferenceLists.h"
#include "KeySql.h"

#include <limits>

namespace {

constexpr int GrowBy = 100;

// The digits of the key types a panel stores, by panel type; empty: none.
QString keyTypesOf(int panelType)
{
    // An empty result makes TKeyTableRebuild skip the recomputing statement.
    switch (panelType) {
    case 11: return QString();
    case 16: return QStringLiteral("06");
    case 30: return QStringLiteral("01");
    default: return QStringLiteral("012534");
    }
}

// Panels that number their keys themselves keep them in the order read.
bool countsSlots(int panelType)
{
    return panelType == 16 || panelType == 30;
}

int intOf(const FBStatement &row, const char *column)
{
    // A column the query does not select reads as 0, just like a NULL, so one reader serves
    // queries with different columns.
    const int index = row.columnIndex(QLatin1String(column));
    return index >= 0 && !row.isNull(index) ? row.asInt(index) : 0;
}

QString textOf(const FBStatement &row, const char *column, int size)
{
    const int index = row.columnIndex(QLatin1String(column));
    return index >= 0 ? row.asString(index).left(size) : QString();
}

QDateTime momentOf(const FBStatement &row, const char *column)
{
    const int index = row.columnIndex(QLatin1String(column));
    return index >= 0 ? row.asDateTime(index) : QDateTime();
}

bool flagOf(const FBStatement &row, const char *column)
{
    return StrToBool(textOf(row, column, 10));
}

void fillCard(TCardKey &card, const FBStatement &row)
{
    card.LTabN = intOf(row, "LTABN");
    card.LName1 = textOf(row, "LNAME1", 25);
    card.LName2 = textOf(row, "LNAME2", 15);
    card.LName3 = textOf(row, "LNAME3", 30);
    card.PGroup = intOf(row, "PGROUP");
    card.PFirm = intOf(row, "PFIRM");
    card.PDepartment = intOf(row, "PDEPARTMENT");
    card.LGroup = textOf(row, "LGROUP", 50);
    card.LFirm = textOf(row, "LFIRM", 50);
    card.LDepartment = textOf(row, "LDEPARTMENT", 50);
    card.LPost = textOf(row, "LPOST", 100);
    card.DCreate = momentOf(row, "DCREATE");
    card.DModify = momentOf(row, "DMODIFY");
    card.DPhoto = momentOf(row, "DPHOTO");
    card.DSound = momentOf(row, "DSOUND");
    card.DFields = momentOf(row, "DFIELDS");
    card.DDivorce = momentOf(row, "DDIVORCE");
    card.WeightMin = intOf(row, "RES4");
    card.WeightMax = intOf(row, "RES5");
}

// A slot of a list, growing it first (to slot + grow entries, within the
// panel's memory); nullptr for a slot beyond that memory.
TPanelKey *slotIn(std::vector<TPanelKey> &list, int panelId, int capacity, int grow, int slot)
{
    // Checked before growing, so a bad slot number never enlarges the list.
    if (slot < 0 || slot >= capacity)
        return nullptr;
    if (int(list.size()) <= slot) {
        const size_t oldSize = list.size();
        // The sum is taken in 64 bits, as capacity may be the largest int. Slot 200 with grow 100
        // asks for 300 entries, but a capacity of 250 limits it to 250; as slot is below capacity
        // and grow counts as at least 1, the slot always fits.
        list.resize(size_t(std::min<int64_t>(int64_t(slot) + std::max(grow, 1), capacity)));
        // Only the new entries get the panel's ID; their KeyID stays 0, which marks them as empty
        // slots.
        for (size_t i = oldSize; i < list.size(); ++i)
            list[i].PanelID = panelId;
    }
    return &list[size_t(slot)];
}

} // namespace

int PanelKeyCapacity(int panelType)
{
    constexpr int CodeBytes = 4;
    // Type 30 spans areas 20 to 26, other types use area 17 alone.
    const auto first = gardix::memoryArea(panelType == 30 ? 20 : 17, panelType);
    const auto last = gardix::memoryArea(panelType == 30 ? 26 : 17, panelType);
    if (!first || !last)
        return std::numeric_limits<int>::max();
    // The end address is inclusive, hence the + 1: an area from 0 to 4095 gives 4096 / 4 = 1024
    // slots.
    return int((last->end - first->start + 1) / CodeBytes);
}

std::vector<TPanelKey> *TPanelKeys::List(int panelIndex)
{
    return panelIndex >= 0 && panelIndex < int(m_lists.size()) ? &m_lists[panelIndex] : nullptr;
}

void TPanelKeys::fillKey(TPanelKey &key, const FBStatement &row) const
{
    key.KeyID = intOf(row, "PKEY");
    // Flipping the top bit turns an LKEY of 5 into 0x80000005, which is -2147483643 as an int.
    // FindKeySlotByK compares with this form, so its callers must pass the flipped code.
    key.K = int(uint32_t(intOf(row, "LKEY")) ^ 0x80000000u);
    key.KeyName = textOf(row, "LKEYNAME", 50);
    key.KeyType = intOf(row, "LKEYTYPE");
    key.StopCard = flagOf(row, "STOPCARD");
    key.APB = flagOf(row, "APB");
    key.Use = intOf(row, "USE");
    // Not read from the row: refreshing a key in place drops the moment it held.
    key.DTAPB = QDateTime();
    key.PIN = intOf(row, "PIN");
    key.ALevelID = intOf(row, "PALEVEL");
    key.DFrom = momentOf(row, "DFROM");
    key.DTo = momentOf(row, "DTO");
    key.Active = intOf(row, "PAR1") != 0;
    key.Guard = intOf(row, "PAR2") != 0;
    key.GLevelID = intOf(row, "PGLEVEL");
    key.GID = intOf(row, "PAR3");
    key.CardType = intOf(row, "CARDTYPE");
    key.MaketID = intOf(row, "PMAKET");
    key.GetKey = intOf(row, "PAR4") > 0;
    // The ID column wins whenever the query has it, even when it is NULL; PCARD is read only when
    // there is no such column.
    const int idColumn = row.columnIndex(QStringLiteral("ID"));
    const int cardColumn = idColumn >= 0 ? idColumn : row.columnIndex(QStringLiteral("PCARD"));
    key.CardID = cardColumn >= 0 && !row.isNull(cardColumn) ? QVariant(row.asInt(cardColumn)) : QVariant();
    // Keeps the rule that CardKey is set only while CardID is not null.
    if (key.CardID.isNull()) {
        key.CardKey.reset();
        return;
    }
    // An existing summary is refilled in place, so copies of the key that share the pointer see
    // the new values too.
    if (!key.CardKey)
        key.CardKey = std::make_shared<TCardKey>();
    fillCard(*key.CardKey, row);
}

bool TPanelKeys::LoadPanelKeys(FBDatabase &db, int panelIndex, TPanelKey *key)
{
    const TParentPanel *panel = m_tree.PanelAt(panelIndex);
    if (!panel)
        return false;
    // PanelAt found a panel, so panelIndex lies within PanelList, and after this also within
    // m_lists.
    if (m_lists.size() < m_tree.PanelList.size())
        m_lists.resize(m_tree.PanelList.size());
    if (!key) {
        FBTransaction transaction(&db, FBTransaction::readParams());
        transaction.start();
        readList(transaction, *panel, m_lists[size_t(panelIndex)]);
        transaction.commit();
        return true;
    }
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    // Writes to the caller's key, which may be an entry of a list or a separate object; its KeyID
    // must be set beforehand.
    const bool found = readKey(transaction, *panel, *key);
    transaction.commit();
    return found;
}

bool TPanelKeys::readKey(FBTransaction &transaction, const TParentPanel &panel, TPanelKey &key) const
{
    // Panels of type 11 keep every card's keys, not a stored list: not served here.
    if (panel.PanelType == 11)
        return false;
    bool found = false;
    // When no row comes back the key keeps its old contents, and only the result tells.
    ReadRows(transaction, KeySql::PanelKeys(true, KeySql::PanelKeyOrder::None), {panel.ID, key.KeyID},
             [&](FBStatement &row) {
                 found = true;
                 fillKey(key, row);
             });
    return found;
}

void TPanelKeys::readList(FBTransaction &transaction, const TParentPanel &panel, std::vector<TPanelKey> &list) const
{
    // Emptied before the type is tested, so a panel of type 11 ends up with an empty list.
    list.clear();
    const int type = panel.PanelType;
    if (type == 11)
        return;
    const int capacity = PanelKeyCapacity(type);
    const QString sql =
        KeySql::PanelKeys(false, countsSlots(type) ? KeySql::PanelKeyOrder::None : KeySql::PanelKeyOrder::BySlot);
    int filled = 0;
    ReadRows(transaction, sql, {panel.ID}, [&](FBStatement &row) {
        // Self-numbering panels take the next free slot in row order; the others take the slot
        // from N. Rows with N 0 and 3 give four entries, of which 1 and 2 stay empty.
        const int slot = countsSlots(type) ? filled : intOf(row, "N");
        TPanelKey *target = slotIn(list, panel.ID, capacity, GrowBy, slot);
        if (!target)
            return; // beyond the panel's key memory: it cannot hold the key
        fillKey(*target, row);
        filled = std::max(filled, slot + 1);
    });
    // Cuts off the spare entries slotIn added, so the list ends at its last filled slot.
    list.resize(size_t(filled));
}

TPanelKey *TPanelKeys::EnsurePanelKeySlot(int panelId, int panelIndex, int grow, int slot)
{
    const TParentPanel *panel = m_tree.PanelAt(panelIndex);
    // Without a panel in the tree its type is unknown, so no memory limit applies.
    const int capacity = panel ? PanelKeyCapacity(panel->PanelType) : std::numeric_limits<int>::max();
    if (panelIndex < 0)
        return nullptr;
    if (int(m_lists.size()) <= panelIndex)
        m_lists.resize(size_t(panelIndex) + 1);
    return slotIn(m_lists[size_t(panelIndex)], panelId, capacity, grow, slot);
}

int TPanelKeys::findSlot(int panelIndex, const std::function<bool(const TPanelKey &)> &match) const
{
    if (panelIndex < 0 || panelIndex >= int(m_lists.size()))
        return -1;
    const std::vector<TPanelKey> &list = m_lists[panelIndex];
    // The first match wins. Empty slots are compared too, so a search for KeyID 0 finds the first
    // empty one.
    for (size_t i = 0; i < list.size(); ++i)
        if (match(list[i]))
            return int(i);
    return -1;
}

int TPanelKeys::FindKeySlotByID(int panelIndex, int keyId) const
{
    return findSlot(panelIndex, [keyId](const TPanelKey &k) { return k.KeyID == keyId; });
}

int TPanelKeys::FindKeySlotByK(int panelIndex, int code) const
{
    return findSlot(panelIndex, [code](const TPanelKey &k) { return k.K == code; });
}

int TPanelKeys::FindKeySlotByCard(int panelIndex, int cardId) const
{
    // A null CardID would convert to 0, so without the test card 0 would match keys that have no
    // card.
    return findSlot(panelIndex, [cardId](const TPanelKey &k) { return !k.CardID.isNull() && k.CardID.toInt() == cardId; });
}

TPanelKey *TPanelKeys::GetPanelKey(int panelAddr, int key)
{
    int slot = -1;
    int index = panelAddr;
    // A negative key is a slot counted from 1: key -5 with panelAddr 3 or -3 is slot 4 of panel 3.
    // A positive key 70 is a KeyID with panelAddr 3 and a code K with -3.
    if (key < 0) {
        index = std::abs(panelAddr);
        slot = -key - 1;
    } else if (key > 0 && panelAddr > 0) {
        slot = FindKeySlotByID(panelAddr, key);
    } else if (key > 0 && panelAddr < 0) {
        index = -panelAddr;
        slot = FindKeySlotByK(index, key);
    }
    // Shared check for all three ways: a slot of -1 from a failed search, or one past the list's
    // end, gives nullptr.
    std::vector<TPanelKey> *list = List(index);
    return list && slot >= 0 && slot < int(list->size()) ? &(*list)[slot] : nullptr;
}

void FillKeyFacts(TJournalEvent &event, const TPanelKey &key)
{
    event.pKey = key.KeyID;
    event.pCard = key.CardID.isNull() ? 0 : key.CardID.toInt();
    event.pALevel = key.ALevelID;
    event.pGLevel = key.GLevelID;
    event.pCardType = key.CardType;
    event.dFrom = key.DFrom;
    event.dTo = key.DTo;
    event.pMaket = key.MaketID;
}

TPanelKey *TPanelKeys::KeyAt(const std::optional<TKeyRef> &ref)
{
    std::vector<TPanelKey> *list = ref ? List(ref->panel) : nullptr;
    // A reference holds numbers and not a pointer, so it is checked against the list's present
    // size on each call.
    return list && ref->slot >= 0 && ref->slot < int(list->size()) ? &(*list)[size_t(ref->slot)] : nullptr;
}

TCardKey *TPanelKeys::GetPanelCard(int panelAddr, int card)
{
    if (panelAddr == 0) {
        // Starts at 1 because calling itself with 0 would recurse without end.
        for (int i = 1; i < int(m_lists.size()); ++i)
            if (TCardKey *found = GetPanelCard(i, card))
                return found;
        return nullptr;
    }
    if (card <= 0)
        return nullptr;
    if (panelAddr > 0) {
        const int slot = FindKeySlotByCard(panelAddr, card);
        // A found slot proves that panelAddr lies within m_lists, since findSlot checks it.
        return slot >= 0 ? m_lists[panelAddr][slot].CardKey.get() : nullptr;
    }
    // A device: its panel's list. The caller's current references survive the search.
    const PParentPanel panel = m_tree.CurPanel;
    const PDevice device = m_tree.CurDevice;
    const PChildPanel child = m_tree.CurChild;
    // Params[0] of the device's panel serves as the list index for the nested call. It is read
    // while CurPanel still names the found panel, before the references are restored.
    TCardKey *found = m_tree.FindDeviceByID(-panelAddr) ? GetPanelCard(m_tree.CurPanel->Params[0], card) : nullptr;
    m_tree.CurPanel = panel;
    m_tree.CurDevice = device;
    m_tree.CurChild = child;
    return found;
}

TKeyTableRebuild::TKeyTableRebuild(TPanelKeys &keys, FBDatabase &db, const TParentPanel &panel, int panelIndex,
                                   std::optional<int> forKey)
    : m_owner(keys), m_panelIndex(panelIndex), m_transaction(std::make_unique<FBTransaction>(&db))
{
    m_transaction->start();
    const QString keyTypes = keyTypesOf(panel.PanelType);
    // Panels without stored key types skip only the recomputing; the rows are still read below.
    if (!keyTypes.isEmpty()) {
        FBStatement statement(&db, m_transaction.get());
        statement.setSQL(KeySql::CreatePanelKeys());
        statement.setParam(0, panel.ID);
        // The panel's ID goes in a second time as text with a space on each side: 12 becomes " 12
        // ".
        statement.setParam(1, QStringLiteral(" %1 ").arg(panel.ID));
        statement.setParam(2, keyTypes);
        statement.setParam(3, forKey ? QVariant(*forKey) : QVariant());
        statement.execute();
    }
    if (!forKey) {
        // Read in the same transaction, which sees the rows just written although they are not
        // committed.
        keys.readList(*m_transaction, panel, m_keys);
        return;
    }
    TPanelKey key;
    key.PanelID = panel.ID;
    // readKey looks the row up by KeyID, so it must be set first. If no row is found, Keys() stays
    // empty.
    key.KeyID = *forKey;
    if (keys.readKey(*m_transaction, panel, key))
        m_keys.push_back(key);
}

// Defined here and not in the header, where FBTransaction is only declared: unique_ptr needs the
// complete type to delete it.
TKeyTableRebuild::~TKeyTableRebuild() = default;

void TKeyTableRebuild::Install()
{
    if (int(m_owner.m_lists.size()) <= m_panelIndex)
        m_owner.m_lists.resize(size_t(m_panelIndex) + 1);
    // Copied, not moved, so Keys() stays usable afterwards. The panel's whole list is replaced,
    // and after a rebuild with forKey m_keys has one entry at most.
    m_owner.m_lists[size_t(m_panelIndex)] = m_keys;
}

void TKeyTableRebuild::Commit()
{
    // Until this call the new rows are visible only inside this object's transaction.
    m_transaction->commit();
}
