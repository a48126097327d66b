/*
 * Loads a panel's settings into the portable reader on the base and tells the outcome through
 * information rows, journal rows and beeps. Write finds the reader and the panel, reads the
 * reader's present settings into one TReaderParams and has the held touches journaled. That same
 * block is then edited in place by buildSettings and ownerKey and sent by load. m_info has to be
 * set first, because the later steps take the asking user from it.
 */
#include "PortableReaderWriting.h"

#include "CommonTexts.h"
#include "DM.h"
#include "FBStatement.h"
#include "LineTime.h"
#include "PortableReaderReading.h"
#include "ReferenceLists.h"
#include "ServerCore.h"
#include "KeySql.h"
#include "PanelSql.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int RowWriting = 34, RowWritten = 16, RowWriteFailed = -16;
constexpr int SetUpType = 30, ClockSetType = 31;
constexpr int WritingText = 7940;
constexpr int FailureBeeps = 3;
constexpr int NoteLength = 31;

} // namespace

TPortableReaderWriting::TPortableReaderWriting(TPortableReader &reader, TServerCore &core, TDM &dm)
    : m_reader(reader), m_core(core), m_dm(dm)
{
}

int TPortableReaderWriting::Write(int pObject, int info, int misc)
{
    m_info = info;
    int result = 0;
    const std::optional<TPortableReader::TFound> found = m_reader.PresentReader(info, misc, RowWriteFailed, result);
    if (!found)
        return result;
    const TPortableReader::TFound &present = *found;
    const TSN &sn = m_reader.SerialNumber();
    // An explicit pObject wins over the panel of the reader present; a reader without an object
    // gives 0.
    const int panelId = pObject ? pObject : (present.object.isNull() ? 0 : present.object.toInt());
    TReaderPanel panel;
    ReadRows(m_dm.Database, PanelSql::ReaderPanel(),
             {panelId}, [&](FBStatement &row) {
                 panel = {row.asInt(0), row.asString(1), row.asInt(2), row.asInt(3), row.asInt(4)};
             });
    // The id stays 0 when the query returned no row. The result is 0, so the queue does not try
    // again.
    if (!panel.id) {
        m_core.PostInfoEvent(RowWriteFailed, pObject ? pObject : -m_core.Model().Controller[0], info, -1);
        return 0;
    }
    // From here on the rows name the panel being written, while the held touches are still
    // journaled under the reader as it was found (present).
    const TPortableReader::TFound target{panel.id, panel.name, false, present.index};
    TReaderParams params{};
    // The settings are read whatever comes next: the touches they count are journaled before they go.
    if (!m_core.Port().ReadReader(m_reader.ReaderDA(), params)
        || (params.NEvents > 0 && !TPortableReaderReading(m_reader, m_core, m_dm).JournalHeld(present, params, 0))) {
        // Nothing has been written yet, so the touches are still on the reader after this failure.
        failed(target);
        return 0;
    }
    buildSettings(panel, panel.sn0 == sn.SN_l[0] && panel.sn1 == sn.SN_l[1], params);
    const int ownerKeyId = ownerKey(params, misc);
    if (!load(target, params, ownerKeyId, misc))
        failed(target);
    m_reader.ShowStatus(QString());
    return 0;
}

// The reader of this panel gets the panel's note and mode; another reader
// keeps its own.
void TPortableReaderWriting::buildSettings(const TReaderPanel &panel, bool samePanel, TReaderParams &params)
{
    // The fill wipes the whole block, so it must precede every other assignment to params,
    // including those in ownerKey and load.
    if (samePanel) {
        std::memset(&params, 0xFF, sizeof params);
        std::memset(params.Txt, 0, sizeof params.Txt);
        // The cut follows the conversion, so it counts bytes of the one-byte encoding; the zeros
        // set above end a shorter note.
        const QByteArray note = toWin1251(panel.name).left(NoteLength);
        std::memcpy(params.Txt, note.constData(), size_t(note.size()));
        params.ReadInterval = uint8_t(panel.mode);
    }
    std::memset(params.RegKey, 0, sizeof params.RegKey);
    // The number starts at byte 1 and byte 0 stays zero: on a little-endian machine user 5 gives
    // 00 05 00 00 00. GuardKey is laid out the same way.
    std::memcpy(params.RegKey + 1, &m_info, sizeof m_info);
}

// The owner's key: kept (0), a card number (above 0) or the key of minus
// that ID (below 0); the key's ID, or 0. The shell's $80000000 has no minus
// and names no key: the reader keeps its owner key.
int TPortableReaderWriting::ownerKey(TReaderParams &params, int misc)
{
    if (misc > 0) {
        std::memset(params.GuardKey, 0, sizeof params.GuardKey);
        std::memcpy(params.GuardKey + 1, &misc, sizeof misc);
        return 0;
    }
    if (misc == 0 || misc == std::numeric_limits<int>::min())
        return 0;
    int code = 0, found = 0;
    ReadRows(m_dm.Database, KeySql::KeyNumber(), {-misc}, [&](FBStatement &row) {
        // For example, a stored 0x80001234 goes to the reader as 0x00001234.
        code = row.asInt(0) & 0x7FFFFFFF; // KEYS sets the top bit
        found = -misc;
    });
    // An ID that KEYS does not hold leaves GuardKey as it was and returns 0.
    if (found) {
        std::memset(params.GuardKey, 0, sizeof params.GuardKey);
        std::memcpy(params.GuardKey + 1, &code, sizeof code);
    }
    return found;
}

bool TPortableReaderWriting::load(const TPortableReader::TFound &found, TReaderParams &params, int ownerKeyId,
                                  int misc)
{
    const QDateTime date = m_reader.ControllerTime();
    params.DTReg = ToTDateTime(date);
    // The block may still carry the count read from the reader, or the 0xFF fill.
    params.NEvents = 0;
    m_core.PostInfoEvent(RowWriting, found.object, m_info, -1);
    m_reader.ShowStatus(FormatStr(WritingText, {found.name}));
    const TDA da = m_reader.ReaderDA();
    if (!m_core.Port().WriteReader(da, params))
        return false;
    // At most one of key ID and card is nonzero, since ownerKey returns 0 for a card number. A
    // clock failure further down still leaves this row in the journal.
    m_reader.Journal(SetUpType, found, date, ownerKeyId, misc > 0 ? misc : 0, TPortableReader::NoteOf(params));
    // The time is taken anew, so that the duration of the write does not make the clock late.
    const QDateTime set = m_reader.ControllerTime();
    if (!m_core.Port().SetClock(da, ToTDateTime(set)))
        return false;
    m_reader.Journal(ClockSetType, found, set, 0, 0, TPortableReader::MomentText(set));
    m_core.PostInfoEvent(RowWriting, 0, m_info, -1);
    m_core.PostInfoEvent(RowWritten, found.object, m_info, -1);
    m_reader.Beep(1);
    return true;
}

void TPortableReaderWriting::failed(const TPortableReader::TFound &found)
{
    // Object 0 closes the writing row before the outcome is posted, in the same order as on
    // success.
    m_core.PostInfoEvent(RowWriting, 0, m_info, -1);
    m_core.PostInfoEvent(RowWriteFailed, found.object, m_info, -1);
    m_reader.Beep(FailureBeeps);
}
