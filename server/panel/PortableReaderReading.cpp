#include "PortableReaderReading.h"

#include "CommonBridge.h"
#include "CommonConvert.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "DeviceConstants.h"
#include "DynSQL.h"
#include "JournalRows.h"
#include "KeyRows.h"
#include "LineTime.h"
#include "ReferenceLists.h"
#include "ServerCore.h"
#include "TableNumbers.h"
#include "KeySql.h"
#include "PanelSql.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int RowReading = 11, RowRead = 10, RowFailed = -10, RowEventsRead = 15, RowEventsFailed = -15;
constexpr int ReadEventsCommand = 15;
constexpr int ReaderEvent = 91;
constexpr int NoteType = 15, SetUpType = 30;
constexpr int ReadingText = 7942, PreparingKeysText = 7948, ReadingEventText = 7949, EventText = 7950;
constexpr int NewText = 9903;
constexpr int ReadingProgress = 8; // the expected duration of reading the settings
constexpr int PointKeyUse = 4, SecondSpecialUse = 5;
using gardix::device::ReaderMaxEvents;
constexpr int TouchMemoryKeys = 3;
constexpr int FailureBeeps = 3;
constexpr quint32 StoredTopBit = 0x80000000u;
// A touch journaled again within this many ms of a journal row is that row.
constexpr int DuplicateWindowMs = 9;

// The code KEYS keeps for a key number: its low 32 bits with the top bit set.
int storedCode(quint64 number)
{
    return int(quint32(number) | StoredTopBit);
}

bool blank(const uint8_t *bytes, int count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; })
           || std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

// The owner's card as the settings name it (bytes 17 to 20 of the block).
int settingsCard(const TReaderParams &params)
{
    int card = 0;
    std::memcpy(&card, params.GuardKey + 1, sizeof card);
    return card;
}

int commentTypeOf(bool found, bool stop, int use)
{
    if (!found)
        return 195;
    if (stop)
        return 192;
    if (use == PointKeyUse)
        return 191;
    if (use == SecondSpecialUse)
        return 193;
    return 194;
}

} // namespace

TPortableReaderReading::TPortableReaderReading(TPortableReader &reader, TServerCore &core, TDM &dm)
    : m_reader(reader), m_core(core), m_dm(dm)
{
}

void TPortableReaderReading::SortByTime(QList<TEvent> &events)
{
    std::stable_sort(events.begin(), events.end(), [](const TEvent &a, const TEvent &b) { return a.time < b.time; });
}

int TPortableReaderReading::Read(int command, int pObject, int info, int misc)
{
    m_info = info;
    const int failedRow = command == ReadEventsCommand ? RowEventsFailed : RowFailed;
    int result = 0;
    const std::optional<TPortableReader::TFound> present = m_reader.PresentReader(info, misc, failedRow, result);
    if (!present)
        return result;
    const TPortableReader::TFound &found = *present;
    // Events are the present reader's: they never go to another reader's panel.
    if (found.object.isNull() || found.object.toInt() == 0 || (pObject && pObject != found.object.toInt())) {
        m_core.PostInfoEvent(failedRow, pObject ? pObject : -m_core.Model().Controller[0], info, -1);
        return 0;
    }
    TReaderParams params{};
    bool done = readSettings(found, params);
    if (done && command != ReadEventsCommand)
        keepMode(found, params);
    if (done && command != 11)
        done = readEvents(found, params, misc);
    if (done) {
        m_core.PostInfoEvent(misc ? RowRead : RowEventsRead, misc ? QVariant(found.object) : QVariant(0), info, -1);
        m_reader.Beep(1);
    } else {
        m_core.PostInfoEvent(misc ? RowFailed : failedRow, found.object, info, -1);
        m_reader.Beep(FailureBeeps);
    }
    m_reader.ShowStatus(QString());
    return 0;
}

bool TPortableReaderReading::readSettings(const TPortableReader::TFound &found, TReaderParams &params)
{
    m_core.PostInfoEvent(RowReading, found.object, m_info, -1);
    m_reader.ShowStatus(FormatStr(ReadingText, {found.name}), ReadingProgress);
    const bool read = m_core.Port().ReadReader(m_reader.ReaderDA(), params);
    m_core.PostInfoEvent(RowReading, 0, m_info, -1);
    return read;
}

// The panel's PAR2 follows the reader's mode byte.
void TPortableReaderReading::keepMode(const TPortableReader::TFound &found, const TReaderParams &params)
{
    TParentPanel *panel = m_core.Model().Tree.PanelAt(found.index);
    if (!panel || panel->Params[2] == params.ReadInterval)
        return;
    panel->Params[2] = params.ReadInterval;
    RunOneOff(&m_dm.Database, PanelSql::SetReadInterval(),
              {int(params.ReadInterval), found.object});
    m_dm.PutRefreshNumber(TableNumber::Panels, true);
}

