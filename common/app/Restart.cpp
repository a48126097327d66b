#include "Restart.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommandLine.h"
#include "CommonTexts.h"
#include "DatabasePath.h"
#include "Dialogs.h"
#include "LoginHandOver.h"
#include "WaitCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTime>
#include <QWidget>

QStringList RestartArguments(const QStringList &ownArguments, bool loginHandedOver, int delayMs)
{
    QStringList arguments;
    for (const QString &argument : ownArguments) {
        if (argument.size() < 2)
            continue;
        if (IsSwitchArgument(argument)) {
            const QChar letter = argument[1].toUpper();
            if (letter == 'T' || (loginHandedOver && (letter == 'N' || letter == 'P' || letter == 'U')))
                continue;
        }
        arguments << argument;
    }
    if (delayMs > 0)
        arguments << QStringLiteral("-T%1").arg(delayMs);
    return arguments;
}

namespace {

// Names the program and hands the logged-in operator over; false when the login cannot be handed over.
bool prepareProgram(QProcess &process, const QString &file, const QStringList &arguments)
{
    process.setProgram(file);
    process.setArguments(arguments);
    if (!RestartLogin.isEmpty()) {
        const auto environment = HandOverLogin(RestartLogin);
        if (!environment)
            return false;
        process.setProcessEnvironment(*environment);
    }
    return true;
}

bool startProgram(const QString &file, const QStringList &arguments)
{
    QProcess process;
    return prepareProgram(process, file, arguments) && process.startDetached();
}

// Names this process to the program it starts again (AwaitPredecessor).
const char *const PredecessorVariable = "GARDIX_RESTARTED_FROM";
// How long a program started again waits for its predecessor to end: one
// that hangs on its way out holds the new one back no longer than this.
constexpr int PredecessorWaitMs = 30000;

bool startSuccessor(const QStringList &arguments)
{
    QProcess process;
    if (!prepareProgram(process, QCoreApplication::applicationFilePath(), arguments))
        return false;
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PredecessorVariable), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

QString countdownText(const QString &text, int delayMs)
{
    if (delayMs < 0)
        return text + QStringLiteral("\n\n") + FormatStr(9251, {9});
    if (delayMs == 0)
        return text + '\n' + FormatStr(9250, {9});
    const QString at = QTime::fromMSecsSinceStartOfDay(delayMs % 86400000).toString(QStringLiteral("hh:mm:ss"));
    return text + '\n' + FormatStr(9249, {at, 9});
}

} // namespace

bool ProcessRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

void RestartProgram(const QString &text, int delayMs)
{
    if (!ShowsMainForm())
        return;
    Terminating = true;
    for (QWidget *window : QApplication::topLevelWidgets())
        window->setEnabled(false);
    EndWait(true, true);
    BeginGray(true);
    const auto buttons = delayMs < 0 ? QMessageBox::StandardButtons(QMessageBox::Abort)
                                     : QMessageBox::Cancel | QMessageBox::Ignore;
    const auto box = CreateAppMessageDialog(QString(), QMessageBox::Warning, buttons);
    box->setEnabled(true);
    if (delayMs >= 0)
        box->button(QMessageBox::Ignore)->setText(GetStr(9252));
    const auto answer = RunCountdown(*box, countdownText(text, delayMs));
    if (answer == QMessageBox::Cancel || delayMs < 0)
        return;
    QStringList arguments = RestartArguments(QCoreApplication::arguments().mid(1), !RestartLogin.isEmpty(), delayMs);
    // The handed-over password alone only fills the login dialog; with the
    // operator named as well the new process logs him in by itself, so a
    // program closed for a backup comes back at work as it was.
    if (!RestartLogin.isEmpty())
        arguments << QStringLiteral("-U%1").arg(RestartLogin.userId);
    startSuccessor(arguments);
}

void AwaitPredecessor()
{
    bool number = false;
    const qint64 pid = qEnvironmentVariable(PredecessorVariable).toLongLong(&number);
    // The programs this one starts are no successors of the predecessor.
    qunsetenv(PredecessorVariable);
    if (!number || pid <= 0)
        return;
    const QDeadlineTimer deadline(PredecessorWaitMs);
    while (ProcessRunning(pid) && !deadline.hasExpired())
        QThread::msleep(20);
}

void ShowConnectionLost() { RestartProgram(GetStr(9210), 0); }
void ShowEventsLost() { RestartProgram(GetStr(9211), 0); }
void ShowDatabaseGone(const QString &path)
{
    const QString gone =
        DatabaseHost(path).isEmpty()
            ? QStringLiteral("Файл базы данных «%1» не найден: его удалили или переместили. ")
            : QStringLiteral("База данных «%1» недоступна: на сервере базы данных её закрыли (перевели в "
                             "состояние shutdown), удалили или переместили. ");
    RestartProgram(gone.arg(path) + QStringLiteral("Изменения больше не сохраняются, поэтому программа будет закрыта.\n"
                                                   "Верните базу данных на место или укажите новый путь к ней и "
                                                   "запустите программу снова."),
                   -1);
}
void RestartWithDelay(int delayMs) { RestartProgram(GetStr(9212), delayMs); }

bool StartSiblingProgram(const QString &name, const QStringList &arguments)
{
    return startProgram(QCoreApplication::applicationDirPath() + '/' + name, arguments);
}

bool StartWatchedProgram(const QString &file, const QStringList &arguments, QObject *context,
                         const std::function<void(bool succeeded)> &ended)
{
    // No parent: a program that ends while the child still works leaves the
    // child running instead of killing it in the process object's destructor.
    auto *process = new QProcess;
    if (!prepareProgram(*process, file, arguments)) {
        delete process;
        return false;
    }
    // The child's messages go where the program's own go, not into a
    // buffer that nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, context, [process, ended](int exitCode, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && exitCode == 0);
    });
    // Deleting the finished process object reaps the child.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

bool StartWatchedSiblingProgram(const QString &name, const QStringList &arguments, QObject *context,
                                const std::function<void(bool succeeded)> &ended)
{
    return StartWatchedProgram(QCoreApplication::applicationDirPath() + '/' + name, arguments, context, ended);
}
