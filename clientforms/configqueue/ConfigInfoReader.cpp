#include "ConfigInfoReader.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "DM.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "Field.h"
#include "ProgramState.h"
#include "ReferenceLists.h"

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
            m_host.ShowProgress(row.pObject > 0 ? QString::fromUtf8(p.text) + QString::fromUtf8(p.preposition) +
                                                      SubjectName(row.pObject) + QStringLiteral("...")
                                                : QString());
            return;
        }
    for (const TResultText &r : ResultTexts)
        if (r.event == row.event) {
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
