#pragma once
#include "DBUserAccounts.h"

#include <QDialog>

#include <functional>

class FBDatabase;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDM;

// The editor of one database server account: added, changed (a password is
// required for every change) or, in delete mode, deleted; an added account
// is offered the use of the system's tables, a deleted one loses it.
class TFormEdUser : public QDialog
{
    Q_OBJECT
public:
    enum class TMode { Add, Edit, Delete };
    // mayEdit: the operator may change accounts (an added one is always
    // his to fill in); without it the editor only shows the account.
    TFormEdUser(TDM &dm, TMode mode, const TDBUserAccount &account, bool mayEdit, QWidget *parent = nullptr);

    // The account as the editor holds it (after OK: as sent).
    TDBUserAccount Account() const;

    void ButtonOkClick();
    // The button cancels the edits and closes without a question.
    void ButtonCancelClick();
    void ButtonGrandClick();
    void ButtonRevokeClick();
    // Whether the account's fields may change here.
    bool EditPermitted() const { return m_permitted; }
    // Closing an edited account asks whether to save it (Yes, No, Cancel).
    void reject() override;

    QLineEdit *EditName, *EditPassword, *EditPassword2, *EditLastName, *EditFirstName, *EditMiddleName;
    QSpinBox *EditUserID, *EditGroupID;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonGrand, *ButtonRevoke;

private:
    void applyPermission();
    bool validate();
    void grant(FBDatabase &db);
    void revoke(FBDatabase &db);
    void changeAccess(FBDatabase &db, const QString &question, void (*change)(FBDatabase &, const QString &),
                      const QString &done);
    // Runs a button's work; a failure is shown and the editor stays.
    static void reported(const std::function<void()> &work);

    TDM &m_dm;
    TMode m_mode;
    bool m_permitted;
    bool m_modified = false;
};
