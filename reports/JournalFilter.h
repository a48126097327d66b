#pragma once
// The journal's condition: the period typed in the two period edits and the
// filter pages of the report generator turned into one SQL text over the
// view VEvents (alias E). Clauses are parenthesised and joined by "and" and
// "or" without blanks; values enter the text only as numbers.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DataSet;
class QTreeWidget;

// The moment typed into a period edit ("dd.MM.yyyy hh:mm:ss", blanks for
// digits not typed); nullopt for a text without digits; an invalid moment
// for a text that does not read.
std::optional<QDateTime> TypedMoment(const QString &editText);
// The same for the period's end: a date without a time stands for its
// whole day, so the end is its last millisecond (23:59:59.999).
std::optional<QDateTime> TypedPeriodEnd(const QString &editText);
// The program's text of a period's start: the date alone at midnight.
QString MomentText(const QDateTime &moment);
// The text of a period's end: the date alone when the end is its whole day.
QString PeriodEndText(const QDateTime &moment);
// An end before the start: the period holds no moment.
bool IsReversedPeriod(const QDateTime &from, const QDateTime &to);
// The condition of the journal moments (columns D and T) from `from` to
// `to`, both included; an invalid bound is open. Empty when both are.
QString PeriodCondition(const QDateTime &from, const QDateTime &to);

// A filter kind of the pages: switched on (its action visible and checked).
struct TJournalFilterInput
{
    // Key and owner of the keys and owners grids (nullopt: no current row).
    bool byKey = false, byCard = false, byStaff = false;
    std::optional<int> currentKey, currentCard, currentStaff;

    QTreeWidget *systems = nullptr; // users, computers, programs
    bool byUser = false, byComputer = false, byApplication = false;

    QTreeWidget *events = nullptr;
    bool byEvent = false;

    QTreeWidget *objects = nullptr; // the shown object tree: all objects or the plans
    bool byObject = false;

    QTreeWidget *zonesIn = nullptr, *zonesOut = nullptr, *zoneState = nullptr;
    bool byZoneIn = false, byZoneOut = false, byZoneState = false;
    QString period; // the period condition, for the zone state's later passages

    QTreeWidget *cardKeys = nullptr; // the shared issued-card tree
    const DataSet *cardTypes = nullptr, *accessLevels = nullptr, *guardLevels = nullptr;
    bool byCardType = false, byAccessLevel = false, byGuardLevel = false;

    bool byChosenKeys = false, byChosenCards = false;
    QList<int> chosenKeys, chosenCards;

    // The owner condition of the owners table as its filter holds it, in
    // parentheses (empty: none), and, when it has an extra-field part, the
    // owners it selects.
    QString ownerCondition;
    std::optional<QList<int>> fieldOwners;
};

struct TJournalFilter
{
    QString text;      // the condition; empty when nothing narrows the journal
    QString filterStr; // the key-kind and chosen-list part (the form's FilterStr)
};

TJournalFilter JournalFilter(const TJournalFilterInput &in);


// The journal query for a WHERE text (" WHERE ..." or empty) in an order
// (0 newest first, 1 oldest first, other: none): the select over VEvents
// with the alias E, and the index plans of the statement as written and of
// the reversed statements the dataset builds to move backwards.
struct TJournalQuery
{
    QString sql;
    QString planForAsc, planForDesc;
};
TJournalQuery JournalQuery(const QString &where, int order);
// The count of a run's WHERE text over a source (Events, then VEvents).
QString JournalCountSQL(const QString &source, const QString &where);
