/*
 * Decides whether an action may run, by the current user's right or, with no user, by a one-time
 * login. The status sink shows a prompt during that login and is cleared afterwards.
 */
#include "ServerRights.h"

#include "AppState.h"
#include "CommonTexts.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormPWord.h"
#include "LoginData.h"

TServerRights::TServerRights(TDM &dm, StatusSink status)
    : m_dm(dm), m_status(std::move(status)), m_rights(&dm.Database)
{
}

bool TServerRights::CheckRight(const QString &rightName)
{
    if (CurrentUserID == 0) {
        if (m_rights.isRight(rightName, true))
            return true;
        return loginAndCheck(rightName);
    }
    const bool granted = m_rights.isRight(rightName, true);
    if (!granted)
        ShowNoRightMessage();
    return granted;
}

// The operator who logs in for the one action; a cancelled login refuses it.
bool TServerRights::loginAndCheck(const QString &rightName)
{
    if (m_status)
        m_status(GetStr(9004));
    TDMLoginData data(m_dm);
    TFormPWord login(&data);
    bool granted = false;
    if (login.Login() == QDialog::Accepted) {
        // Must be checked before the lines below forget the user. They run after a cancelled login
        // too, so the server returns to its anonymous state on either path.
        granted = m_rights.isRight(rightName, true);
        if (!granted)
            ShowNoRightMessage();
    }
    CurrentUserID = 0;
    CurrentUserRights.clear();
    RestartLogin = {};
    if (m_status)
        m_status(QString());
    return granted;
}
