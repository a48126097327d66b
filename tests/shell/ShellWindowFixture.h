#pragma once
#include "ClientWindowFixture.h"
#include "CommonBridge.h"
#include "FormMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Kandrel's number with the Common library (its texts and its own list of
// rights), set before the start-up finds the program, put back after.
struct KandrelLibrary
{
    KandrelLibrary()
    {
        SetCommonLibID(5);
        SetKandrelShell();
    }
    ~KandrelLibrary() { SetCommonLibID(4); }
};

// Where the shell under test finds the programs it starts, and its command line.
inline TShellPrograms &ShellPrograms()
{
    static TShellPrograms programs;
    return programs;
}

// The shell's window as its program makes it, started on the case's database
// and finding its programs in the case's folder.
class TestShellForm : public TFormMain
{
public:
    TestShellForm(TDM &dm, QWidget *statusControl) : TFormMain(dm, statusControl, ShellPrograms()) {}
};

// The shell's window on a private copy of the template database, with the
// programs it starts linked into a folder of the case's own.
class ShellWindowFixture : private KandrelLibrary, public ClientWindowFixture<TestShellForm>
{
public:
    static constexpr int KandrelAppIndex = 7;

    ShellWindowFixture() : ClientWindowFixture(KandrelAppIndex)
    {
        ShellPrograms() = {programs.path(), {QStringLiteral("-D") + db.path()}};
    }

    // The program file name in the shell's folder stands for that program.
    void link(const QString &name, const QString &program)
    {
        QFile::link(program, QDir(programs.path()).filePath(name));
    }

    QTemporaryDir programs;
};
