/*
 * Drives a program under test as a child process: each step goes as one line of JSON over a local
 * socket to the agent in the program, and the caller blocks until one line of answer comes back.
 * The constructor listens before it starts the child, then adoptAgent takes the connection and its
 * greeting. Steps pass through send, which throws TScenarioFailure on a lost connection, a timeout
 * or an answer not marked ok. After awaitSuccessor, m_successor holds the new process id, and the
 * checks for life, signals and shutdown go by it instead of m_process.
 */
#include "ScenarioProgram.h"

#include "DemoSite.h"
#include "PasswordHash.h"
#include "Restart.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QUuid>

#include <csignal>
#include <cstring>

const QString TScenarioSite::Operator = QStringLiteral("Администратор");
const QString TScenarioSite::Password = QStringLiteral("пароль");

TScenarioSite::TScenarioSite()
{
    // The demo data goes in first, since the UPDATE matches the user by name and changes nothing
    // while that row is missing. The table gets the hash; the login types the plain text.
    FillDemoSite(db.db());
    db.run({QStringLiteral("UPDATE USERS SET PASSWRD = '%1' WHERE NAME = '%2'")
                .arg(HashPassword(Password), Operator)});
}

namespace {

// Waits on a step's answer are bounded generously: a healthy step answers in
// a fraction of this, and a build under the sanitizers is many times slower.
constexpr int startMs = 60000;
constexpr int awaitMs = 120000;
// One slice of a longer wait: the loops wake this often to look at their deadline and at whether
// the program has ended.
constexpr int pollMs = 100;

QString lastLines(const QByteArray &output, int count = 30)
{
    // Output that ends in a newline splits into an empty last piece, which counts toward the
    // limit. With 40 pieces the first 10 are dropped; with fewer than 30 qMax keeps the start at
    // 0.
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    return lines.mid(qMax(0, int(lines.size()) - count)).join(QLatin1Char('\n'));
}

} // namespace

TScenarioProgram::TScenarioProgram(TScenarioSite &site, const QString &program, const QString &name,
                                   const QStringList &arguments)
    : m_name(name.isEmpty() ? program : program + ' ' + name)
{
    // Takes effect only when set before listen(): the socket is then open to the current user
    // alone.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_home.filePath(QStringLiteral("agent-") + QUuid::createUuid().toString(QUuid::Id128))))
        throw TScenarioFailure("no socket for the agent: " + m_server.errorString().toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A process that the program starts inherits this variable by default, so a successor can
    // connect to the same server.
    environment.insert(QStringLiteral("GARDIX_SCENARIO_SOCKET"), m_server.fullServerName());
    // A workstation of its own: its settings apart from the other program's.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), m_home.filePath(QString::fromLatin1(variable)));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(GARDIX_SCENARIO_PROGRAMS "/") + program,
                    QStringList{QStringLiteral("/D") + site.path()} + arguments);
    if (!m_process.waitForStarted(startMs))
        throw TScenarioFailure(m_name.toStdString() + " does not start: " + m_process.errorString().toStdString());
    const QDeadlineTimer deadline(startMs);
    while (!m_server.hasPendingConnections()) {
        // The zero timeout asks without blocking whether the child has ended, so an early crash is
        // reported at once and not after the full minute.
        if (deadline.hasExpired() || m_process.waitForFinished(0))
            throw TScenarioFailure(m_name.toStdString() + " never reached its first event loop: " +
                                   endedText().toStdString());
        m_server.waitForNewConnection(pollMs);
    }
    adoptAgent();
}

void TScenarioProgram::adoptAgent()
{
    // Replacing the pointer also destroys the socket of a process that has ended. The server is
    // the new socket's parent at first; clearing that leaves the unique_ptr as its only owner.
    m_socket.reset(m_server.nextPendingConnection());
    m_socket->setParent(nullptr);
    // Half a line left from an earlier connection would otherwise run into the greeting and spoil
    // its JSON.
    m_pending.clear();
    send({}, startMs); // the agent's greeting
}

bool TScenarioProgram::running()
{
    if (m_successor)
        return ProcessRunning(m_successor);
    // No event loop runs here, so state() alone can lag behind; the zero wait lets QProcess notice
    // an exit.
    return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0);
}

TScenarioProgram::~TScenarioProgram()
{
    // By now m_process itself has ended, since awaitSuccessor waits for that before it sets
    // m_successor. Only the successor is left to stop, and its exit code cannot be read, so the
    // check is just that it goes.
    if (m_successor) {
        if (!ProcessRunning(m_successor))
            return;
        ::kill(pid_t(m_successor), SIGTERM);
        if (!waitUntil([this] { return !ProcessRunning(m_successor); }, startMs)) {
            ADD_FAILURE() << m_name.toStdString() << " (started again) does not end on SIGTERM";
            ::kill(pid_t(m_successor), SIGKILL);
        }
        return;
    }
    // A program still running after its row is stopped as the session stops
    // it, so that its own end is part of the row: a fault in taking its
    // windows down fails the row. A kill is the last resort only: it leaves
    // the embedded engine's locks behind.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(startMs)) {
            // Failures are recorded, not thrown: an exception leaving a destructor would end the
            // whole test run.
            ADD_FAILURE() << m_name.toStdString() << " does not end on SIGTERM:\n" << lastLines(m_output + m_process.readAll()).toStdString();
            m_process.kill();
            m_process.waitForFinished(startMs);
            return;
        }
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            ADD_FAILURE() << m_name.toStdString() << " stopped after its row: " << endedText().toStdString();
    } else if (m_process.exitStatus() == QProcess::CrashExit) {
        // For a program that ended during the row only a crash fails here; a nonzero exit code
        // does not.
        ADD_FAILURE() << m_name.toStdString() << " ended by " << endedText().toStdString();
    }
}

