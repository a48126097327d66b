/*
 * Sends key commands to the server and handles the failures it reports back. A single command goes
 * through send to OutEvent, while a change to an owner's keys puts its command rows into the same
 * transaction as the change and writes its journal rows after the commit. In the other direction
 * ReadEvInfo filters the incoming rows into m_queue, and TimerInfo drains that queue through
 * ProcessInfoEvent. When the operator agrees to a retry there, the command goes out again through
 * PutKey or GetKey.
 */
#include "KeyCommands.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "Hosting.h"
#include "OperatorQuestions.h"
#include "ProgramState.h"

namespace {

const QString insertCommand = QStringLiteral("INSERT INTO EvOut (EVENT,POBJECT,INFO,MISC) VALUES (?,?,?,?)");

// Binds values by position from 0, so their order has to follow the question marks in text. The
// commit is left to the caller, which lets several calls share one transaction.
void exec(TDynSQL &sql, const QString &text, const QVariantList &values)
{
    FBStatement &st = sql.statement();
    st.setSQL(text);
    for (int i = 0; i < values.size(); ++i)
        st.setParam(i, values[i]);
    sql.ExecSQL(text);
}

int intOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

} // namespace

void CommitTogether(TDynSQL &sql, const std::function<void()> &writes)
{
    try {
        writes();
        sql.Commit();
    } catch (...) {
        // The writes can throw before a transaction has begun, so the rollback is asked for only
        // while one is open.
        if (sql.transaction().inTransaction())
            sql.transaction().rollback();
        // Rethrowing makes the caller skip what follows the commit, so a change that was rolled
        // back leaves no journal rows.
        throw;
    }
}

TKeyCommands::TKeyCommands(TDM &dm, const Tables &tables, QObject *parent)
    : QObject(parent), m_dm(dm), m_tables(tables)
{
    // The timer repeats, so rows left in the queue after a failed drain get another turn 10 ms
    // later.
    TimerInfo.setInterval(10);
    connect(&TimerInfo, &QTimer::timeout, this, &TKeyCommands::TimerInfoTimer);
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        if (name == QLatin1String("change_eventinfo"))
            ReadEvInfo();
    });
}

void TKeyCommands::journal(TKeyCommand event, int commentType, const QString &comment, int key, int card,
                           const TKeyIssueData &issue)
{
    TJournalEvent row;
    row.event = event;
    row.commentType = commentType;
    // An empty comment is journaled as a null value, not as an empty string.
    row.comment = comment.isEmpty() ? QVariant() : QVariant(comment);
    row.pKey = key;
    row.pCard = card;
    row.pALevel = issue.pALevel;
    row.pGLevel = issue.pGLevel;
    row.pCardType = issue.cardType;
    row.dFrom = issue.dFrom;
    row.dTo = issue.dTo;
    row.pMaket = issue.pMaket;
    m_dm.AddEvent(row);
}

void TKeyCommands::OutEvent(TKeyCommand event, int commentType, const QString &comment, int key, int card,
                            const TKeyIssueData &issue)
{
    // The command goes first: if it throws, no journal row tells of a command that was not sent.
    m_dm.OutEvent(event, key, CurrentUserID, commentType);
    journal(event, commentType, comment, key, card, issue);
}

// Looks only at the row where the dataset stands and does not search. A key that is issued but not
// current therefore gives nullopt, as does a closed or empty dataset; both are tested before the
// field is read.
std::optional<TKeyIssueData> TKeyCommands::CurrentIssue(int key) const
{
    TFTable *issues = m_tables.cardKeys;
    if (!issues->isActive() || !HasRecords(issues) || issues->fieldByName(QStringLiteral("PKEY"))->asInteger() != key)
        return std::nullopt;
    const auto value = [issues](const char *name) { return issues->fieldByName(QString::fromLatin1(name))->value(); };
    return TKeyIssueData{intOf(value("CARDTYPE")), value("DFROM").toDateTime(), value("DTO").toDateTime(),
                         intOf(value("PALEVEL")), intOf(value("PGLEVEL")), intOf(value("PMAKET"))};
}

