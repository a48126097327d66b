#pragma once
// The rules of the decline editor that need no window: the check before a
// decline is stored, the group filter's kinds and how a stored filter is
// read back and described, and which yearly declines a period shows.
#include <QString>

#include <array>

// What is wrong with a decline before it is stored.
enum class DeclineFault { None, NoType, NoEnd, BadPeriod };
DeclineFault CheckDecline(int dType, int dFrom, int dTo);
// The message of a fault; empty for none.
QString DeclineFaultText(DeclineFault fault);

// The three kinds of condition a group decline's filter may hold, in the
// order they are written: graphs, groups, firms (with departments).
enum GroupFilterKindId { gfGraphs = 0, gfGroups = 1, gfFirms = 2 };
struct GroupFilterKind
{
    QString field;       // PWGraph, PGroup, PFirm
    QString second;      // PDepartment for firms
    QString noneCaption; // "Без графика", ...
    QString allCaption;  // "По графикам", ...
    QString listCaption; // "По графикам: ", ...
    QString anyWord;     // "Любой" / "Любая"
};
const std::array<GroupFilterKind, 3> &GroupFilterKinds();
// "(F=0 or(F is Null))": the kind's part for rows without an object.
QString GroupFilterNonePart(const QString &field);

// How a stored filter is read for one kind: not set, or partly set with
// its none and all parts.
struct GroupFilterKindState
{
    bool set = false;
    bool none = false;
    bool all = false;
};
GroupFilterKindState GetFilterState(const QString &params, bool kindFlag, const GroupFilterKind &kind);

// Why the strict filter reader refuses a group filter; empty when it reads.
QString GroupFilterRefusal(const QString &params);

// The text of a group decline's filter in the list of group declines.
// kindFlags: PAR1 .. PAR3; editing: the row is being edited.
QString GroupDeclineParamsText(const QString &params, const std::array<bool, 3> &kindFlags, bool editing);

// Whether (month, day) lies in the yearly span from (fromMonth, fromDay) to
// (toMonth, toDay), a span that may run over the new year.
bool IsInPeriod(int month, int day, int fromMonth, int fromDay, int toMonth, int toDay);
// Whether a yearly decline of the days dFrom .. dTo (of some year) falls
// into the shown period periodFrom .. periodTo by day and month.
bool YearlyDeclineShown(int dFrom, int dTo, int periodFrom, int periodTo);
