#pragma once
#include "FBDatabase.h"
#include "FBEvents.h"
#include "FBTransaction.h"
#include "JournalEvent.h"
#include "JournalWriter.h"
#include "ProgramFailure.h"

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class DataSet;
class TFTable;

// OUSERS.OBJECTTYPE of a running program's registration (an active user).
inline constexpr int ActiveUserObjectType = -6;

// The program's reactions as the data module holds them: the list is loaded
// again at every connect. Implemented by the reactions service, which builds
// on the data module (so the module knows them only through this).
class TDMReactionList
{
public:
    virtual ~TDMReactionList() = default;
    // Loads the reaction list from ACTIONS and ASTEPS.
    virtual void TableFActionsAfterRefresh() = 0;
};

// The data module every program creates once: the database connection, its
// reading transaction, the database-event alerters, the refresh bus between
// programs with its watchdog, the active-user registration, and the writers
// of the journal and of the command queue.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    FBDatabase Database;
    FBTransaction *Transaction;      // read, read_committed, rec_version, nowait
    FBEvents *IBEvents;              // change_eventinfo, change_table, change_users, test_event
    FBEvents *IBEventsRepls;         // change_repls, registered by the configurator's replication page
    QTimer TimerRefreshTables;
    QTimer TimerExecuteActions;
    // OUSERS as a reader: whenever the registrations change, this program
    // registers itself again (another program's start may have removed it).
    // It stays closed unless a program gives it a positive tag to open it.
    TFTable *TableObjectUsers;

    // Tables of the module in declaration order (TableState().TableList);
    // their table number is the absolute value of their Tag. A table with a
    // master is also listed as a detail of the master's tag.
    void AddTable(TFTable *table, int masterTag = 0);
    TFTable *TableByTag(int tag) const;

    // Connection: attach and register (computer, active user, counters), and
    // the reverse. Connect raises the database's errors.
    void Connect(const FBConnectParams &params);
    void Disconnect();
    // A new attachment to the same database in place of a lost one. The
    // announcements of the changes other programs made meanwhile went to no
    // one: the next tick reads every counter against the ones seen before
    // the loss.
    void Reconnect();
    // Adds events to the main alerter. A registration in place is made
    // again, and an alert posted between the two is lost: the next tick of
    // the refresh timer reads every counter.
    void WatchEvents(const QStringList &names);
    // The program's last step with its database: as Disconnect, but the
    // engine embedded in this process ends at once with every attachment of
    // the process (FBDatabase::shutdownEngine). A plain detach of the last
    // attachment can spin in the engine for minutes, holding the engine's
    // machine-wide start-up lock, so that no other program could attach.
    void DisconnectAtExit();
    int ComputerID() const { return m_computerId; }
    // This computer's row in COMPS (made when missing) becomes ComputerID;
    // part of Connect, and for a program that only attaches the database.
    void RegisterComputer();
    // Opens the closed tables whose tags are asked for (negative tags name
    // lookup copies), each followed by the default rows a new database needs
    // in it; opening is told of each table first. A failure propagates.
    void OpenTables(const QList<int> &tags, const std::function<void(TFTable *table)> &opening = {});
    bool IsLocalDatabase() const { return m_localDatabase; }

    // The program's number in the application table (journal APPLICATION).
    int ApplicationNumber() const;

    // Object states and registrations (OUSERS, OSTATES, AZICARDS).
    bool SaveObjectState(int pObject, int objectType, int event, int commentType, const QDateTime &onDate,
                         const QString &objects = QString());
    bool GetObjectState(int pObject, int objectType, int &event, int &commentType, QDateTime &onDate);
    // Distinct computers with a running program; without doAll only other
    // computers with a logged-in user. With doRefresh the registrations are
    // renewed first and the count waited for.
    int GetActiveUsersCount(bool doRefresh, bool doAll);
    bool isExclusive() const { return false; }
    // Whether a running service has registered itself.
    bool isRunServer();
    // The start moments (day number, milliseconds) of the Servers registered
    // as running on a computer: a start that is gone from the list ended, or
    // was replaced by a new start, or was killed (its database attachment is
    // gone). Raises the database's errors.
    QList<QPair<int, int>> ServerStartsOn(int computer);
    // This program's active-user row (OUSERS, object type -6) with its
    // database attachment; nothing while the program's login is still to come.
    void RegisterActiveUser();
    // Set by a program that connects before its operator logs in (a hosted
    // one takes the handed-over login only then): a row registered meanwhile
    // would carry no user and stay beside the operator's own. A program that
    // runs without a login (Server) registers as it is.
    bool LoginPending = false;
    // Users of the server's security database and the attached connections,
    // one comma-text line each.
    QString GetDBUsers();
    QString GetDBConnections();

    // Writers of the journal and the queues.
    // The refresh period in ms: SYSTEMS.PAR1 once read, else the timer's.
    int RefreshInterval() const { return m_systemsPar1 > 0 ? m_systemsPar1 : TimerRefreshTables.interval(); }
    // The journal row, and the event's live row (EVIN) when given, in one
    // commit: a process ended in between leaves neither or both. The live
    // row's moment is the journal row's (the returned one).
    QDateTime AddEvent(TJournalEvent row, const std::optional<TLiveEvent> &live = std::nullopt);
    // The user a row is written for: its own, else the operator logged in.
    static int UserOf(const TJournalEvent &row);
    // Journal rows without live rows in one commit, each at its own free
    // moment (one query and one commit for a burst of rows); when the
    // database refuses one of them, each goes on alone through AddEvent and
    // its remedies. Rows of a batch are no panel's records: BeforeJournalCommit
    // is not run for them.
    void AddEvents(const std::vector<TJournalEvent> &rows);
    void OutEvent(int event, const QVariant &pObject, int info, int misc);
    void InfoEvent(int event, const QVariant &pObject, int info, int misc);
    // EVINFO rows in one commit (a burst of answers costs one); when the
    // database refuses one, each goes on alone through InfoEvent.
    struct TInfoRow
    {
        int event = 0;
        QVariant pObject;
        int info = 0;
        int misc = 0;
    };
    void InfoEvents(const std::vector<TInfoRow> &rows);
    void InEvent(int d, int t, int event, int misc, const QString &comment);
    bool SetActiveKey(int pKey, int active);
    bool SetKeyUse(int pKey, int use);
    // Runs the reactions that match a journal row just written (set by the reactions).
    std::function<void(const TJournalEvent &row, const QDateTime &moment)> OnEventWritten;
    // Runs between a journal row's insert and its commit with the moment it
    // holds: a mark written here is never older than the row it names.
    std::function<void(const TJournalEvent &row, const QDateTime &moment)> BeforeJournalCommit;
    // The program's reactions, owned by the module once the program hands them
    // over (before it connects); freed first, while the module they hook is whole.
    std::unique_ptr<TDMReactionList> Reactions;

    // The refresh bus.
    int PutRefresh(DataSet *table, bool isIChange);
    int PutRefreshNumber(int tableNumber, bool isIChange);
    void MarkTable(int tableNumber);
    // One pass: the timer's tick (sender = the timer), a change_table event
    // (no sender: REFRESH is read), or one table.
    void TimerRefreshTablesTimer(QObject *sender);
    // The busy count shared with the service's command walk: no pass runs while it is not 0.
    int RefreshBusy = 0;

    // Puts a failure the module cannot answer itself on the program's
    // failure road (the signal failure); without a receiver it is only logged.
    void ReportFailure(const TProgramFailure &failure);