// Common path of PutKey and GetKey. Without a matching current issue the command is still sent,
// but no status is shown and the journal gets default issue data: zeros and null dates.
void TKeyCommands::send(TKeyCommand event, int key, int card, int commentType, const QString &comment,
                        const char *status)
{
    const std::optional<TKeyIssueData> issue = CurrentIssue(key);
    if (issue && showStatus) {
        const auto text = [this](const char *name) {
            const Field *field = m_tables.cardKeys->findField(QString::fromLatin1(name));
            return field ? field->asString() : QString();
        };
        // The two-argument arg replaces both marks in one pass, so a key name that itself contains
        // %2 stays as it is.
        showStatus(QString::fromUtf8(status).arg(text("LKEYNAME"), text("CFIO")));
    }
    try {
        OutEvent(event, commentType, comment, key, card, issue.value_or(TKeyIssueData()));
    } catch (...) {
        // The status text is cleared on failure too; otherwise it would go on announcing a command
        // that has ended.
        if (showStatus)
            showStatus(QString());
        throw;
    }
    if (showStatus)
        showStatus(QString());
}

void TKeyCommands::PutKey(int key, int card, int commentType, const QString &comment)
{
    send(KeyIssue, key, card, commentType, comment, "Выдача карты/пропуска %1 для %2...");
}

void TKeyCommands::GetKey(int key, int card, int commentType, const QString &comment)
{
    send(KeyTakeBack, key, card, commentType, comment, "Возврат карты/пропуска %1 у %2...");
}

void TKeyCommands::QueueCommands(FBTransaction &transaction, const QList<TKeyCommandRow> &rows) const
{
    if (rows.isEmpty())
        return;
    FBStatement st(&m_dm.Database, &transaction);
    st.setSQL(insertCommand);
    for (const TKeyCommandRow &row : rows) {
        // The order is that of the columns in insertCommand. A take-back of key 17 by operator 5
        // with comment type 0 is stored as 29, 17, 5, 0.
        const QVariantList values{int(row.event), row.key, CurrentUserID, row.commentType};
        for (int i = 0; i < values.size(); ++i)
            st.setParam(i, values[i]);
        st.execute();
    }
}

void TKeyCommands::JournalCommands(const QList<TKeyCommandRow> &rows)
{
    for (const TKeyCommandRow &row : rows)
        journal(row.event, row.commentType, row.comment, row.key, row.card, row.issue);
}

QList<TKeyCommandRow> TKeyCommands::ownerIssues(int card) const
{
    QList<TKeyCommandRow> rows;
    RunOneOff(&m_dm.Database,
              QStringLiteral("SELECT PKEY, CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET FROM CKeys "
                             "WHERE PCARD=? ORDER BY PKEY"),
              {card}, [&](FBStatement &s) {
                  TKeyCommandRow row;
                  row.event = KeyTakeBack;
                  row.key = s.asInt(0);
                  row.card = card;
                  // The indexes follow the SELECT list and the braces fill TKeyIssueData in its
                  // declaration order, so a column added or moved has to be changed in all three
                  // places.
                  row.issue = {intOf(s.value(1)), s.asDateTime(2), s.asDateTime(3), intOf(s.value(4)),
                               intOf(s.value(5)), intOf(s.value(6))};
                  rows.append(row);
              });
    return rows;
}

namespace {

QList<int> keysOf(const QList<TKeyCommandRow> &rows)
{
    QList<int> keys;
    for (const TKeyCommandRow &row : rows)
        keys << row.key;
    return keys;
}

} // namespace

QList<int> TKeyCommands::SetOwnerFired(int card, bool fired, bool takeBackKeys)
{
    // The issues are read before the update. Their rows stay in CKeys here, unlike in
    // TakeBackOwnerKeys; only the commands are queued.
    const QList<TKeyCommandRow> rows = takeBackKeys ? ownerIssues(card) : QList<TKeyCommandRow>();
    TDynSQL sql(&m_dm.Database);
    CommitTogether(sql, [&] {
        // An owner who is valid again gets a null of date type, which clears DDIVORCE.
        exec(sql, QStringLiteral("UPDATE Cards SET DDIVORCE=? WHERE ID=?"),
             {fired ? QVariant(QDateTime::currentDateTime()) : QVariant(QMetaType(QMetaType::QDateTime)), card});
        QueueCommands(sql.transaction(), rows);
    });
    JournalCommands(rows);
    m_dm.PutRefresh(m_tables.cards, true);
    RefreshDataSet(m_tables.cards);
    return keysOf(rows);
}