bool TPortableReaderReading::readEvents(const TPortableReader::TFound &found, const TReaderParams &params, int misc)
{
    m_core.PostInfoEvent(RowEventsRead, found.object, m_info, -1);
    // A reader is emptied only after every event it held reached the journal.
    return JournalHeld(found, params, misc) && resetMemory(found, params);
}

bool TPortableReaderReading::JournalHeld(const TPortableReader::TFound &found, const TReaderParams &params, int misc)
{
    m_reader.ShowStatus(FormatStr(PreparingKeysText, {found.name}));
    loadKeys();
    m_ownerCard = ownerCard(params);
    QList<TEvent> events;
    const bool complete = collect(found, params, misc, events);
    SortByTime(events);
    journal(found, params, events);
    return complete;
}

void TPortableReaderReading::loadKeys()
{
    m_keys.clear();
    ReadRows(m_dm.Database,
             KeySql::KeysWithCards(),
             {}, [this](FBStatement &row) {
                 const int code = row.asInt(1);
                 if (m_keys.contains(code))
                     return;
                 TKey key;
                 key.id = row.asInt(0);
                 key.stop = StrToBool(row.asString(2));
                 key.use = row.isNull(3) ? 0 : row.asInt(3);
                 key.card = row.isNull(4) || row.asInt(4) == 0 ? QVariant() : QVariant(row.asInt(4));
                 m_keys.insert(code, key);
             });
}

std::optional<TPortableReaderReading::TKey> TPortableReaderReading::key(quint32 code) const
{
    const auto it = m_keys.constFind(storedCode(code));
    if (it == m_keys.constEnd())
        return std::nullopt;
    return *it;
}

TPortableReaderReading::TKey TPortableReaderReading::addKey(quint32 code, const QString &name, const QVariant &use)
{
    TKey key;
    key.id = AppendKey(m_dm.Database, {storedCode(code), name, TouchMemoryKeys, use});
    key.use = use.isNull() ? 0 : use.toInt();
    m_keys.insert(storedCode(code), key);
    m_dm.PutRefreshNumber(TableNumber::Keys, true);
    return key;
}

// The owner's key of the settings (bytes 16 to 23) names the card of the
// events of keys without a card; unknown, it is registered with a card
// unless the controller's PAR16 says otherwise.
int TPortableReaderReading::ownerCard(const TReaderParams &params)
{
    if (blank(params.GuardKey, 8))
        return settingsCard(params);
    qint64 raw = 0;
    std::memcpy(&raw, params.GuardKey, sizeof raw);
    const quint64 number = quint64(SetKeyText(GetKeyText(raw, -TouchMemoryKeys, 0), TouchMemoryKeys, 0));
    std::optional<TKey> owner = key(quint32(number));
    if ((!owner || owner->card.isNull()) && m_core.Model().ControllerPar(16) == 0) {
        const QString date = TPortableReader::MomentText(FromTDateTime(params.DTReg));
        if (!owner)
            owner = addKey(quint32(number), QStringLiteral("%1 - %2").arg(GetStr(NewText), date), QVariant());
        const int card = GetGenID(&m_dm.Database, QStringLiteral("CARDS"), QStringLiteral("ID"));
        RunOneOff(&m_dm.Database, KeySql::InsertCard(),
                  {card, GetStr(NewText).left(25), QStringLiteral("-"), date.left(30)});
        RunOneOff(&m_dm.Database, KeySql::InsertCardKey(), {owner->id, card});
        owner->card = card;
        m_keys.insert(storedCode(number), *owner);
        m_dm.PutRefreshNumber(TableNumber::Cards, true);
        m_dm.PutRefreshNumber(TableNumber::CardKeys, true);
    }
    return owner && !owner->card.isNull() ? owner->card.toInt() : settingsCard(params);
}

// The stored touches with a key; their moments have no seconds, so touches
// of one minute are spread 10 ms apart in the reader's order.
bool TPortableReaderReading::collect(const TPortableReader::TFound &found, const TReaderParams &params, int misc,
                                     QList<TEvent> &events)
{
    const int total = misc >= 0 ? int(params.NEvents) : ReaderMaxEvents;
    const QDateTime setUp = FromTDateTime(params.DTReg);
    const TDA da = m_reader.ReaderDA();
    for (int i = 1; i <= total; ++i) {
        m_reader.ShowStatus(FormatStr(ReadingEventText, {found.name, i, total}));
        uint8_t frame[16] = {};
        if (!m_core.Port().FetchEvent(da, uint32_t(i), frame))
            return false;
        if (blank(frame + 9, 4))
            continue;
        TDateTime stored = 0;
        std::memcpy(&stored, frame, sizeof stored);
        TEvent event;
        event.number = i;
        event.key = quint32(frame[9]) | quint32(frame[10]) << 8 | quint32(frame[11]) << 16 | quint32(frame[12]) << 24;
        event.time = stored != 0 ? FromTDateTime(stored).addMSecs((i - 1) % 99 * 10 + 10) : setUp.addMSecs(i * 10);
        events.append(event);
    }
    return true;
}

