#include "ProgramEntry.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CloseAppsWatcher.h"
#include "ComputerMessageWatcher.h"
#include "CommonBridge.h"
#include "DBLog.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "EmbeddedFirebird.h"
#include "ExceptionHandler.h"
#include "ExceptionInfo.h"
#include "FormLogo.h"
#include "FormHelpers.h"
#include "GardixApplication.h"
#include "FormPWord.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "Reactions.h"
#include "LoginData.h"
#include "RightsCheck.h"
#include "TerminationSignals.h"
#include "TreeData.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int eventNoAccess = 2;
constexpr int commentNoAccess = 3;
constexpr int eventStart = 3;
constexpr int eventFinish = 4;

// The program's end in the journal. The end goes on whatever becomes of the
// row: a database whose server went away takes none, and the program must
// still leave in order (its successor waits for it).
void journalProgramEnd(TDM &dm)
{
    TJournalEvent row;
    row.event = eventFinish;
    try {
        dm.AddEvent(row);
    } catch (const std::exception &error) {
        const QString text = SaveExceptionInfo(error).message;
        WriteDBLog(QStringLiteral("Exception"), QStringLiteral("ProgramEnd"), text);
        qWarning("%s: the program's end is not in the journal: %s", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(text));
    }
}

// Without a display the window system's library ends the program with an
// abort and its own English words: the operator is told in his, and the
// program ends with a failure's code. Platforms that need none (offscreen)
// pass.
bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

bool LoginOperator(TDM &dm, bool appRightNoHolder)
{
    TDMLoginData data(dm);
    TFormPWord form(&data);
    if (form.Login() != QDialog::Accepted)
        return false;
    return MayUseProgram(dm, appRightNoHolder);
}

bool MayUseProgram(TDM &dm, bool appRightNoHolder)
{
    if (IsKandrelOn() || !GetAppRightName())
        return true;
    TRightsCheck rights(&dm.Database);
    if (rights.isRight(QString::fromLatin1(GetAppRightName()), appRightNoHolder))
        return true;
    ShowNoAccessMessage();
    TJournalEvent row;
    row.event = eventNoAccess;
    row.commentType = commentNoAccess;
    dm.AddEvent(row);
    return false;
}

int RunProgram(int &argc, char **argv, const TProgramSetup &setup)
{
    KeepRunningWhenOutputCloses();
    if (!displayAvailable()) {
        std::fputs("Программе нужен графический дисплей, а он не найден (переменная DISPLAY не задана).\n"
                   "Запустите программу в графическом сеансе рабочего стола.\n",
                   stderr);
        return 1;
    }
    TGardixApplication app(argc, argv);
    AppTitle = setup.title;
    SetTreeListAccess({GetTreeList, SetTreeList});
    InitApplication(nullptr, {}, nullptr);
    Terminating = false;
    InstallHostMessageHook();
    InstallOperatorDialogs();
    QPointer<TFormLogo> splash;
    if (setup.splash) {
        splash = new TFormLogo;
        if (ShowsMainForm())
            splash->show();
        splash->runStartDelay();
    }
    // A stop from the session ends the program in order, as its close does:
    // left to the client library, the signal would end every attachment
    // under the running program, whose next statement then fails. Every
    // event loop ends, a modal dialog's too (the login's runs before the
    // program's own loop, where a plain quit would be ignored), and any loop
    // opened after it returns at once.
    // An edit the operator has not saved goes with the program; the log
    // keeps what it held, taken before the closing windows cancel it.
    TTerminationSignals termination([] {
        LogUnpostedEdits();
        TerminateApp();
        QCoreApplication::exit(0);
    });
    std::unique_ptr<TDM> dm;
    // The data module could not be made: the program ends with a failure's code.
    bool noDataModule = false;
    try {
        // The embedded engine in the mode that shares database files with
        // Server and the other programs, not the installation's exclusive one.
        PrepareEmbeddedFirebird();
        dm = std::make_unique<TDM>();
        QObject::connect(dm.get(), &TDM::failure, dm.get(), &HandleFailure);
        // Loaded at every connect of the data module.
        dm->Reactions = std::make_unique<TReactions>(*dm);
    } catch (const std::exception &error) {
        // The cause goes with it: a folder the engine needs that cannot be
        // made (a home that cannot be written) is the operator's to mend.
        const QString text = GetStr(9050) + '\n' + QString::fromStdString(error.what());
        qCritical("%s", qPrintable(text));
        if (ShowsMainForm())
            QMessageBox::warning(nullptr, AppTitle, text);
        Terminating = true;
        noDataModule = true;
    }
    std::unique_ptr<MainFormBase> form;
    // Close requests are watched from the connection on: a program at its
    // login dialog holds the database open as well, and a restore or a check
    // waits for it to leave. A request written as soon as the others see
    // this program's start is read too.
    std::optional<TCloseAppsWatcher> closeApps;
    if (!Terminating && !IsTerminating()) {
        QWidget *status = splash ? splash->LabelInfo() : nullptr;
        SetCreatingMainForm(true);
        dm->LoginPending = true;
        form.reset(setup.createMainForm(*dm, status));
        SetCreatingMainForm(false);
        if (form) {
            SetMainForm(form.get());
            if (!IsTerminating() && dm->Database.isConnected())
                closeApps.emplace(*dm, setup.writesCloseRequest);
            if (!IsTerminating() && !LoginOperator(*dm, setup.appRightNoHolder))
                TerminateApp();
            dm->LoginPending = false;
            if (!IsTerminating() && setup.afterLogin)
                setup.afterLogin(*form);
        }
    }
    delete splash;
    if (IsTerminating()) {
        SetMainForm(nullptr);
        form.reset();
        if (dm)
            dm->DisconnectAtExit();
        return noDataModule ? 1 : 0;
    }
    // The program's start in the journal; the database registers the active
    // user from it, with the same moment as this program's registration. A
    // hosted program writes no start row: it registers itself, now that the
    // operator is known. Either way the registration is then given this
    // program's database attachment.
    // Inside the program's guard as every start-up step: a database that
    // refuses them is told, not an abort without a window.
    TComputerMessageWatcher messages(*dm);
    RunGuarded(
        [&] {
            TJournalEvent row;
            row.event = eventStart;
            if (!IsHosted())
                AppStartMoment = dm->AddEvent(row);
            dm->RegisterActiveUser();
            if (closeApps)
                closeApps->ReadInfoEvents();
            messages.ReadMessages();
        },
        dm.get());
    // A start that failed and ended the program shows no window.
    if (form && !IsTerminating()) {
        if (ShowsMainForm())
            form->show();
        else if (IsHosted())
            ApplyLastDockOrder();
    }
    dm->TimerRefreshTables.start();
    // The window's showing may already have ended the program (a countdown
    // to its end shown with it, cut short by a stop from the session): the
    // loop would then wait for a quit that has come and gone.
    const int result = IsTerminating() ? 0 : app.exec();
    dm->TimerRefreshTables.stop();
    if (!IsHosted())
        journalProgramEnd(*dm);
    SetMainForm(nullptr);
    form.reset();
    dm->DisconnectAtExit();
    return result;
}
