// Kandrel: the shell of the portable-reader installations. It hosts the
// configurator, the card file and the report generator in its tabs and runs
// one Server per reader controller.
#include "CommonBridge.h"
#include "FormMain.h"
#include "ProgramEntry.h"

#include <QCoreApplication>

namespace {

// Kandrel's number with the Common library: its own texts and rights.
constexpr int KandrelLibID = 5;

} // namespace

int main(int argc, char *argv[])
{
    SetCommonLibID(KandrelLibID);
    SetKandrelShell();
    TProgramSetup setup;
    setup.title = QStringLiteral("Korvanel Коммандер");
    setup.writesCloseRequest = true;
    setup.createMainForm = [](TDM &dm, QWidget *status) {
        return new TFormMain(dm, status, {QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1)});
    };
    setup.afterLogin = [](MainFormBase &form) { static_cast<TFormMain &>(form).AfterLogin(); };
    return RunProgram(argc, argv, setup);
}