QList<int> TKeyCommands::TakeBackOwnerKeys(int card, const QString &ownerName)
{
    QList<TKeyCommandRow> rows = ownerIssues(card);
    // With no issues there is nothing to store, so no transaction, journal row or refresh follows.
    if (rows.isEmpty())
        return {};
    TDynSQL sql(&m_dm.Database);
    CommitTogether(sql, [&] {
        // PCARD in the condition keeps a row of the same key that belongs to another owner.
        for (const TKeyCommandRow &row : std::as_const(rows))
            exec(sql, QStringLiteral("DELETE FROM CKeys WHERE PKEY=? AND PCARD=?"), {row.key, card});
        QueueCommands(sql.transaction(), rows);
    });
    // These two fields serve only the journal: QueueCommands has already stored the rows and reads
    // neither of them.
    for (TKeyCommandRow &row : rows) {
        row.card = 0;
        row.comment = ownerName.trimmed();
    }
    JournalCommands(rows);
    m_dm.PutRefresh(m_tables.cardKeys, true);
    RefreshDataSet(m_tables.cardKeys);
    return keysOf(rows);
}

void TKeyCommands::StartReading()
{
    int last = 0;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT MAX(ID) FROM EVINFO"), {},
              [&last](FBStatement &s) { last = s.asInt(0); });
    m_reader.StartAt(last);
}

void TKeyCommands::ReadEvInfo()
{
    if (IsTerminating() || !m_dm.Database.isConnected())
        return;
    const bool hosted = IsKandrelOn();
    // The callback only filters and queues. Questions to the operator are asked later from the
    // timer, so no dialog holds up the reading.
    m_reader.Read(
        m_dm.Database,
        [&](const FBStatement &s) {
            const TInfoRow row{s.asInt(QStringLiteral("EVENT")), s.asInt(QStringLiteral("POBJECT")),
                               s.asInt(QStringLiteral("INFO")), s.asInt(QStringLiteral("MISC"))};
            // Scans are queued without the operator and computer checks made below for answers.
            if (row.event == KeyReadAtScanReader) {
                if (keyReadAtReader) {
                    m_queue.push_back(row);
                    TimerInfo.start();
                }
                return;
            }
            // A failure comes back as the negated command code: -28 for an issue, -29 for a
            // take-back. Rows with other codes are dropped here.
            if (row.event != -KeyIssue && row.event != -KeyTakeBack)
                return;
            // Answers to another operator, or hosted to this operator at another computer, are not ours.
            if (row.info != CurrentUserID || (hosted && row.misc != m_dm.ComputerID()))
                return;
            m_queue.push_back(row);
            TimerInfo.start();
        },
        [] { return IsTerminating(); });
}

void TKeyCommands::TimerInfoTimer()
{
    // While a question waits for its answer the timer can tick again; the counter turns that
    // nested call away, so rows are handled one at a time and in order.
    if (m_draining != 0 || m_queue.empty())
        return;
    ++m_draining;
    m_drainText.clear();
    while (!m_queue.empty() && !IsTerminating()) {
        // The row is copied and removed before it is handled, so one that throws is not tried
        // again and rows may be appended meanwhile.
        const TInfoRow row = m_queue.front();
        m_queue.pop_front();
        try {
            ProcessInfoEvent(row);
        } catch (const std::exception &error) {
            // One row's failure is told and the rest wait for the next tick.
            HandleException(error, this);
            break;
        }
    }
    --m_draining;
}

QString TKeyCommands::keyName(int key) const
{
    return LookupValue(m_tables.keys, QStringLiteral("ID"), key, QStringLiteral("NAME")).toString();
}

void TKeyCommands::ProcessInfoEvent(const TInfoRow &row)
{
    if (row.event == KeyReadAtScanReader) {
        // A scan that fails these conditions is dropped, not put back. With a failure of a named
        // key followed by a scan in one drain, the question leaves the name in m_drainText and the
        // scan is passed over.
        if (keyReadAtReader && m_drainText.isEmpty() && IsApplicationActive())
            keyReadAtReader(row, m_drainText);
        return;
    }
    const bool takeBack = row.event == -KeyTakeBack;
    if (!takeBack && row.event != -KeyIssue)
        return;
    const QString name = keyName(row.pObject);
    m_drainText = name.isEmpty() ? QString() : name + ' ';
    const QString question = (takeBack ? QStringLiteral("Ошибка при возврате карты ") : QStringLiteral("Ошибка при выдаче карты "))
                             + (name.isEmpty() ? QString() : name + ' ') + QStringLiteral("!\nПовторить ?");
    if (!AskOperator(question))
        return;
    // The retry knows only the key, so it passes card 0 and no comment, and its journal row names
    // no owner. If it fails as well, the new answer brings the question up again.
    if (takeBack)
        GetKey(row.pObject, 0, 0, QString());
    else
        PutKey(row.pObject, 0, 0, QString());
}