void TPortableReaderReading::journal(const TPortableReader::TFound &found, const TReaderParams &params,
                                     const QList<TEvent> &events)
{
    if (events.isEmpty())
        return;
    const QDateTime setUp = FromTDateTime(params.DTReg);
    loadJournaled(std::min(events.first().time, setUp), std::max(events.last().time, setUp));
    const bool registersPoints = m_core.Model().ControllerPar(15) == 0;
    int step = 0;
    for (const TEvent &event : events) {
        m_reader.ShowStatus(FormatStr(EventText, {found.name, ++step, int(events.size())}));
        std::optional<TKey> known = key(event.key);
        if (!known && registersPoints)
            known = addKey(event.key,
                           QStringLiteral("%1 %2 - %3")
                               .arg(GetUseKeyName(CommonLibID(), PointKeyUse))
                               .arg(event.number)
                               .arg(TPortableReader::MomentText(event.time)),
                           PointKeyUse);
        const int commentType = commentTypeOf(known.has_value(), known && known->stop, known ? known->use : 0);
        const int keyId = known ? known->id : 0;
        const int card = known && !known->card.isNull() ? known->card.toInt() : m_ownerCard;
        if (isNewRow(commentType, found.object, keyId, event.time))
            journalRow(commentType, found, event.time, keyId, card, QVariant());
    }
    if (isNewRow(NoteType, found.object, 0, setUp))
        journalRow(NoteType, found, setUp, 0, m_ownerCard, TPortableReader::NoteOf(params));
}

// The reader rows the journal holds from the first moment to be journaled
// to 9 ms after the last: one query for the whole reading.
void TPortableReaderReading::loadJournaled(const QDateTime &from, const QDateTime &to)
{
    m_journaled = ReadJournalRows(m_dm.Database, ReaderEvent, from, to.addMSecs(DuplicateWindowMs));
}

// Journals one row and remembers it, so that a second touch of the reading
// is compared with it as with the rows of earlier readings.
void TPortableReaderReading::journalRow(int commentType, const TPortableReader::TFound &found, const QDateTime &time,
                                        int key, int card, const QVariant &comment)
{
    const QDateTime moment = m_reader.Journal(commentType, found, time, key, card, comment);
    m_journaled.append({JournalStamp(moment), found.object, key ? QVariant(key) : QVariant(), commentType});
}

// The journal already holds this row (a reader read twice): the same
// object and key within 9 ms, the card not compared; comment types of
// read keys match each other, the others only themselves.
bool TPortableReaderReading::isNewRow(int commentType, const QVariant &object, int key, const QDateTime &time) const
{
    const qint64 first = JournalStamp(time), last = first + DuplicateWindowMs;
    const bool anyKeyType = commentType >= 191 && commentType <= 195;
    for (const TJournalRow &row : m_journaled) {
        if (row.Stamp < first || row.Stamp > last)
            continue;
        if (!object.isNull() && (row.PObject.isNull() || row.PObject.toInt() != object.toInt()))
            continue;
        if (key && (row.PKey.isNull() || row.PKey.toInt() != key))
            continue;
        if (anyKeyType || (commentType <= 31 && !row.CommentType.isNull() && row.CommentType.toInt() == commentType))
            return false;
    }
    return true;
}

// A reader whose panel asks for it (PAR13) is emptied after its events
// were read, keeping its mode and naming the owner's card found.
bool TPortableReaderReading::resetMemory(const TPortableReader::TFound &found, const TReaderParams &params)
{
    const TParentPanel *panel = m_core.Model().Tree.PanelAt(found.index);
    if (params.NEvents == 0 || !panel || panel->Params[13] == 0)
        return true;
    TReaderParams fresh;
    std::memset(&fresh, 0xFF, sizeof fresh);
    const TDA da = m_reader.ReaderDA();
    TDateTime clock = 0;
    fresh.DTReg = m_core.Port().ReadClock(da, clock) && clock != 0 ? clock : ToTDateTime(m_reader.ControllerTime());
    fresh.ReadInterval = params.ReadInterval;
    fresh.NEvents = 0;
    if (m_ownerCard > 0 && m_ownerCard != settingsCard(params)) {
        std::memset(fresh.GuardKey, 0, sizeof fresh.GuardKey);
        std::memcpy(fresh.GuardKey + 1, &m_ownerCard, sizeof m_ownerCard);
    }
    if (!m_core.Port().WriteReader(da, fresh))
        return false;
    m_reader.Journal(SetUpType, found, m_reader.ControllerTime(), 0, m_ownerCard, TPortableReader::NoteOf(params));
    return true;
}