// Answers carry no number of their own and are matched to commands by order alone, so one command
// is outstanding at a time. An empty command writes nothing and just reads the next line, as the
// greeting needs.
QJsonObject TScenarioProgram::send(QJsonObject command, int ms)
{
    if (!command.isEmpty()) {
        m_socket->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_socket->waitForBytesWritten(ms);
    }
    const QString step = command.isEmpty() ? QStringLiteral("start")
                                           : QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
    const QDeadlineTimer deadline(ms);
    while (!m_pending.contains('\n')) {
        // A closed socket may still hold an answer sent just before the end, so the step fails
        // only once nothing is left to read.
        if (m_socket->state() != QLocalSocket::ConnectedState && !m_socket->bytesAvailable())
            throw TScenarioFailure(QStringLiteral("%1 ended at the step %2: %3")
                                       .arg(m_name, step, endedText()).toStdString());
        if (deadline.hasExpired())
            throw TScenarioFailure(QStringLiteral("%1 gave no answer to the step %2\n%3")
                                       .arg(m_name, step, lastLines(m_output)).toStdString());
        m_socket->waitForReadyRead(pollMs);
        m_pending += m_socket->readAll();
        m_output += m_process.readAll();
    }
    // The time printed is the limit less what remains: 60000 ms with 59750 left gives 250.
    if (qEnvironmentVariableIsSet("GARDIX_SCENARIO_TRACE"))
        qInfo("%s: %s after %lld ms", qPrintable(m_name), qPrintable(step), ms - deadline.remainingTime());
    // Bytes after the newline stay in m_pending for the next call.
    const int end = m_pending.indexOf('\n');
    const QJsonObject answer = QJsonDocument::fromJson(m_pending.left(end)).object();
    m_pending.remove(0, end + 1);
    // A line that is not valid JSON becomes an empty object, so it fails here too, with an empty
    // error text.
    if (!answer.value(QStringLiteral("ok")).toBool())
        throw TScenarioFailure(QStringLiteral("%1, step %2: %3")
                                   .arg(m_name, step, answer.value(QStringLiteral("error")).toString())
                                   .toStdString());
    return answer;
}

namespace {

QJsonObject step(const char *op, const QString &target, const QString &value = {})
{
    return {{QStringLiteral("op"), QString::fromLatin1(op)},
            {QStringLiteral("target"), target},
            {QStringLiteral("value"), value}};
}

// A wait is an "await" step with two more fields: the kind of condition, and the time the agent
// may spend on it.
QJsonObject condition(const char *what, const QString &target, const QString &value = {})
{
    QJsonObject command = step("await", target, value);
    command.insert(QStringLiteral("what"), QString::fromLatin1(what));
    command.insert(QStringLiteral("ms"), awaitMs);
    return command;
}

} // namespace

// A wait of the agent's, answered when it ends or runs out.
QJsonObject TScenarioProgram::waitFor(const QJsonObject &condition)
{
    // The local limit is 120000 + 60000 = 180000 ms, longer than the agent's own, so a wait that
    // runs out comes back as the agent's error and not as a missing answer.
    return send(condition, awaitMs + startMs);
}

void TScenarioProgram::logIn(const QString &user, const QString &password)
{
    await(QStringLiteral("FormPWord"));
    type(QStringLiteral("FormPWord/ComboBoxName"), user);
    type(QStringLiteral("FormPWord/EditPWord"), password);
    click(QStringLiteral("FormPWord/#OK"));
    await(QStringLiteral("FormMain"));
}

