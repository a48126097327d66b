/*
 * Listens for database events and, on the one for new information rows, looks for a request to
 * close or restart that this program must obey. The rows are read inside the event, but the ending
 * is put off to the event loop.
 */
#include "CloseAppsWatcher.h"

#include "ProgramState.h"
#include "AppState.h"
#include "CloseAppsRequest.h"
#include "DM.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "Restart.h"

#include <QTimer>

#include <optional>

TCloseAppsWatcher::TCloseAppsWatcher(TDM &dm, bool canWrite, QObject *parent)
    : QObject(parent), m_dm(dm), m_canWrite(canWrite)
{
    // Done before the event is connected, so the first read starts from a known position and
    // passes over older rows.
    m_reader.StartAtNewest(m_dm.Database);
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        if (name == QLatin1String("change_eventinfo"))
            ReadInfoEvents();
    });
}

void TCloseAppsWatcher::ReadInfoEvents()
{
    if (IsTerminating() || !m_dm.Database.isConnected())
        return;
    std::optional<TCloseAppsRow> request;
    try {
        m_reader.Read(
            m_dm.Database,
            [&](const FBStatement &row) {
                if (row.asInt(QStringLiteral("EVENT")) != CloseAppsEvent)
                    return;
                const TCloseAppsRow found{row.asInt(QStringLiteral("POBJECT")), row.asInt(QStringLiteral("INFO")),
                                          row.asInt(QStringLiteral("MISC"))};
                if (MustObeyCloseApps(m_dm.Database, found, AppStartMoment, m_canWrite))
                    request = found;
            },
            [&request] { return request.has_value(); });
    } catch (const EFBError &) {
        return; // the connection watchdog reports a lost database; the next event reads again
    }
    if (!request)
        return;
    // Out of the database event's call: the countdown runs its own loop.
    const int delayMs = request->delayMs;
    // The delay is copied because the request is gone when the timer fires. The program may have
    // begun to end meanwhile, hence the second check.
    QTimer::singleShot(0, this, [delayMs] {
        if (IsTerminating())
            return;
        RestartWithDelay(delayMs);
        TerminateApp();
    });
}
