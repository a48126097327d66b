#include "ConfigInfoReader.h"

#include "AppState.h"
#include "Clock.h"
#include "CommonBridge.h"
#include "DM.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "Field.h"
#include "ProgramState.h"
#include "ReferenceLists.h"

#include <algorithm>
#include <iterator>

namespace {

struct TResultText
{
    int event;
    const char *text;
    bool isError;
};

const TResultText ResultTexts[] = {
    {INFO_WRITTEN, "Конфигурация успешно записана.", false},
    {INFO_READ, "Конфигурация успешно прочитана.", false},
    {INFO_WRITE_FAILED, "Ошибка записи конфигурации!", true},
    {INFO_READ_FAILED, "Ошибка чтения конфигурации!", true},
    {INFO_EVENTS_FAILED, "Ошибка чтения событий!", true},
};

struct TProgressText
{
    int event;
    const char *text;
    const char *preposition;
};

const TProgressText ProgressTexts[] = {
    {INFO_WRITING, "Идет запись конфигурации", " в "},
    {INFO_READING, "Идет чтение конфигурации", " из "},
    {INFO_READING_EVENTS, "Идет чтение событий", " из "},
};

// What a queued command does, as its waiting status and its failure name it.
struct TCommandText
{
    QList<int> commands; // none: every other command (the reads)
    const char *action;
    const char *toObject;    // followed by the panel's name
    const char *toAllHardware;
};

const TCommandText CommandTexts[] = {
    {{CMD_WRITE_ALL, CMD_WRITE_CARDS, CMD_WRITE_TZONES, CMD_WRITE_LEVELS, CMD_WRITE_PARAMS}, "запись конфигурации", " в ",
     " во всю аппаратуру"},
    {{CMD_READ_EVENTS}, "чтение событий", " из ", " из всей аппаратуры"},
    {{}, "чтение конфигурации", " из ", " из всей аппаратуры"},
};

const TCommandText &commandText(int command)
{
    const auto found = std::find_if(std::begin(CommandTexts), std::end(CommandTexts), [command](const TCommandText &text) {
        return text.commands.isEmpty() || text.commands.contains(command);
    });
    return *found; // the last entry takes every command
}

// Rows of a panel count for a command on all hardware too.
bool concerns(int waitingObject, int rowObject)
{
    return waitingObject == 0 || waitingObject == rowObject;
}

QString minutesAndSeconds(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TConfigInfoReader::TConfigInfoReader(TDM &dm, TConfigInfoHost &host, QObject *parent)
    : QObject(parent), m_dm(dm), m_host(host)
{
    m_reader.StartAtNewest(m_dm.Database);
    TimerInfo.setInterval(10);
    connect(&TimerInfo, &QTimer::timeout, this, &TConfigInfoReader::TimerInfoTimer);
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        if (name == QLatin1String("change_eventinfo"))
            ReadEvInfo();
    });
    TimerWait.setInterval(1000);
    connect(&TimerWait, &QTimer::timeout, this, &TConfigInfoReader::TimerWaitTimer);
}

void TConfigInfoReader::CommandQueued(const TConfigCommandRow &row)
{
    const int pObject = row.pObject.toInt();
    TWaitingCommand waiting;
    waiting.command = row.command;
    waiting.pObject = pObject;
    waiting.queuedAt = AppClock().ticks();
    waiting.subject = pObject != 0 ? SubjectName(pObject) : QString();
    m_waiting.push_back(waiting);
    m_host.ShowProgress(waitingText(m_waiting.back()));
    TimerWait.start();
}

QString TConfigInfoReader::waitingText(const TWaitingCommand &waiting) const
{
    const TCommandText &text = commandText(waiting.command);
    const QString what = QString::fromUtf8(text.action) + (waiting.pObject > 0
                                                               ? QString::fromUtf8(text.toObject) + waiting.subject
                                                               : QString::fromUtf8(text.toAllHardware));
    return QStringLiteral("Ожидание ответа сервера: %1, %2")
        .arg(what, minutesAndSeconds(AppClock().ticks() - waiting.queuedAt));
}

