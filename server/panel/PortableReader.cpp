/*
 * A poll of the line moves a portable reader through states kept in m_sn: the serial number is
 * noted, a diagnostics window may take one tick to appear, then the reader is identified, set up
 * and put on time where needed, and marked as dealt with. A device call that fails leaves the mark
 * unset, so the next tick tries again. PresentReader runs the same poll on behalf of a command,
 * after setting m_user, the user under whom rows are journaled and the reading is queued. Panels
 * are searched in the tree first and in the PANELS table second.
 */
#include "PortableReader.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "DeviceConstants.h"
#include "DynSQL.h"
#include "LineTime.h"
#include "PortableReaderReading.h"
#include "PortableReaderWindow.h"
#include "PortableReaderWriting.h"
#include "ReferenceLists.h"
#include "ServerCore.h"
#include "TableNumbers.h"
#include "PanelSql.h"

#include <cstring>

namespace {

using gardix::device::ReaderPanelType;
constexpr int ReaderEvent = 91;
constexpr int SetUpType = 30, ClockSetType = 31, ClockZeroType = 49;
constexpr int KnownReaderRow = -11, KeyReadRow = 50;
constexpr int ReadEventsCommand = 15;
constexpr int FirstReaderIndex = 1;
constexpr int SignalBeep = 0;
constexpr int SetUpInterval = 10; // seconds between equal events of a reader set up here
constexpr int FailureBeeps = 3, SetUpBeeps = 2;
// One pass searches the tree and loads a missing panel from PANELS, the next finds it there; the
// limit ends the search if loading does not bring the panel into the tree.
constexpr int IdentificationPasses = 3;
constexpr int NewReaderText = 9903, ReadingClockText = 7905, SetUpText = 7904;
constexpr int ReadingClockProgress = 12; // the expected duration shown with it

// The number the settings keep inside the registrar's key (bytes 9 to 12 of the block).
void setOwner(TReaderParams &params, int user)
{
    // RegKey + 1 need not be aligned for an int, so the number is copied bytewise.
    std::memcpy(params.RegKey + 1, &user, sizeof user);
}

} // namespace

TPortableReader::TPortableReader(TServerCore &core, TDM &dm, TCommandExecutor &panels, bool developmentMode)
    : m_core(core), m_dm(dm), m_panels(panels), m_developmentMode(developmentMode)
{
    // The lambda holds this object's address, so the destructor has to take the step back, and the
    // core must outlive this object.
    core.Cycle().SetPortableReader([this] { return PollReader(); });
}

TPortableReader::~TPortableReader()
{
    m_core.Cycle().SetPortableReader(nullptr);
}

// Event 11 on a portable line is read here; 17 on the same line, or 11 on a line of another type,
// is passed on unchanged. Commands carried out here leave pos untouched.
int TPortableReader::ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos)
{
    const bool reading = event == 10 || event == 11 || event == ReadEventsCommand;
    const bool writing = event == 16 || event == 34;
    if (m_core.Model().ControllerType() != PortableReaderLine || !(reading || writing))
        return m_panels.ExecutePanelCommand(event, pObject, info, misc, pos);
    // A return added between this call and StartCOM would leave StartCOM undone.
    m_core.Cycle().StopCOM();
    const int result = reading ? TPortableReaderReading(*this, m_core, m_dm).Read(event, pObject, info, misc)
                               : TPortableReaderWriting(*this, m_core, m_dm).Write(pObject, info, misc);
    m_core.Cycle().StartCOM(false);
    return result;
}

int TPortableReader::ExecuteDeviceCommand(TQueuedCommand &command)
{
    return m_panels.ExecuteDeviceCommand(command);
}

TDA TPortableReader::ReaderDA() const
{
    TDA da{};
    m_core.Model().Tree.MakeDA(FirstReaderIndex, 0, da);
    return da;
}

void TPortableReader::ShowStatus(const QString &text, int progress)
{
    m_core.Status(text);
    if (m_window)
        m_window->DiagStatus(text, text.isEmpty() ? TPortableReaderWindow::HideProgress : progress);
}

void TPortableReader::Beep(int times)
{
    const TDA da = ReaderDA();
    for (int i = 0; i < times; ++i)
        m_core.Port().BeepBlink(da, SignalBeep);
}

QDateTime TPortableReader::ControllerTime() const
{
    return m_core.ControllerTime();
}

QString TPortableReader::MomentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString TPortableReader::NoteOf(const TReaderParams &params)
{
    // Txt may fill its array without a terminating zero, so the length is bounded by the array's
    // size.
    return fromWin1251(QByteArray(params.Txt, int(strnlen(params.Txt, sizeof params.Txt))));
}

// Returns the moment AddEvent gives back, not the one passed in; the reading stamps its remembered
// rows with it when it looks for duplicates.
QDateTime TPortableReader::Journal(const QVariant &commentType, const TFound &reader, const QDateTime &moment,
                                   int key, int card, const QVariant &comment)
{
    TJournalEvent row;
    row.event = ReaderEvent;
    row.commentType = commentType;
    row.comment = comment;
    row.pObject = reader.object;
    row.pKey = key;
    row.pCard = card;
    row.moment = moment;
    row.lObject = reader.name;
    row.pUser = m_user;
    return m_dm.AddEvent(row);
}

