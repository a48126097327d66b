#pragma once
#include <QList>
#include <QString>

#include <functional>

class MainFormBase;
class QWidget;
class TDM;

// What a program tells the common entry about itself.
struct TProgramSetup
{
    QString title;                 // the application title until the start-up finds the program's own
    bool splash = true;            // the database manager shows none
    QList<int> tags;               // the tables its main form needs open
    // Creates the main form; it opens its tables with InitApplication and its
    // own set-up follows the login.
    std::function<MainFormBase *(TDM &dm, QWidget *statusControl)> createMainForm;
    // The program's own right also counts while no right type holds it (the configurator).
    bool appRightNoHolder = false;
    // The program can post the close-programs request and so ignores its own.
    bool writesCloseRequest = false;
    // The main form's set-up after the login (rights, pages, second table
    // pass); it may end the program through TerminateApp.
    std::function<void(MainFormBase &form)> afterLogin;
};

// The entry of every program: first pass of the start-up, splash (with the
// start delay), data module, main form (second pass of the start-up inside
// its creation), login and the program's right, then the message loop.
// Returns the exit code.
int RunProgram(int &argc, char **argv, const TProgramSetup &setup);

// The login of the main form: the dialog over USERS, then MayUseProgram.
bool LoginOperator(TDM &dm, bool appRightNoHolder = false);
// Unless the program runs hosted (KANDREL_ON), whether the logged-in operator
// may use this program: otherwise the no-access message, journal event 2 with
// comment type 3 and false (the program must end).
bool MayUseProgram(TDM &dm, bool appRightNoHolder = false);