void TConfigInfoReader::TimerWaitTimer()
{
    const qint64 now = AppClock().ticks();
    std::vector<TWaitingCommand> expired, abandoned;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (!it->takenUp && now - it->queuedAt >= WaitLimitMs) {
            expired.push_back(*it);
            it = m_waiting.erase(it);
        } else if (it->takenUp && serverGone(*it)) {
            abandoned.push_back(*it);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // The newest command that still waits for a server keeps its status current.
    const auto waiting = std::find_if(m_waiting.rbegin(), m_waiting.rend(), [](const auto &w) { return !w.takenUp; });
    if (waiting != m_waiting.rend())
        m_host.ShowProgress(waitingText(*waiting));
    else if (!expired.empty() || !abandoned.empty())
        m_host.ShowProgress(QString());
    if (m_waiting.empty())
        TimerWait.stop();
    // The messages last: a message box runs the event loop, which may hand on more rows.
    const auto subjectOf = [](const TWaitingCommand &command) {
        return command.pObject != 0 ? command.subject : QStringLiteral("Вся аппаратура");
    };
    for (const TWaitingCommand &command : expired)
        m_host.ShowResult(QStringLiteral("%1.\nСервер не ответил на команду (%2) за %3 мин.\n"
                                         "Проверьте, что сервер этой линии запущен и контроллер на связи.")
                              .arg(subjectOf(command), QString::fromUtf8(commandText(command.command).action),
                                   QString::number(WaitLimitMs / 60000)),
                          true);
    for (const TWaitingCommand &command : abandoned)
        m_host.ShowResult(QStringLiteral("%1.\nКоманда (%2) не завершена: сервер, который её выполнял, остановлен.\n"
                                         "Запущенный заново сервер повторит запись; иначе дайте команду ещё раз.")
                              .arg(subjectOf(command), QString::fromUtf8(commandText(command.command).action)),
                          true);
}

// The Servers running on the computer of the one that reported progress;
// none registered there (an older server): its answer alone decides.
void TConfigInfoReader::noteServer(TWaitingCommand &waiting, int computer)
{
    waiting.serverComputer = computer;
    try {
        waiting.serverStarts = m_dm.ServerStartsOn(computer);
    } catch (const EFBError &) {
        waiting.serverStarts.clear();
    }
}

bool TConfigInfoReader::serverGone(const TWaitingCommand &waiting)
{
    if (waiting.serverStarts.isEmpty() || !m_dm.Database.isConnected())
        return false;
    QList<QPair<int, int>> running;
    try {
        running = m_dm.ServerStartsOn(waiting.serverComputer);
    } catch (const EFBError &) {
        return false; // the connection watchdog reports a lost database
    }
    return std::none_of(waiting.serverStarts.begin(), waiting.serverStarts.end(),
                        [&running](const QPair<int, int> &start) { return running.contains(start); });
}

// The oldest waiting command that a row on the object is about; a server
// may name the controller instead of the panel, so failing that the oldest.
std::deque<TConfigInfoReader::TWaitingCommand>::iterator TConfigInfoReader::waitingFor(int pObject)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [pObject](const auto &w) { return concerns(w.pObject, pObject); });
    return found != m_waiting.end() ? found : m_waiting.begin();
}

// A server at work on a panel works through all its commands there.
void TConfigInfoReader::takenUp(const TInfoRow &row)
{
    // Noted at every progress row: a Server started again that takes the
    // command up anew is the one to wait for.
    const auto take = [&](TWaitingCommand &waiting) {
        noteServer(waiting, row.misc);
        waiting.takenUp = true;
    };
    bool any = false;
    for (TWaitingCommand &waiting : m_waiting)
        if (concerns(waiting.pObject, row.pObject)) {
            take(waiting);
            any = true;
        }
    if (!any && !m_waiting.empty())
        take(m_waiting.front());
}

void TConfigInfoReader::answered(int pObject)
{
    if (!m_waiting.empty())
        m_waiting.erase(waitingFor(pObject));
    if (m_waiting.empty())
        TimerWait.stop();
}