signals:
    // A database event arrived (after the bus handled it).
    void eventAlert(const QString &name);
    // The program's failure handler takes it (HandleFailure with windows,
    // HandleFailureHeadless without); the module goes on as far as it can.
    void failure(const TProgramFailure &failure);
    // A journal row of this program was written, with the moment it holds
    // (after any move to a free moment); for windows that show the rows
    // they caused themselves.
    void eventWritten(const TJournalEvent &row, const QDateTime &moment);

private:
    enum class Answer { GoOn, Stop };
    // What the watchdog finds of the database it opened.
    enum class Presence { Present, LinkLost, Gone };

    void afterConnect();
    void beforeDisconnect();
    // What a disconnect does before the attachment goes: the registration
    // removed, the refresh timer and the alerters stopped.
    void leaveDatabase();
    void readRefreshCounters(bool raise);
    bool readCountersForPass();
    void onEventAlert(const QString &name, int count);
    void watchdogTick();
    // Whether the database is still where the program opened it (see watchdogTick).
    Presence databasePresence();
    void postTestEvent();
    Answer processTable(TFTable *table, bool changeTablePass);
    Answer processReader(TFTable *table, int n);
    Answer processShown(TFTable *table, int n, bool changeTablePass);
    QDateTime nextFreeMoment(const QDateTime &moment);
    QVariantList journalValues(const TJournalEvent &row, const QVariant &status, const QDateTime &moment) const;
    QDateTime requestedMoment(const TJournalEvent &row);
    QDateTime afterLatestRow(const QDateTime &moment);
    void afterJournal(const TJournalEvent &row, const QDateTime &moment);
    void writeJournal(const TJournalEvent &row, const QVariant &status, const QDateTime &moment,
                      std::optional<TLiveEvent> live);
    // Inside a handler of a refusal that says the database's structure is not
    // this program's (a table, column or procedure it lacks, a required
    // column it does not know): the failure caught goes up as fatal.
    void reportOtherStructure(int tableTag);
    void writeQueue(const QString &table, const QString &sql, const QVariantList &values, int &insertCount);
    void trimQueue(const QString &table);
    void raiseGenerator(const QString &table);
    bool changeKeyState(const QString &check, const QVariantList &checkValues, const QString &change,
                        const QVariantList &changeValues, int tableNumber);

    int m_computerId = 0;
    bool m_localDatabase = false;
    int m_systemsPar1 = 0;
    // A change_table alert that no pass has read yet: it came while the
    // refresh timer stood, or may have been lost (WatchEvents).
    bool m_changeTablePassDue = false;
    // Watchdog: ms since the last event, and the test-event stage.
    int m_sinceEvent = 0;
    int m_eventStage = 10000;
    // ms since a database behind a server last answered the presence query.
    int m_sincePresence = 0;
    int m_outInserts = 0;
    int m_infoInserts = 0;
    int m_inInserts = 0;
    TJournalWriter m_journal{Database};
    // Generator values seen at trims, with their time: a queue row is trimmed
    // only once it is old enough that no running program still waits to read it.
    std::map<QString, std::deque<std::pair<QDateTime, qint64>>> m_trimMarks;
};
