#include "DatabaseFaults.h"

#include "CommonErrors.h"
#include "EFBError.h"
#include "ExceptionInfo.h"

#include <algorithm>

namespace {

constexpr int FirstBusyPauseMs = 100, MaxBusyPauseMs = 5000;
// Pauses grow while the conflicts keep coming; this long without one starts them short again.
constexpr qint64 QuietAfterConflictMs = 10000;
constexpr int FirstReconnectPauseMs = 500, MaxReconnectPauseMs = 10000;
// Room on a disk comes back by someone's hand: tried again at a slow pace.
constexpr int FirstFullPauseMs = 1000, MaxFullPauseMs = 10000;
// A row may still fit a page of the file while the disk has no room: room
// counts as back once the writes have gone through this long.
constexpr qint64 RoomHeldMs = 10000;
// How soon a reconnection put off for work under way is tried again.
constexpr int WorkUnderWayPauseMs = 50;

int grown(int pauseMs, int first, int most)
{
    return pauseMs == 0 ? first : std::min(most, pauseMs * 2);
}

} // namespace

TDatabaseFaults::TDatabaseFaults(THooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks))
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &TDatabaseFaults::tryReconnect);
}

bool TDatabaseFaults::Ready() const
{
    return !m_lost && m_hooks.ticks() >= m_busyUntil;
}

bool TDatabaseFaults::Run(const std::function<void()> &work)
{
    if (!Ready())
        return false;
    try {
        work();
        journalDiskFull();
    } catch (const EFBError &error) {
        const TExceptionInfo info = SaveExceptionInfo(error);
        if (IsLockConflict(info)) {
            busy();
            return false;
        }
        if (::IsDiskFull(info)) {
            DiskFull();
            return false;
        }
        if (IsDisconnect(info) || IsUnavailableDatabase(info)) {
            Lost();
            return false;
        }
        throw;
    }
    if (m_busyPauseMs != 0 && m_hooks.ticks() - m_lastConflict > QuietAfterConflictMs)
        m_busyPauseMs = 0;
    return true;
}

void TDatabaseFaults::DiskFull()
{
    const qint64 now = m_hooks.ticks();
    if (!IsDiskFull()) {
        m_fullSince = now;
        m_fullPauseMs = 0;
        m_hooks.status(QStringLiteral("На диске базы данных нет места: опрос остановлен до освобождения места"));
    }
    m_lastFull = now;
    m_fullPauseMs = grown(m_fullPauseMs, FirstFullPauseMs, MaxFullPauseMs);
    m_busyUntil = now + m_fullPauseMs;
}

// Once room has held, the journal tells how long it stood still. Not in the
// middle of a poll: the row would pass for the first row of the record
// under way.
void TDatabaseFaults::journalDiskFull()
{
    const qint64 now = m_hooks.ticks();
    if (!IsDiskFull() || now - m_lastFull < RoomHeldMs || (m_hooks.workUnderWay && m_hooks.workUnderWay()))
        return;
    if (m_hooks.journalDiskFull)
        m_hooks.journalDiskFull(now - m_fullSince, now - m_lastFull);
    m_fullSince = -1;
    m_fullPauseMs = 0;
    m_hooks.status(QStringLiteral("Место на диске базы данных освободилось: опрос продолжается"));
}

void TDatabaseFaults::busy()
{
    m_busyPauseMs = grown(m_busyPauseMs, FirstBusyPauseMs, MaxBusyPauseMs);
    m_lastConflict = m_hooks.ticks();
    m_busyUntil = m_lastConflict + m_busyPauseMs;
    m_hooks.status(QStringLiteral("База данных занята другим пользователем: опрос продолжится через %1 мс")
                       .arg(m_busyPauseMs));
}

void TDatabaseFaults::Lost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_reconnectPauseMs = FirstReconnectPauseMs;
    m_hooks.status(QStringLiteral("Нет связи с базой данных: опрос остановлен, идёт повторное подключение"));
    m_reconnectTimer.start(m_reconnectPauseMs);
}

void TDatabaseFaults::tryReconnect()
{
    // A poll under way stops at its next step (its records stay unconfirmed)
    // or finishes the commit it is in; dropping the attachment beneath it
    // would leave it writing nowhere.
    if (m_hooks.workUnderWay && m_hooks.workUnderWay()) {
        m_reconnectTimer.start(WorkUnderWayPauseMs);
        return;
    }
    try {
        m_hooks.reconnect();
    } catch (const EFBError &) {
        m_reconnectPauseMs = grown(m_reconnectPauseMs, FirstReconnectPauseMs, MaxReconnectPauseMs);
        m_reconnectTimer.start(m_reconnectPauseMs);
        return;
    }
    m_lost = false;
    m_busyUntil = 0;
    m_hooks.status(QStringLiteral("Связь с базой данных восстановлена"));
}
