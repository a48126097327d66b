/*
 * Answers the one-letter requests of the diagnostics window with a number, a flag or a pointer,
 * all carried as intptr_t. Answer picks the case by letter; the helpers look up panels, keys and
 * cards through the host, while text() and date() park their results in rings of slots so that the
 * returned pointers outlive the call. '{' and '}' bracket an exclusive use, counted in m_brackets.
 * The file-wide exclusiveUse flag goes up with the first bracket and can fall before the last one,
 * on Esc, which the window learns by asking '-'.
 */
#include "DiagCallback.h"

#include "AppLifecycle.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonValues.h"
#include "ControllerTree.h"
#include "DiagHost.h"
#include "LineTime.h"
#include "PanelKeys.h"
#include "WaitCursor.h"
#include "Win1251.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool exclusiveUse = false;

// Child i travels as the complement of i: a negative value.
int childOf(uintptr_t lpInfo)
{
    // Child 0 arrives as -1 and child 2 as -3, since ~(-3) is 2. Zero or a positive value gives
    // -1, which the host reads as the process's own controller.
    const auto value = static_cast<intptr_t>(lpInfo);
    return value < 0 ? int(~value) : -1;
}

intptr_t flag(bool value) { return value ? 1 : 0; }

const int32_t *pairAt(uintptr_t lpInfo) { return reinterpret_cast<const int32_t *>(lpInfo); }

QString panelName(const TParentPanel &panel)
{
    // The stored length is capped at the size of the text buffer, so a larger value cannot make
    // the copy read beyond it.
    return fromWin1251(QByteArray(panel.Name.Text, qMin<int>(panel.Name.Length, int(sizeof panel.Name.Text))));
}

} // namespace

bool IsDiagExclusive() { return exclusiveUse; }

TDiagCallback::TDiagCallback(TDiagHost &host, QObject *parent) : QObject(parent), m_host(host) {}

TDiagCallback::~TDiagCallback()
{
    // The event filter, the disabled main window and the wait cursor are application state that
    // would otherwise outlast this object.
    if (m_brackets > 0)
        closeExclusive();
}

intptr_t TDiagCallback::Answer(char letter, uintptr_t lpInfo)
{
    // The narrowed value suits requests that carry a plain number. Those that carry a pointer must
    // use lpInfo itself, because a 64-bit address does not fit an int.
    const int value = int(static_cast<intptr_t>(lpInfo));
    switch (letter) {
    case '{': beginExclusive(); return 0;
    case '}': endExclusive(); return 0;
    case '-':
        // Pending events are handled first so that an Esc press can reach eventFilter during the
        // window's loop; the answer 1 then tells the loop to stop.
        QCoreApplication::processEvents();
        return flag(!exclusiveUse || IsTerminating());
    case '<': m_host.StopCOM(); return 0;
    case '>': m_host.StartCOM(true); return 0;
    case '~': return m_host.LineHolds();
    case 'R': m_host.RefreshPanelsSoon(); return 0;
    case 'I': return flag(m_host.InitPanels(value));
    case '2': m_host.SetSerialSpeed(value); return 0;
    case 'B': return m_host.SerialSpeed(childOf(lpInfo));
    case 'b': return m_host.NetSpeed(childOf(lpInfo));
    case 'C': return textOrNil(m_host.ControllerName(childOf(lpInfo)));
    case 'M': return m_host.ChildCount();
    case 'S': return m_host.MonitorConnections();
    case 'N': case 'n': case 'P': case 'p': return answerPanel(letter, lpInfo);
    case 'x': return answerOtherPanel(value);
    case 'K': {
        TPanelKeys *keys = m_host.PanelKeys();
        const int32_t *pair = pairAt(lpInfo);
        // The pair holds the key reference first and the panel second, while GetPanelKey takes the
        // panel first.
        return keys && pair ? reinterpret_cast<intptr_t>(keys->GetPanelKey(pair[1], pair[0])) : 0;
    }
    case '#': case 'k': case 'A': case 'F': case 'E': case 'L': case 'm':
    case 'g': case 'f': case 'o': case 'd': case 't':
        return answerKey(letter, lpInfo);
    case 'a': return answerShortName(lpInfo);
    case 'c': return text(GetCommentNameW(value));
    case 'e': return text(GetEventNameW(value));
    case 'u': return text(m_host.UserName(value));
    case 'r':
        m_host.JournalPanelRead(value);
        return flag(IsTerminating());
    case 'T': {
        auto *da = reinterpret_cast<TDA *>(lpInfo);
        return da ? m_host.SetDeviceClock(*da) : 0;
    }
    // An unknown letter gets the same answer as a question whether the program is ending.
    default: return flag(IsTerminating());
    }
}

// Panels by index: 'N'/'P' any placed panel, 'n'/'p' only configured ones
// (ID > 0); 'n' past the last slot answers -1 so the window's walk ends.
intptr_t TDiagCallback::answerPanel(char letter, uintptr_t lpInfo)
{
    TControllerTree *tree = m_host.Tree();
    const auto index = static_cast<intptr_t>(lpInfo);
    const intptr_t slotCount = tree ? intptr_t(tree->PanelList.size()) : 0;
    if (letter == 'n' && index >= slotCount)
        return -1;
    TParentPanel *panel = tree && index >= 0 && index < slotCount ? tree->PanelAt(int(index)) : nullptr;
    if (!panel || ((letter == 'n' || letter == 'p') && panel->ID <= 0))
        return 0;
    if (letter == 'N' || letter == 'n')
        return text(panelName(*panel));
    // 'P' and 'p' hand out the tree's own panel object, not a copy.
    return reinterpret_cast<intptr_t>(panel);
}

