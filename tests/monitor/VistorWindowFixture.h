#pragma once
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "DM.h"
#include "DemoSite.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "FormMain.h"
#include "InitApplication.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"

#include <QStringList>

#include <memory>

// The monitor's main window in the test's own process on a private copy of
// the template database holding the demo site, for an operator of a right
// type with the rights given (" id/type/state " entries of RTYPES.RIGHTS).
// The login dialog is the start-up's own: the operator is set as a
// successful login sets him.
class VistorWindowFixture
{
public:
    VistorWindowFixture()
    {
        InitApplication(nullptr, {}, nullptr);
        AppIndex = 5;
        Terminating = false;
        FillDemoSite(db.db());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    ~VistorWindowFixture()
    {
        SetMessageDialogHook({});
        SetMainForm(nullptr);
        form.reset();
        dm.reset();
        CurrentUserID = 0;
        CurrentUserRights.clear();
    }

    static QString fullRight(const char *name)
    {
        return QStringLiteral("%1/0/2").arg(GetRightIDByName(CommonLibID(), QString::fromLatin1(name)));
    }

    int addOperator(const QString &name, const QStringList &rights)
    {
        const QString text = QLatin1Char(' ') + rights.join(QLatin1Char(' ')) + QLatin1Char(' ');
        const int type = db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM RTYPES")).toInt();
        db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (%1, '%2', '%3')").arg(type).arg(name, text),
                QStringLiteral("INSERT INTO USERS (NAME, PRIGHTTYPE, PASSWRD) VALUES ('%1', %2, '%3')")
                    .arg(name).arg(type).arg(HashPassword(QStringLiteral("пароль")))});
        return db.scalar(QStringLiteral("SELECT ID FROM USERS WHERE NAME = '%1'").arg(name)).toInt();
    }

    // A running Server's registration of its monitor port on this machine.
    void registerServer(quint16 port)
    {
        db.run({QStringLiteral("INSERT INTO COMPS (NAME) VALUES ('127.0.0.1')")});
        const int computer = db.scalar(QStringLiteral("SELECT MAX(ID) FROM COMPS WHERE NAME='127.0.0.1'")).toInt();
        db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) "
                               "VALUES (0, %1, %2, -4, 46000, %3)").arg(computer).arg(-int(port)).arg(port)});
    }

    // Creates the window and logs the operator in, as the program's entry does.
    void start(int userId)
    {
        dm = std::make_unique<TDM>();
        dm->Connect(db.params());
        SetCreatingMainForm(true);
        form = std::make_unique<TFormMain>(*dm, nullptr);
        SetCreatingMainForm(false);
        SetMainForm(form.get());
        CurrentUserID = userId;
        CurrentUserRights = db.rows(QStringLiteral("SELECT R.RIGHTS FROM USERS U JOIN RTYPES R ON R.ID = U.PRIGHTTYPE "
                                                   "WHERE U.ID = %1").arg(userId)).value(0);
        form->AfterLogin();
    }

    // Starts the window for an operator who may watch everything.
    void startWatchingAll()
    {
        start(addOperator(QStringLiteral("Оператор"), {fullRight("RIGHT_VISTOR")}));
    }

    QStringList messages; // the message dialogs shown, by their text
    PrivateSettings settings;
    TemplateDatabase db;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFormMain> form;
};