void TConfigInfoReader::ReadEvInfo()
{
    if (IsTerminating() || !m_dm.Database.isConnected())
        return;
    try {
        m_reader.Read(
            m_dm.Database,
            [this](const FBStatement &row) {
                QueueInfoEvent({row.asInt(QStringLiteral("EVENT")), row.asInt(QStringLiteral("POBJECT")),
                                row.asInt(QStringLiteral("INFO")), row.asInt(QStringLiteral("MISC"))});
            },
            [] { return IsTerminating(); });
    } catch (const EFBError &) {
        // The connection watchdog reports a lost database; the next change reads again.
    }
}

void TConfigInfoReader::QueueInfoEvent(const TInfoRow &row)
{
    m_queue.push_back(row);
    TimerInfo.start();
}

void TConfigInfoReader::TimerInfoTimer()
{
    TimerInfo.stop();
    if (m_running)
        return;
    ++m_running;
    QString text;
    // A question of a key intake may run the event loop: rows queued meanwhile wait for it.
    while (!m_queue.empty() && !IsTerminating()) {
        const TInfoRow row = m_queue.front();
        m_queue.pop_front();
        try {
            ProcessInfoEvent(row, text);
        } catch (...) {
            --m_running;
            throw;
        }
    }
    --m_running;
}

// Progress and results count for the operator who gave the command (and,
// hosted, for this computer); what the server reports of a portable reader
// counts for the computer it is attached to; keys read at readers go to the
// intake, which decides.
bool TConfigInfoReader::counts(const TInfoRow &row) const
{
    if (row.event == INFO_KEY_READ)
        return true;
    if (row.event == INFO_WORKING_ON || row.event == INFO_READER_IDENTITY)
        return row.misc == m_dm.ComputerID();
    return row.info == CurrentUserID && (!IsKandrelOn() || row.misc == m_dm.ComputerID());
}

QString TConfigInfoReader::SubjectName(int pObject) const
{
    if (pObject == 0)
        return {};
    const QString sql = pObject > 0 ? QStringLiteral("SELECT NAME FROM PANELS WHERE ID = ?")
                                    : QStringLiteral("SELECT NAME FROM CONTROLS WHERE ID = ?");
    QString name;
    ReadRows(m_dm.Database, sql, {pObject > 0 ? pObject : -pObject},
             [&name](FBStatement &s) { name = s.asString(0); });
    // Lines of a controller may be named as a group of the tree, "group|name".
    return CaptionAsLine(name);
}

void TConfigInfoReader::ProcessInfoEvent(const TInfoRow &row, QString &text)
{
    if (!counts(row))
        return;
    for (const TProgressText &p : ProgressTexts)
        if (p.event == row.event) {
            takenUp(row);
            m_host.ShowProgress(row.pObject > 0 ? QString::fromUtf8(p.text) + QString::fromUtf8(p.preposition) +
                                                      SubjectName(row.pObject) + QStringLiteral("...")
                                                : QString());
            return;
        }
    for (const TResultText &r : ResultTexts)
        if (r.event == row.event) {
            answered(row.pObject);
            m_host.ShowProgress(QString());
            m_host.ShowResult(SubjectName(row.pObject) + QStringLiteral(".\n") + QString::fromUtf8(r.text), r.isError);
            return;
        }
    if (row.event == INFO_WORKING_ON)
        m_host.ShowWorkingOn(row.pObject);
    else if (row.event == INFO_READER_IDENTITY && text.isEmpty()) {
        // The serial number's two words travel as POBJECT and INFO; a panel
        // shows them the same way in PAR11.
        const auto hex = [](int word) { return QStringLiteral("%1").arg(quint32(word), 8, 16, QChar('0')).toUpper(); };
        const bool present = row.pObject != 0 && row.info != 0;
        const QString identity = present ? hex(row.pObject) + hex(row.info) : QString();
        // One reader row per pass: a later key or identity of the same pass is stale.
        text = present ? identity : QStringLiteral("-");
        m_host.ReaderIdentity(identity);
    }
    else if (row.event == INFO_KEY_READ && text.isEmpty())
        m_host.KeyRead(row, text);
}
