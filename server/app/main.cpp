// The Server program without a window: it serves one controller from its
// command line, writes its journal rows and carries out the queued commands
// until EVINFO 45, EVOUT 263 or a termination signal ends it.
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommandLine.h"
#include "CommonBridge.h"
#include "DatabaseCredentials.h"
#include "DM.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "InitApplication.h"
#include "PanelCommands.h"
#include "Restart.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program in order, as a close from the session would.
void catchTermination(QCoreApplication &app)
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { TerminateApp(); });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}

FBConnectParams connectParams()
{
    FBConnectParams params;
    params.user = DBParamUserDefault();
    params.password = DBParamPasswordDefault();
    const auto path = SwitchValue('D');
    params.path = DatabaseFileOf(path ? *path : GetDatabasePath());
    if (const auto stored = LoadDatabaseCredentials(params.path)) {
        params.user = stored->user;
        params.password = stored->password;
    }
    return params;
}

void restartAfter(int delayMs)
{
    if (delayMs < 0)
        return;
    StartSiblingProgram(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                        RestartArguments(QCoreApplication::arguments().mid(1), false, delayMs));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Server"));
    const TServerCommandLine line = ParseServerCommandLine(app.arguments().mid(1));
    if (line.service) {
        qCritical("Server: the service watcher is not available in this build");
        return 2;
    }
    SetShowsMainForm(false);
    AppIndex = ServerAppIndex;
    AppStartMoment = QDateTime::currentDateTime();
    if (const int delay = SwitchNumber('T'); delay > 0)
        QThread::msleep(ulong(delay));
    catchTermination(app);
    PrepareEmbeddedFirebird();
    TDM dm;
    try {
        dm.Connect(connectParams());
    } catch (const EFBError &error) {
        qCritical("Server: %s", qPrintable(error.message()));
        return 1;
    }
    TServerCore core(dm, line);
    TPanelCommands panelCommands(core, dm);
    core.SetCommandExecutor(&panelCommands);
    core.SetStatusSink([](const QString &text) {
        if (!text.isEmpty())
            qInfo("%s", qPrintable(text));
    });
    int restartDelay = -1;
    QObject::connect(&core, &TServerCore::closeRequested, &app, [&restartDelay](int delayMs) {
        restartDelay = delayMs;
        TerminateApp();
    });
    int result = 0;
    try {
        core.Start();
        qInfo("Server: ready");
        result = app.exec();
        core.Stop();
    } catch (const EFBError &error) {
        qCritical("Server: %s", qPrintable(error.message()));
        result = 1;
    }
    dm.Disconnect();
    restartAfter(restartDelay);
    return result;
}
