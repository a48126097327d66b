#pragma once
// The card file's commands to the controllers: a key issued (28) or taken
// back (29) is queued in EVOUT for the server and journaled; the server's
// answers in EVINFO are read in id order, and a failed issue or take-back
// of this operator is offered again.
#include "NewRowsReader.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>

class FBTransaction;
class TDynSQL;
class TDM;
class TFTable;

enum TKeyCommand { KeyIssue = 28, KeyTakeBack = 29 };
constexpr int KeyReadAtScanReader = 50;

// The issue of a key as it is journaled with its command.
struct TKeyIssueData
{
    int cardType = 0;
    QDateTime dFrom, dTo;
    int pALevel = 0, pGLevel = 0, pMaket = 0;
};

// A key's command with what its journal row tells.
struct TKeyCommandRow
{
    TKeyCommand event = KeyIssue;
    int key = 0;
    int card = 0; // 0: the journal row names no owner
    int commentType = 0;
    QString comment;
    TKeyIssueData issue;
};

// One accepted EVINFO row waiting to be handled.
struct TInfoRow
{
    int event = 0;
    int pObject = 0;
    int info = 0;
    int misc = 0;
};

// Runs the writes in the one transaction of sql and commits them; a
// failure rolls every one of them back and rises.
void CommitTogether(TDynSQL &sql, const std::function<void()> &writes);

class TKeyCommands : public QObject
{
    Q_OBJECT
public:
    // The owners, the issues (whose current row gives a key's issue data) and the keys.
    struct Tables
    {
        TFTable *cards, *cardKeys, *keys;
    };
    TKeyCommands(TDM &dm, const Tables &tables, QObject *parent = nullptr);

    // The command row (INFO the operator, MISC the comment type) and its journal row.
    void OutEvent(TKeyCommand event, int commentType, const QString &comment, int key, int card,
                  const TKeyIssueData &issue);
    void PutKey(int key, int card, int commentType, const QString &comment);
    // The issue row stays until the server has taken the key out of the
    // controllers (it removes the row then).
    void GetKey(int key, int card, int commentType, const QString &comment);

    // Every change of an issue writes its command rows in its own
    // transaction, so that a failure leaves neither a key in the controllers
    // that the database has forgotten nor a change that never reaches them.
    void QueueCommands(FBTransaction &transaction, const QList<TKeyCommandRow> &rows) const;
    // The journal rows of commands whose change was committed.
    void JournalCommands(const QList<TKeyCommandRow> &rows);

    // Marks the owner fired (now) or valid again and, when asked, queues the
    // take-back of every key issued to him, in one transaction: either the
    // date and all commands are stored or nothing is. Journal rows follow.
    // Returns the keys taken back.
    QList<int> SetOwnerFired(int card, bool fired, bool takeBackKeys);
    // Before an owner is deleted: his issues go and their take-back commands
    // are queued in one transaction (the server finds the keys in the
    // panels' key lists, not in the issues). The journal rows carry the
    // owner's name as their comment instead of a reference to the row that
    // is about to go. Returns the keys taken back.
    QList<int> TakeBackOwnerKeys(int card, const QString &ownerName);

    // The reader: rows older than the start are never handled.
    void StartReading();
    // Reads the new EVINFO rows and queues those for this operator.
    void ReadEvInfo();
    // Handles the queued rows; a question open for one row lets the rows
    // that arrive meanwhile wait.
    void TimerInfoTimer();
    void ProcessInfoEvent(const TInfoRow &row);
    int QueuedCount() const { return int(m_queue.size()); }

    // The issue data of the key when the issues dataset's current row is its issue.
    std::optional<TKeyIssueData> CurrentIssue(int key) const;

    QTimer TimerInfo;
    // A key read at a controller reader (EVINFO 50, POBJECT the reader, INFO
    // the code, MISC the announcing computer): the card file's key scan,
    // which fills text with the key's text. None: such rows are ignored.
    std::function<void(const TInfoRow &row, QString &text)> keyReadAtReader;
    // Status texts of a running command ("Выдача карты/пропуска ..."); none: not shown.
    std::function<void(const QString &text)> showStatus;

private:
    // The owner's issues with their data, by key id.
    QList<TKeyCommandRow> ownerIssues(int card) const;
    void journal(TKeyCommand event, int commentType, const QString &comment, int key, int card,
                 const TKeyIssueData &issue);
    void send(TKeyCommand event, int key, int card, int commentType, const QString &comment, const char *status);
    QString keyName(int key) const;

    TDM &m_dm;
    Tables m_tables;
    TNewRowsReader m_reader{QStringLiteral("EVINFO")};
    std::deque<TInfoRow> m_queue;
    int m_draining = 0;
    // Left by the rows of one drain: after a failure question or a scan no
    // further scan is handled in that drain.
    QString m_drainText;
};
