#pragma once
// The work of the bulk key masters without their questions: which issued
// keys a run selects, what it does to each and the command it queues for
// it. Every key is changed and queued in its own transaction, so a run that
// stops or fails leaves the keys before it done and no key half-changed.
#include "DatasetRoutines.h"
#include "KeyCommands.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TDM;
class TDynSQL;
class TFTable;

// The selection shared by the three masters.
struct TBulkKeySelection
{
    QList<int> cardTypes; // none checked: any type
    bool byStart = false, byEnd = false;
    QDateTime lower, upper; // bounds of "Начало"/"Окончание"; invalid: not given
    int maket = 0;          // 0: any layout
    // The main window's list: owners (a condition on VCARDS selecting ID) or
    // issues (on VCKEYS selecting PKEY); an empty text applies no list.
    TTableSQL mainList;
    bool mainListOfIssues = false;
};

enum class TProlongUnit
{
    Day,
    Month,
    Year
};
enum class TTakeBackKind
{
    Any,
    NotReturned,
    Overdue
};
enum class TKeySetting
{
    AccessLevel,
    GuardLevel,
    AntiPassback,
    Layout
};

// What a run does to each selected key.
struct TBulkKeyRule
{
    enum Kind
    {
        Prolong,
        TakeBack,
        Process
    } kind = Prolong;
    // Prolong: by count units, or to a moment when prolongTo is valid.
    TProlongUnit unit = TProlongUnit::Month;
    int count = 1;
    QDateTime prolongTo;
    // Take back.
    TTakeBackKind takeBack = TTakeBackKind::Any;
    QDateTime overdueAt;
    // Process: the column's new value (a level or layout id; APB "T" or "F").
    TKeySetting setting = TKeySetting::AccessLevel;
    QVariant value;
};

// The new end of a prolonged key (calendar months; "to" may also shorten).
QDateTime ProlongedEnd(const QDateTime &end, const TBulkKeyRule &rule);

class TBulkKeyRun
{
public:
    struct Row
    {
        int key = 0, card = 0;
        QString keyName, name1, name2, name3;
    };
    // Asked before each row with its status text; true stops the run.
    using StopCheck = std::function<bool(const QString &status)>;

    TBulkKeyRun(TDM &dm, TKeyCommands &commands, TFTable *cardKeys)
        : m_dm(dm),
          m_commands(commands),
          m_cardKeys(cardKeys)
    {
    }

    QList<Row> Select(const TBulkKeySelection &selection, const TBulkKeyRule &rule) const;
    // Applies the rule to each row and queues its command; false when the
    // stop check ended the run. The issued-keys lists of all programs reload
    // afterwards in every case. A database error ends the run and rises.
    bool Run(const QList<Row> &rows, const TBulkKeyRule &rule, const QString &comment, const StopCheck &stop);

    static QString StatusText(const TBulkKeyRule &rule, const Row &row);

private:
    bool applyRow(const Row &row, const TBulkKeyRule &rule, const QString &comment);
    std::optional<TKeyCommandRow> changeRow(TDynSQL &sql, const Row &row, const TBulkKeyRule &rule,
                                            const QString &comment);

    TDM &m_dm;
    TKeyCommands &m_commands;
    TFTable *m_cardKeys;
};
