// Basmar, the database manager: upgrades and maintains a database of the
// system from its window or from the command line. It shows no splash and
// connects only while a run needs the database.
#include "AppLifecycle.h"
#include "AppState.h"
#include "BasmarCommandLine.h"
#include "CommonTexts.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FormMain.h"
#include "GardixApplication.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "LoginHandOver.h"
#include "ProgramState.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

int main(int argc, char **argv)
{
    KeepRunningWhenOutputCloses();
    TGardixApplication app(argc, argv);
    const QString title = QStringLiteral("Менеджер базы данных");
    AppTitle = title;
    const TBasmarOptions options = ReadBasmarCommandLine(QApplication::arguments().mid(1));
    SetShowsMainForm(!options.silent);
    // A stop from the session ends the manager in order, as its close does;
    // left to the client library, the signal would only cut its attachments
    // and leave the program running.
    TTerminationSignals termination([] {
        TerminateApp();
        QCoreApplication::exit(0);
    });
    try {
        PrepareEmbeddedFirebird();
    } catch (const std::exception &error) {
        qCritical("%s", error.what());
        return 1;
    }
    InitApplication(nullptr, {}, nullptr);
    if (IsTerminating())
        return 0;
    InstallHostMessageHook();
    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>();
    } catch (const std::exception &) {
        if (!options.silent)
            QMessageBox::warning(nullptr, title, GetStr(9050));
        return 1;
    }
    TFormMain form(*dm, options, TakeHandedLogin());
    SetMainForm(&form);
    if (!options.silent)
        form.show();
    form.StartFirstRun();
    const int result = app.exec();
    SetMainForm(nullptr);
    return result;
}
