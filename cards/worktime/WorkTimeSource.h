#pragma once
// The work-time accounting's reading of the database: work graphs and
// decline types, card owners, declines, and the journal of a period, with
// statements whose values travel as parameters.
#include "WorkTimeReport.h"

#include <QStringList>

#include <functional>
#include <unordered_map>

class FBDatabase;
class FBTransaction;

// Graphs with zones, blocks and cycle days, and decline types (ID > 0).
WorkTimeModel LoadWorkTimeModel(FBDatabase &db, FBTransaction &tr);

// Card owners (ID > 0) with the names of their group, firm, department,
// post and work graph, by ID; only those of `ids` when it is not empty.
std::vector<WTPerson> LoadPersons(FBDatabase &db, FBTransaction &tr, const std::vector<int> &ids = {});

// The declines that touch the days dFrom .. dTo: each person's own rows
// (only pCard's when it is given), and the group rows with their filters read. A group row whose filter
// cannot be read applies to nobody and is named in `warnings`.
struct WorkTimeDeclines
{
    std::unordered_map<int, std::vector<TWGDecRow>> own; // by PCARD, in index order
    std::vector<TWGroupDecline> groups;
    QStringList warnings;
};
WorkTimeDeclines LoadDeclines(FBDatabase &db, FBTransaction &tr, int dFrom, int dTo, int pCard = 0);

// One person's journal rows of the days dFrom .. dTo, in time order.
std::vector<JournalRow> LoadJournal(FBDatabase &db, FBTransaction &tr, int pCard, int dFrom, int dTo);
// Its statement (parameters PCARD, DFROM, DTO).
QString PersonJournalSql();

// The journal statement of a run: every row with a card of the days dFrom
// to dTo, in order of card, day and time.
QString JournalSql();

// What a report run tells its caller on the way, and the caller's stop.
struct WTRunProgress
{
    // Asked before each person; true stops the run.
    std::function<bool(const WTPerson &person)> stopBefore;
    // The persons are done; the totals are counted next.
    std::function<void()> summing;
};

// Runs a report over the persons (all card owners when ids is empty) for
// the days dFrom .. dTo: one pass over the journal, one person at a time.
// A stop empties the tables and the result is false.
bool RunWorkTimeReport(FBDatabase &db, TWorkTimeReport &report, int dFrom, int dTo, const std::vector<int> &ids = {},
                       const WTRunProgress &progress = {}, QStringList *warnings = nullptr);