// The panels the tree does not hold as the line's, by index from 0 (read
// anew at 0); -1 past the last.
intptr_t TDiagCallback::answerOtherPanel(int index)
{
    // The list is kept between calls so that one walk over the indexes sees one state, even if the
    // host's panels change meanwhile.
    if (index == 0)
        m_otherPanels = m_host.OtherPanels();
    if (index < 0 || index >= m_otherPanels.size())
        return -1;
    return text(m_otherPanels[index]);
}

intptr_t TDiagCallback::answerKey(char letter, uintptr_t lpInfo)
{
    const auto *key = reinterpret_cast<const TPanelKey *>(lpInfo);
    if (!key)
        return 0;
    // A key without a card ID is treated as having no card, whatever CardKey holds.
    const TCardKey *card = key->CardID.isNull() ? nullptr : key->CardKey.get();
    switch (letter) {
    // Flipping the top bit maps the signed K to an unsigned number in the same order: the lowest
    // int becomes 0, -1 becomes 2147483647 and 0 becomes 2147483648. The unsigned step before the
    // widening keeps the result from turning negative.
    case '#': return text(GetKeyText(qint64(uint32_t(key->K) ^ 0x80000000u), key->KeyType, -1));
    case 'A': return flag(key->Active);
    case 'F': return date(key->DFrom);
    case 'E': return date(key->DTo);
    case 'L': return text(m_host.AccessLevelName(key->ALevelID));
    default: break;
    }
    // The letters above need just the key; those below, 'k' included, answer 0 when it has no
    // card.
    if (!card)
        return 0;
    switch (letter) {
    case 'k': return text(key->KeyName);
    case 'm': return text(FormatPersonName(card->LName1, card->LName2, card->LName3, true));
    case 'g': return text(card->LGroup);
    case 'f': return text(card->LFirm);
    case 'o': return text(card->LDepartment);
    case 'd': return text(card->LPost);
    case 't': return card->LTabN != 0 ? text(QString::number(card->LTabN)) : 0;
    default: return 0;
    }
}

// A card by its ID (card >= 1), else the card of a key given in the key
// reference form (slot -card - 1 of the panel at index -index).
intptr_t TDiagCallback::answerShortName(uintptr_t lpInfo)
{
    TPanelKeys *keys = m_host.PanelKeys();
    const int32_t *pair = pairAt(lpInfo);
    if (!keys || !pair)
        return 0;
    const TCardKey *card = nullptr;
    if (pair[0] >= 1) {
        card = keys->GetPanelCard(pair[1], pair[0]);
    } else if (const TPanelKey *key = keys->GetPanelKey(pair[1], pair[0]); key && !key->CardID.isNull()) {
        card = key->CardKey.get();
    }
    return card ? text(FormatPersonName(card->LName1, card->LName2, card->LName3, false)) : 0;
}

intptr_t TDiagCallback::text(const QString &value)
{
    // The slots are reused in turn, after index 15 comes 0. The member keeps the bytes alive after
    // the return, which a local QByteArray would not.
    QByteArray &slot = m_texts[size_t(m_nextText)];
    m_nextText = (m_nextText + 1) % int(m_texts.size());
    slot = toWin1251(value);
    return reinterpret_cast<intptr_t>(slot.constData());
}

intptr_t TDiagCallback::date(const QDateTime &value)
{
    double &slot = m_dates[size_t(m_nextDate)];
    m_nextDate = (m_nextDate + 1) % int(m_dates.size());
    // An invalid date still yields a valid pointer, to the value 0; a null answer means that there
    // was no key.
    slot = value.isValid() ? ToTDateTime(value) : 0;
    return reinterpret_cast<intptr_t>(&slot);
}

// The window runs its own exchanges: the busy cursor with the mouse held,
// the main window disabled, keys swallowed (Esc ends the use).
void TDiagCallback::beginExclusive()
{
    if (m_brackets++ > 0)
        return;
    BeginWait(true);
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    exclusiveUse = true;
    // Installed on the application, the filter sees key presses before whichever widget they are
    // meant for.
    qApp->installEventFilter(this);
}

// Only the outermost end gives the windows back; an end without its start
// changes nothing.
void TDiagCallback::endExclusive()
{
    if (m_brackets > 0 && --m_brackets == 0)
        closeExclusive();
}

void TDiagCallback::closeExclusive()
{
    // The destructor can arrive here with several brackets open, so the count is cleared, not just
    // lowered.
    m_brackets = 0;
    qApp->removeEventFilter(this);
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    exclusiveUse = false;
    EndWait(true);
}

bool TDiagCallback::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Esc lowers the flag alone. The window stays disabled and the filter installed until the
    // closing '}' runs closeExclusive.
    if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        exclusiveUse = false;
    return true;
}
