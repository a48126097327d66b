#pragma once
#include "ClientWindowFixture.h"
#include "DemoSite.h"
#include "Dialogs.h"
#include "FormMain.h"

// The monitor's main window on a private copy of the template database
// holding the demo site; the message dialogs it shows are kept by their text.
class VistorWindowFixture : public ClientWindowFixture<TFormMain>
{
public:
    VistorWindowFixture() : ClientWindowFixture(5)
    {
        FillDemoSite(db.db());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    ~VistorWindowFixture() { SetMessageDialogHook({}); }

    // A running Server's registration of its monitor port on this machine.
    void registerServer(quint16 port)
    {
        db.run({QStringLiteral("INSERT INTO COMPS (NAME) VALUES ('127.0.0.1')")});
        const int computer = db.scalar(QStringLiteral("SELECT MAX(ID) FROM COMPS WHERE NAME='127.0.0.1'")).toInt();
        db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) "
                               "VALUES (0, %1, %2, -4, 46000, %3)").arg(computer).arg(-int(port)).arg(port)});
    }

    // Starts the window for an operator who may watch everything.
    void startWatchingAll() { start(addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")})); }

    QStringList messages;
};
