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
    TFormEdUser(TDM &dm, TMode mode, const TDBUserAccount &account, QWidget *parent = nullptr);

    // The account as the editor holds it (after OK: as sent).
    TDBUserAccount Account() const;

    void ButtonOkClick();
    void ButtonGrandClick();
    void ButtonRevokeClick();

    QLineEdit *EditName, *EditPassword, *EditPassword2, *EditLastName, *EditFirstName, *EditMiddleName;
    QSpinBox *EditUserID, *EditGroupID;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonGrand, *ButtonRevoke;

private:
    bool validate();
    void grant(FBDatabase &db);
    void revoke(FBDatabase &db);
    void changeAccess(FBDatabase &db, const QString &question, void (*change)(FBDatabase &, const QString &),
                      const QString &done);
    // Runs a button's work; a failure is shown and the editor stays.
    static void reported(const std::function<void()> &work);

    TDM &m_dm;
    TMode m_mode;
};
