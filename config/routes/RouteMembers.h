#pragma once
#include <QList>
#include <QString>

class FBDatabase;

// What a route stores of its control points, and the route wizard's writes.
// A route is an OGROUPS row whose OGOBJS members (kind 30) are keys of use 4
// in the order N, with the time from the previous point (RES3) and its
// tolerance (RES4) in milliseconds.

constexpr int ControlPointKind = 30;

struct TRouteMember
{
    int key = 0;      // KEYS.ID of the point (POBJECT)
    int n = 0;        // position from 1
    int duration = 0; // RES3 in ms, 0 for none
    int tolerance = 0; // RES4 in ms, 0 for none
};

// A member text: one blank, then per member "POBJECT/N/OBJECTTYPE/RES3/RES4 ".
QString RouteMemberText(const QList<TRouteMember> &members);
// The keys of a member text in order, a point visited twice twice.
QList<int> RouteMemberKeys(const QString &text);
// The position N of the first member visiting the key, 0 when none does.
int RouteMemberPosition(const QString &text, int key);

// Every route's member text, routes in ID order.
struct TPathEntry
{
    int route = 0;
    QString members;
};
struct TPathesList
{
    QList<TPathEntry> entries;
    // The duration and tolerance of the route's last member that has one.
    int duration = 0, tolerance = 0;
    QString membersOf(int route) const;
    // The route that stores exactly these members, 0 when none does.
    int routeWith(const QString &members) const;
};
TPathesList ReadPathesList(FBDatabase &database, int route);

// Rewrites a route's members with the keys in order, all with the same
// duration and tolerance (0: none), in one transaction: a failure leaves
// the route as it was and is raised. With append a new route named
// "<newName> <highest id + 1>" takes the points. Returns the route's ID, 0
// when the route to rewrite no longer exists.
struct TRouteSave
{
    int route = 0;
    bool append = false;
    QList<int> keys = {};
    int duration = 0, tolerance = 0;
    QString newName = QString();
};
int SaveRoute(FBDatabase &database, const TRouteSave &save);

// A route from the portable reader's last round: the points it read since
// the last read of its events, with the time between touches rounded to
// whole seconds over the full difference (also across midnight), and the
// round's whole duration in OGROUPS.RES3. Everything is read before the
// route changes, and the change is one transaction. False (nothing
// changed) when the reader's events were never read or the route is gone.
struct TRoundRoute
{
    int route = 0;
    int panel = 0;
    bool withTimes = true;
    int tolerance = 0; // ms, 0 for none
};
bool CreateRouteFromRound(FBDatabase &database, const TRoundRoute &round);

// Comment types of the journal: the request to read a reader's events, and a
// control point touched as the reader reported it.
constexpr int CommentReadEvents = 15, CommentPointTouched = 191;
