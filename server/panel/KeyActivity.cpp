/*
 * Walks the key slots the model holds for each panel, compares whether a key is valid now with the
 * slot's Active flag, and queues a command where the two differ. Nothing here changes Active. A
 * single-use key must therefore be switched off by its own command before a later step marks it
 * spent in the database and queues its removal.
 */
#include "KeyActivity.h"

#include "AppState.h"
#include "CommandQueue.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "DM.h"
#include "SiteModel.h"

namespace {

constexpr int CmdKeyOn = 137, CmdKeyOff = 138, CmdKeyRemove = 29;
constexpr int KindPanel = 5;
constexpr int TextChecking = 7906;
constexpr int SingleUseKey = 6, UseSpent = 2;
constexpr int RowKeyUsedUp = 29, CommentUsedUp = 218;

bool checksKeys(int connectionType)
{
    return connectionType == 0 || (connectionType >= 2 && connectionType <= 6) || connectionType == 11;
}

} // namespace

// A card ID that is null or 0 makes the key invalid whatever its dates; a date that is not set
// leaves that side open, and both limits are inclusive.
bool KeyValidAt(const TPanelKey &key, const QDateTime &moment)
{
    if (key.CardID.isNull() || key.CardID.toInt() == 0)
        return false;
    if (key.DFrom.isValid() && moment < key.DFrom)
        return false;
    return !key.DTo.isValid() || moment <= CorrectDate(key.DTo);
}

int CompareEventTimes(const QDateTime &a, const QDateTime &b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}

TKeyActivity::TKeyActivity(TLineWorkHost &host, TDM &dm, TSiteModel &model, TCommandQueue &queue)
    : m_host(host), m_dm(dm), m_model(model), m_queue(queue)
{
}

bool TKeyActivity::CheckKeyActivity(const QDateTime &now)
{
    if (!checksKeys(m_model.ControllerType()))
        return true;
    m_model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (m_model.PanelKeys.List(index))
            checkPanel(panel, index, now);
        return false;
    });
    return true;
}

void TKeyActivity::checkPanel(TParentPanel &panel, int index, const QDateTime &now)
{
    m_host.Status(FormatStr(TextChecking, {NameOf(panel.Name)}));
    for (TPanelKey &key : *m_model.PanelKeys.List(index)) {
        if (key.KeyID == 0)
            continue;
        // The slot's own flag changes when the panel took the command.
        if (KeyValidAt(key, now) != key.Active)
            m_queue.QueueCommand(key.Active ? CmdKeyOff : CmdKeyOn, CurrentUserID, -1, KindPanel, index, key.PanelID,
                                 key.KeyID, m_host.Ticks());
        if (key.KeyType == SingleUseKey)
            useUp(key, index, now);
    }
    m_host.Status(QString());
}

// A single-use key whose last day has passed is used up and leaves the panel.
void TKeyActivity::useUp(TPanelKey &key, int index, const QDateTime &now)
{
    // Waits a day longer than KeyValidAt: with DTo on 10 May the limit is CorrectDate of 11 May.
    const bool expired = key.DTo.isValid() && now > CorrectDate(key.DTo.addDays(1));
    if (!expired || key.Active || key.Use != 0)
        return;
    try {
        // When this returns false no journal row is written, but the removal is still queued.
        if (m_dm.SetKeyUse(key.KeyID, UseSpent)) {
            TJournalEvent row;
            row.event = RowKeyUsedUp;
            row.commentType = CommentUsedUp;
            row.moment = now;
            FillKeyFacts(row, key);
            m_dm.AddEvent(row);
        }
    } catch (const std::exception &) {
        return; // left for the next check
    }
    m_queue.QueueCommand(CmdKeyRemove, CurrentUserID, -1, KindPanel, index, key.PanelID, key.KeyID, m_host.Ticks());
    // Set only after queueing; a Use other than 0 keeps later checks from queueing the removal
    // again.
    key.Use = UseSpent;
}
