// Reports: the journal browser and report menu of the site.
#include "FormMain.h"
#include "ProgramEntry.h"

int main(int argc, char *argv[])
{
    TProgramSetup setup;
    setup.title = QStringLiteral("Генератор отчетов");
    setup.createMainForm = [](TDM &dm, QWidget *status) { return new TFormMain(dm, status); };
    setup.afterLogin = [](MainFormBase &form) { static_cast<TFormMain &>(form).AfterLogin(); };
    return RunProgram(argc, argv, setup);
}