// True also covers a reader that waits for the next tick or was dealt with earlier.
bool TPortableReader::PollReader()
{
    const TDA da = ReaderDA();
    if (!m_core.Port().Test(da))
        return noReader(da);
    TSN sn{};
    // m_sn stays as it is here, so one failed exchange does not make a reader already dealt with
    // look new.
    if (!m_core.Port().SerialNumber(da, sn))
        return false;
    // New means another serial number, or words 2 and 3 both 0, as after an empty base. Serial 5,
    // 7 goes from 0, 0, 0, 0 to 5, 7, -1, -1 and ends as 5, 7, 5, 7; the middle state fails this
    // test, which lets the next tick reach handle.
    if (sn.SN_l[0] != m_sn.SN_l[0] || sn.SN_l[1] != m_sn.SN_l[1] || (m_sn.SN_l[2] == 0 && m_sn.SN_l[3] == 0)) {
        m_core.Cycle().doGetSN = 0;
        m_sn = TSN{};
        m_sn.SN_l[0] = sn.SN_l[0];
        m_sn.SN_l[1] = sn.SN_l[1];
        m_sn.SN_l[2] = m_sn.SN_l[3] = -1;
        if (newReaderShown())
            return true;
    }
    if (m_sn.SN_l[2] == m_sn.SN_l[0] && m_sn.SN_l[3] == m_sn.SN_l[1])
        return true;
    const bool answered = handle(da);
    ShowStatus(QString());
    if (!answered)
        Beep(FailureBeeps);
    return answered;
}

// Off the base: a key touched to the base's contact goes to the clients.
bool TPortableReader::noReader(const TDA &da)
{
    if (m_window && m_window->Hosted())
        m_window->CloseDiag();
    if (m_sn.SN_l[0] || m_sn.SN_l[1])
        m_core.Cycle().doGetSN = 0;
    // Clearing the serial number makes even the same reader count as new when it is put back.
    m_sn = TSN{};
    int64_t raw = 0;
    if (!m_core.Port().ScanKey(da, raw))
        return false;
    const qint64 key = SetKeyText(GetKeyText(raw, -3, 0), 3, 0);
    m_core.PostInfoEvent(KeyReadRow, QVariant(), int(key), -1);
    Beep(1);
    // A touched key is not a reader, so a command polling at this moment still fails in
    // PresentReader.
    return false;
}

// A reader that comes to the base is first shown in the diagnostics window
// (it is the hosted program's face); the next tick deals with it.
bool TPortableReader::newReaderShown()
{
    if (!m_window || !m_window->DiagExists())
        return false;
    if (m_window->Hosted())
        m_window->ShowDiag();
    m_window->RefreshDiag();
    return true;
}

// False makes PollReader sound the failure beeps. A clock that cannot be read, or cannot be set
// for a known panel, returns true instead: no beeps, but the reader stays unmarked and is tried
// again.
bool TPortableReader::handle(const TDA &da)
{
    const int sn0 = m_sn.SN_l[0], sn1 = m_sn.SN_l[1];
    TFound reader = FindReader(sn0, sn1);
    if (reader.name.isEmpty())
        reader.name = GetPanelTypeName(CommonLibID(), ReaderPanelType);
    ShowStatus(FormatStr(ReadingClockText, {reader.name}), ReadingClockProgress);
    TControllerPort &port = m_core.Port();
    TDateTime clock = 0;
    if (!port.ReadClock(da, clock))
        return true;
    TReaderParams params{};
    uint8_t counter[16] = {};
    if (!port.ReadReader(da, params))
        return false;
    // The current record of a reader is its event counter.
    if (!port.FetchEvent(da, TEventFetch::Current, counter))
        return false;
    // Clearing the date makes the next test take the reader for one never set up, so it is set up
    // again unless PAR13 is nonzero.
    if (m_developmentMode && m_core.Model().ControllerPar(20) != 0)
        params.DTReg = 0;
    if (params.DTReg == 0 && m_core.Model().ControllerPar(13) == 0 && !initialise(da, params, reader))
        return false;
    if (reader.object.isNull()) {
        // A registered reader waits: the next tick identifies the new
        // panel. One that stays unknown is left alone until it comes back
        // to the base: its whole contact again on every tick would take
        // the line.
        if (!registerReader(params, sn0, sn1))
            markHandled(sn0, sn1);
        return true;
    }
    m_core.PostInfoEvent(KnownReaderRow, reader.object, m_user, -1);
    if (clock == 0)
        Journal(ClockZeroType, reader, ControllerTime(), 0, 0, MomentText(FromTDateTime(clock)));
    // A clock that reads zero is set whatever the panel says, a running one only when the panel's
    // Params[8] is nonzero.
    if ((clock == 0 || reader.setClock) && !setClock(da, reader))
        return true;
    if (m_core.Model().ControllerPar(17) == 0)
        m_core.DispatchCommand(ReadEventsCommand, m_user, 0, reader.object.toInt());
    // Without this mark the next tick would handle the reader again and queue another reading.
    markHandled(sn0, sn1);
    return true;
}

