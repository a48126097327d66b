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
};

// The entry of every program: first pass of the start-up, splash (with the
// start delay), data module, main form (second pass of the start-up inside
// its creation), login and the program's right, then the message loop.
// Returns the exit code.
int RunProgram(int &argc, char **argv, const TProgramSetup &setup);

// The login of the main form: the dialog over USERS, then the check that the
// operator may use this program (message and end otherwise). False when the
// program must end.
bool LoginOperator(TDM &dm);
