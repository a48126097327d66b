#pragma once
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "DM.h"
#include "FormHelpers.h"
#include "InitApplication.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QStringList>

#include <memory>

// A client program's main window (TForm, made as the program's entry makes
// it) in the test's own process on a private copy of the template database,
// for an operator of a right type holding the rights named (by their RIGHT_
// constants, granted in full) or none. The login dialog is the start-up's
// own and tested there: the operator is set as a successful login sets him.
template <typename TForm> class ClientWindowFixture
{
public:
    explicit ClientWindowFixture(int appIndex)
    {
        InitApplication(nullptr, {}, nullptr);
        ChangeProgramState({.appIndex = appIndex});
    }
    ~ClientWindowFixture()
    {
        SetMainForm(nullptr);
        form.reset();
    }

    // A right type with these rights (granted in full, or in the state
    // given) and an operator of it with the password "пароль"; its id.
    int addOperator(const QString &name, const QStringList &rights, int state = 2)
    {
        QString text = QStringLiteral(" ");
        for (const QString &right : rights)
            text += QStringLiteral("%1/0/%2 ").arg(GetRightIDByName(CommonLibID(), right)).arg(state);
        const int type = db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM RTYPES")).toInt();
        db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (%1, '%2', '%3')").arg(type).arg(name, text),
                QStringLiteral("INSERT INTO USERS (NAME, PRIGHTTYPE, PASSWRD) VALUES ('%1', %2, '%3')")
                    .arg(name).arg(type).arg(HashPassword(QStringLiteral("пароль")))});
        return db.scalar(QStringLiteral("SELECT ID FROM USERS WHERE NAME = '%1'").arg(name)).toInt();
    }

    // Creates the window as the program's entry does, before the login.
    void create()
    {
        dm = std::make_unique<TDM>();
        dm->Connect(db.params());
        SetCreatingMainForm(true);
        form = std::make_unique<TForm>(*dm, nullptr);
        SetCreatingMainForm(false);
        SetMainForm(form.get());
    }

    // The operator logged in, as a successful login leaves him.
    void logIn(int userId)
    {
        const QString rights = db.rows(QStringLiteral("SELECT R.RIGHTS FROM USERS U JOIN RTYPES R ON R.ID = U.PRIGHTTYPE "
                                                      "WHERE U.ID = %1").arg(userId)).value(0);
        ChangeProgramState({.userId = userId, .userRights = rights});
    }

    // Creates the window and logs the operator in.
    void start(int userId)
    {
        create();
        logIn(userId);
        form->AfterLogin();
    }

    // First: the state is put back only after the window and data module are gone.
    ProgramStateGuard programState;
    PrivateSettings settings;
    TemplateDatabase db;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TForm> form;
};
