/*
 * Carries this process's reports to its parent and ends the process when the parent is gone. Both
 * public senders pass through send, and a failed delivery there leads to the same checkParent that
 * the timer of WatchParent calls.
 */
#include "ParentLink.h"

#include "AppState.h"
#include "HostLink.h"
#include "MessageChannel.h"
#include "ParentReports.h"
#include "ProgramState.h"
#include "Win1251.h"

TParentLink::TParentLink(quint32 parentHandle, QObject *parent) : QObject(parent), m_parent(parentHandle)
{
    // The parent is this program's host window: shared code reports to it too.
    if (parentHandle != 0)
        SetHostWindow(parentHandle);
    connect(&m_watch, &QTimer::timeout, this, &TParentLink::checkParent);
}

bool TParentLink::SendToParent(quint32 size, qint64 kind)
{
    // The caller's size is ignored for this kind, as the encoded moment has 8 bytes.
    if (kind == ReportStartMoment)
        return send(kind, 8, EncodeReportMoment(AppStartMoment));
    return send(kind, size, QByteArray());
}

bool TParentLink::SendStatus(const QString &text)
{
    // The closing zero byte is counted in the size.
    const QByteArray ansi = toWin1251(text) + '\0';
    return send(ReportStatusText, quint32(ansi.size()), ansi);
}

void TParentLink::WatchParent(int intervalMs)
{
    if (!IsHosted())
        return;
    m_watch.start(intervalMs);
}

bool TParentLink::send(qint64 kind, quint32 size, const QByteArray &data)
{
    if (!IsHosted() || IsTerminating())
        return false;
    if (SendToHost(kind, size, data))
        return true;
    // A failed delivery alone does not end the program; the parent's handle must be dead as well.
    checkParent();
    return false;
}

void TParentLink::checkParent()
{
    if (IsTerminating() || MessageChannel::isAlive(m_parent))
        return;
    qWarning("Server: the parent %s is gone; ending", qPrintable(MessageChannel::handleText(m_parent)));
    m_watch.stop();
    TerminateApp();
}