void TPortableReader::markHandled(int sn0, int sn1)
{
    m_sn.SN_l[2] = sn0;
    m_sn.SN_l[3] = sn1;
}

// A reader never set up gets a fresh settings block, this moment as its
// date, the Server's user as its owner and the controller's time.
bool TPortableReader::initialise(const TDA &da, TReaderParams &params, const TFound &reader)
{
    std::memset(&params, 0, sizeof params);
    const QDateTime now = ControllerTime();
    // The nonzero date is what tells later contacts that the reader has been set up.
    params.DTReg = ToTDateTime(now);
    setOwner(params, m_user);
    params.ReadInterval = SetUpInterval;
    ShowStatus(FormatStr(SetUpText, {reader.name}));
    if (!m_core.Port().WriteReader(da, params))
        return false;
    Journal(SetUpType, reader, now, 0, 0, NoteOf(params));
    // The settings are already in the reader here. If setting the clock fails, the next tick
    // normally finds the date and skips the set-up.
    if (!setClock(da, reader))
        return false;
    if (m_window)
        m_window->RefreshDiag();
    Beep(SetUpBeeps);
    return true;
}

bool TPortableReader::setClock(const TDA &da, const TFound &reader)
{
    // Taken once, so that the journal row shows the very moment the reader was given.
    const QDateTime set = ControllerTime();
    if (!m_core.Port().SetClock(da, ToTDateTime(set)))
        return false;
    Journal(ClockSetType, reader, set, 0, 0, MomentText(set));
    return true;
}

// True when the reader's new panel was taken into the tree.
bool TPortableReader::registerReader(const TReaderParams &params, int sn0, int sn1)
{
    if (m_core.Model().ControllerPar(14) != 0)
        return false;
    const QString name = QStringLiteral("%1 %2 - %3")
                             .arg(GetStr(NewReaderText), GetPanelTypeName(CommonLibID(), ReaderPanelType),
                                  MomentText(ControllerTime()));
    FBDatabase &db = m_dm.Database;
    const int id = GetGenID(&db, QStringLiteral("PANELS"), QStringLiteral("ID"));
    RunOneOff(&db,
              PanelSql::InsertPortableReader(),
              {id, m_core.curController(), name.left(50), ReaderPanelType, int(params.ReadInterval), sn0, sn1});
    m_dm.PutRefreshNumber(TableNumber::Panels, true);
    TFound found;
    // Looking the new row up by its serial number also loads it into the tree; only the result
    // matters here, so found is dropped.
    return placeFromPanels(sn0, sn1, found);
}

std::optional<TPortableReader::TFound> TPortableReader::PresentReader(int info, int misc, int failedRow, int &result)
{
    // Set before the poll, because handling the reader may already journal rows and queue a
    // reading for this user.
    m_user = info;
    result = 0;
    if (PollReader())
        return FindReader(m_sn.SN_l[0], m_sn.SN_l[1]);
    if (misc != 0)
        result = 1;
    else
        m_core.PostInfoEvent(failedRow, -m_core.Model().Controller[0], info, -1);
    return std::nullopt;
}

// An object still null means that PANELS has no such serial number; 0 means that a row exists but
// no panel in the tree matched.
TPortableReader::TFound TPortableReader::FindReader(int sn0, int sn1)
{
    TFound found;
    for (int pass = 0; pass < IdentificationPasses; ++pass) {
        bool inTree = false;
        m_core.Model().Tree.ForEachPanel([&](TParentPanel &panel, int index) {
            if (panel.Params[11] != sn0 || panel.Params[12] != sn1)
                return false;
            found.object = panel.ID;
            found.name = NameOf(panel.Name);
            found.setClock = panel.Params[8] != 0;
            found.index = index;
            inTree = true;
            return true;
        });
        if (inTree || !placeFromPanels(sn0, sn1, found))
            break;
    }
    return found;
}

// The reader's PANELS row: one of this line takes its place in the tree
// (with its key list); one of another line is known but not served here.
bool TPortableReader::placeFromPanels(int sn0, int sn1, TFound &found)
{
    TSiteModel &model = m_core.Model();
    int id = 0, controller = 0;
    ReadRows(m_dm.Database,
             PanelSql::ReadersWithSerial(),
             {sn0, sn1}, [&](FBStatement &row) {
                 // A row of this controller, once taken, is kept; until then a later row replaces
                 // an earlier one. On controller 3, rows of controllers 5, 3 and 3 load the second
                 // and pass over the third.
                 if (id && controller == model.Controller[0])
                     return;
                 id = row.asInt(QStringLiteral("ID"));
                 controller = row.asInt(QStringLiteral("PCONTROLLER"));
                 if (controller == model.Controller[0])
                     model.LoadPanelRow(row);
             });
    if (!id)
        return false;
    // This 0 stands until the next pass finds the panel in the tree and puts its ID here.
    found.object = 0;
    return controller == model.Controller[0];
}
