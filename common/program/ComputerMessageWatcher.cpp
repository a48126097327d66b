/*
 * Shows messages addressed to this computer when the database signals a change of users.
 * ReadMessages collects the new ones through the reader and passes each to Show, which starts out
 * as a plain message box.
 */
#include "ComputerMessageWatcher.h"

#include "AppState.h"
#include "DM.h"
#include "EFBError.h"
#include "ProgramState.h"

#include <QMessageBox>

namespace {

void showMessageBox(const TComputerMessage &message)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Сообщение"), message.text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setInformativeText(message.moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // Non-modal, so several messages can stand open together and the reading code is not held up;
    // each box deletes itself when closed.
    box->setModal(false);
    box->show();
}

} // namespace

TComputerMessageWatcher::TComputerMessageWatcher(TDM &dm, QObject *parent)
    : QObject(parent), Show(showMessageBox), m_dm(dm)
{
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        if (name == QLatin1String("change_users"))
            ReadMessages();
    });
}

void TComputerMessageWatcher::ReadMessages()
{
    // A computer id of 0 gives no addressee to read for.
    if (IsTerminating() || !m_dm.Database.isConnected() || m_dm.ComputerID() == 0)
        return;
    QList<TComputerMessage> messages;
    try {
        messages = m_reader.ReadNew(m_dm.Database, m_dm.ComputerID());
    } catch (const EFBError &) {
        return; // the connection watchdog reports a lost database; the next change reads again
    }
    for (const TComputerMessage &message : messages)
        Show(message);
}