void TScenarioProgram::click(const QString &target) { send(step("click", target)); }
void TScenarioProgram::type(const QString &target, const QString &text) { send(step("type", target, text)); }
void TScenarioProgram::paste(const QString &target, const QString &text) { send(step("paste", target, text)); }
void TScenarioProgram::key(const QString &key, const QString &target) { send(step("key", target, key)); }
void TScenarioProgram::drag(const QString &target, const QPoint &from, const QPoint &to)
{
    // The two points travel as one value: from (10,5) to (40,8) is sent as "10,5,40,8".
    send(step("drag", target, QStringLiteral("%1,%2,%3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y())));
}
void TScenarioProgram::choose(const QString &list, const QString &text) { send(step("choose", list, text)); }
void TScenarioProgram::open(const QString &list, const QString &text) { send(step("open", list, text)); }
void TScenarioProgram::close(const QString &window) { send(step("close", window)); }

QString TScenarioProgram::text(const QString &target)
{
    return send(step("text", target)).value(QStringLiteral("text")).toString();
}

int TScenarioProgram::count(const QString &list)
{
    // Text that is not a number reads as 0.
    return send(step("count", list)).value(QStringLiteral("text")).toString().toInt();
}

QStringList TScenarioProgram::columns(const QString &grid)
{
    // An empty answer gives a list of one empty caption, not an empty list, and a caption
    // containing '|' would come apart in two.
    return send(step("columns", grid)).value(QStringLiteral("text")).toString().split(QLatin1Char('|'));
}

bool TScenarioProgram::enabled(const QString &target)
{
    return send(step("enabled", target)).value(QStringLiteral("text")).toString() == QLatin1String("yes");
}

void TScenarioProgram::await(const QString &target) { waitFor(condition("shown", target)); }
void TScenarioProgram::awaitEnabled(const QString &target) { waitFor(condition("enabled", target)); }
void TScenarioProgram::awaitGone(const QString &target) { waitFor(condition("gone", target)); }
void TScenarioProgram::awaitText(const QString &target, const QString &text)
{
    waitFor(condition("text", target, text));
}

QString TScenarioProgram::message(const QString &part)
{
    return waitFor(condition("message", {}, part)).value(QStringLiteral("text")).toString();
}

QString TScenarioProgram::focusName()
{
    return send(step("focus", {})).value(QStringLiteral("text")).toString();
}

QString TScenarioProgram::shownMessage()
{
    return send(step("hasmessage", {})).value(QStringLiteral("text")).toString();
}

QString TScenarioProgram::messageOwner()
{
    // Waiting first ensures that a box is up before its owner is asked for.
    message();
    return send(step("owner", {})).value(QStringLiteral("text")).toString();
}

void TScenarioProgram::shot(const QString &name) { send(step("shot", {}, name)); }

void TScenarioProgram::answer(const QString &button) { send(step("answer", {}, button)); }

QString TScenarioProgram::answerMessage(const QString &button)
{
    // The text is read before the answer, which may take the box away.
    const QString text = message();
    answer(button);
    return text;
}

void TScenarioProgram::awaitSuccessor()
{
    // One deadline covers both the end of the old process and the arrival of the new one.
    const QDeadlineTimer deadline(awaitMs);
    while (running()) {
        if (deadline.hasExpired())
            throw TScenarioFailure(m_name.toStdString() + " did not end to start again");
        // This serves as the pause between checks; a successor that connects early stays pending
        // for adoptAgent.
        m_server.waitForNewConnection(pollMs);
    }
    // Exit status is known only for the test's own child, so a second restart in the same row
    // skips this check.
    if (!m_successor && (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0))
        throw TScenarioFailure(m_name.toStdString() + " ended instead of starting again: " + endedText().toStdString());
    while (!m_server.hasPendingConnections()) {
        if (deadline.hasExpired())
            throw TScenarioFailure(m_name.toStdString() + " ended and did not start again:\n" +
                                   lastLines(m_output).toStdString());
        m_server.waitForNewConnection(pollMs);
    }
    adoptAgent();
    // The successor is asked for its own id, as the test did not start it. The greeting must be
    // read first or it would be taken for this answer.
    m_successor = send(step("pid", {})).value(QStringLiteral("text")).toString().toLongLong();
}

bool TScenarioProgram::alive()
{
    if (!running())
        return false;
    // Any answer will do. A program that runs but hangs makes send throw, so the result is then an
    // exception and not false.
    send(step("text", {}));
    return true;
}

void TScenarioProgram::signal(int number)
{
    ::kill(pid_t(m_successor ? m_successor : m_process.processId()), number);
}

bool TScenarioProgram::endsWithin(int ms)
{
    if (m_successor)
        return waitUntil([this] { return !ProcessRunning(m_successor); }, ms);
    // The state is looked at first because waitForFinished returns false for a process that has
    // already ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
}

QString TScenarioProgram::howEnded() const
{
    // The exit code of a process started by the program is its parent's to know.
    if (m_successor)
        return ProcessRunning(m_successor) ? QStringLiteral("running") : QStringLiteral("ended (started again)");
    if (m_process.state() != QProcess::NotRunning)
        return QStringLiteral("running");
    // On Unix, QProcess gives the signal number as the exit code of a crashed process.
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("signal %1 (%2)").arg(m_process.exitCode()).arg(QString::fromLocal8Bit(strsignal(m_process.exitCode())));
    return QStringLiteral("exit code %1").arg(m_process.exitCode());
}

QString TScenarioProgram::output()
{
    // Reading empties the buffer of QProcess, so the text is gathered in m_output and repeated
    // calls return it from the start.
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output);
}

QString TScenarioProgram::endedText()
{
    // The socket can close a moment before the process is seen to end; without this wait of up to
    // 10 seconds howEnded could still say "running".
    m_process.waitForFinished(startMs / 6);
    m_output += m_process.readAll();
    return howEnded() + '\n' + lastLines(m_output);
}
