/*
 * Reads and writes the control points of routes as rows of OGOBJS, and turns them into a text by
 * which routes are compared. RouteMemberText and ReadPathesList build that text in the same
 * format, so equal texts mean the same points, order, times and tolerances. SaveRoute and
 * CreateRouteFromRound replace a route's members inside a RouteChange, which rolls back what was
 * not committed. The first gets the keys from its caller, the second takes them from a reader's
 * journal events.
 */
#include "RouteMembers.h"

#include "FBStatement.h"
#include "FBTransaction.h"

#include <QRegularExpression>

namespace {

// 64 bits wide because a product with a day number soon leaves the range of int: 25 days are
// already 2,160,000,000 ms.
constexpr qint64 msPerDay = 86400000;

// Runs the statements of one change in one transaction; a failure rolls
// back and is raised.
class RouteChange
{
public:
    explicit RouteChange(FBDatabase &database) : m_transaction(&database)
    {
        m_transaction.start();
    }
    // The transaction is still open here only when commit was not reached, through an early return
    // or an exception, so callers need no rollback of their own.
    ~RouteChange()
    {
        if (m_transaction.inTransaction())
            m_transaction.rollback();
    }
    // The values fill the question marks in order, from index 0. All rows are collected before the
    // local statement is destroyed.
    FBRows run(const QString &sql, const QVariantList &values = {})
    {
        FBStatement statement(m_transaction.database(), &m_transaction);
        statement.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            statement.setParam(i, values[i]);
        statement.execute();
        FBRows rows;
        while (statement.fetch())
            rows.rows << statement.plainRow();
        return rows;
    }
    void commit() { m_transaction.commit(); }

private:
    FBTransaction m_transaction;
};

// An empty QVariant is stored as NULL. ReadPathesList turns NULL back into 0 in its text, so the
// text still equals the one RouteMemberText makes from a zero.
QVariant nullIfZero(int value)
{
    return value ? QVariant(value) : QVariant();
}

void insertMember(RouteChange &change, int route, const TRouteMember &member)
{
    // RES1 keeps the position as well, for whoever checks rounds against it.
    change.run(QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES1, RES3, RES4, RES5) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
               {route, member.key, member.n, ControlPointKind, member.n, nullIfZero(member.duration),
                nullIfZero(member.tolerance)});
}

bool routeExists(RouteChange &change, int route)
{
    return !change.run(QStringLiteral("SELECT ID FROM OGROUPS WHERE ID = ?"), {route}).rows.isEmpty();
}

// A journal moment as milliseconds from the day numbers' origin.
qint64 moment(const QVariant &day, const QVariant &ms)
{
    // Rounds that pass midnight need no special case: day 10 at 86,399,000 ms and day 11 at 1,000
    // ms come out 2,000 ms apart.
    return day.toLongLong() * msPerDay + ms.toLongLong();
}

// A time difference rounded to whole seconds (half a second up).
qint64 wholeSeconds(qint64 ms)
{
    // 1,499 ms gives 1 and 1,500 ms gives 2.
    return (ms + 500) / 1000;
}

} // namespace

// Each member ends with a space and the text starts with one, so an empty list gives a single
// space. The format must stay the same as in ReadPathesList, or routeWith would find no match.
QString RouteMemberText(const QList<TRouteMember> &members)
{
    QString text = QStringLiteral(" ");
    for (const TRouteMember &m : members)
        text += QStringLiteral("%1/%2/%3/%4/%5 ").arg(m.key).arg(m.n).arg(ControlPointKind).arg(m.duration).arg(m.tolerance);
    return text;
}

QList<int> RouteMemberKeys(const QString &text)
{
    QList<int> keys;
    // The outer spaces would give empty parts, and with them keys of 0, if they were not skipped.
    // A point visited twice is listed twice.
    for (const QString &member : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        keys << member.section(QLatin1Char('/'), 0, 0).toInt();
    return keys;
}

// For a repeated point this is its first position. 0 means not found and cannot be mistaken for a
// position, since the saving functions number from 1.
int RouteMemberPosition(const QString &text, int key)
{
    for (const QString &member : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (member.section(QLatin1Char('/'), 0, 0).toInt() == key)
            return member.section(QLatin1Char('/'), 1, 1).toInt();
    return 0;
}

QString TPathesList::membersOf(int route) const
{
    for (const TPathEntry &entry : entries)
        if (entry.route == route)
            return entry.members;
    // A route without members has no entry and gives an empty string, not the single space that
    // RouteMemberText returns for an empty list.
    return QString();
}

// The texts must match exactly. ReadPathesList orders by group, so among equal routes the one with
// the lowest ID is returned; 0 means none.
int TPathesList::routeWith(const QString &members) const
{
    for (const TPathEntry &entry : entries)
        if (entry.members == members)
            return entry.route;
    return 0;
}

TPathesList ReadPathesList(FBDatabase &database, int route)
{
    const FBRows rows = FBQueryRows(&database,
                                    QStringLiteral("SELECT POGroup, PObject, N, ObjectType, Res3, Res4, Res5 FROM OGObjs "
                                                   "ORDER BY POGroup, N, PObject"),
                                    {}, FBTransaction::readParams());
    TPathesList list;
    for (const QVariantList &row : rows.rows) {
        const int group = row[0].toInt();
        // Relies on the ORDER BY: rows of one group are adjacent, so a change of group starts a
        // new entry.
        if (list.entries.isEmpty() || list.entries.last().route != group)
            list.entries.append({group, QStringLiteral(" ")});
        list.entries.last().members += QStringLiteral("%1/%2/%3/%4/%5 ")
                                           .arg(row[1].toInt()).arg(row[2].toInt()).arg(row[3].toInt())
                                           .arg(row[4].toInt()).arg(row[5].toInt());
        if (group != route)
            continue;
        // NULLs are skipped and the last value found counts, because a point may have no time, as
        // the first one of a recorded round does.
        if (!row[4].isNull())
            list.duration = row[4].toInt();
        if (!row[5].isNull())
            list.tolerance = row[5].toInt();
    }
    return list;
}

int SaveRoute(FBDatabase &database, const TRouteSave &save)
{
    RouteChange change(database);
    int route = save.route;
    if (save.append) {
        // Used only in the name: with 41 as the largest ID the name ends in 42. The ID itself
        // comes from the generator and may differ.
        const int next = change.run(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM OGROUPS")).rows.value(0).value(0).toInt();
        route = change.run(QStringLiteral("SELECT GEN_ID(OGROUPSID_GENERATOR, 1) FROM RDB$DATABASE")).rows.value(0).value(0).toInt();
        change.run(QStringLiteral("INSERT INTO OGROUPS (ID, NAME, RES1) VALUES (?, ?, 1)"),
                   {route, QStringLiteral("%1 %2").arg(save.newName).arg(next)});
    } else {
        // For a route that no longer exists, 0 is returned before anything is deleted.
        if (!routeExists(change, route))
            return 0;
        change.run(QStringLiteral("DELETE FROM OGOBJS WHERE POGROUP = ?"), {route});
    }
    int n = 0;
    // A key of 0 is left out without using up a number: keys 5, 0, 8 are stored with N 1 and 2.
    for (const int key : save.keys)
        if (key != 0)
            insertMember(change, route, {key, ++n, save.duration, save.tolerance});
    change.commit();
    return route;
}

bool CreateRouteFromRound(FBDatabase &database, const TRoundRoute &round)
{
    const QStringList readOnly = FBTransaction::readParams();
    // The latest event of this kind marks where the round begins. Without one the function returns
    // before the route is touched.
    const FBRows last = FBQueryRows(&database,
                                    QStringLiteral("SELECT FIRST 1 D, T FROM EVENTS WHERE POBJECT = ? AND COMMENTTYPE = ? "
                                                   "ORDER BY D DESC, T DESC"),
                                    {round.panel, CommentReadEvents}, readOnly);
    if (last.rows.isEmpty())
        return false;
    const QVariant d0 = last.rows[0][0], t0 = last.rows[0][1];
    // Takes touches from that moment on, the same millisecond included: later ones of that day and
    // all of the days after it.
    const FBRows touches = FBQueryRows(&database,
                                       QStringLiteral("SELECT D, T, PKEY FROM EVENTS WHERE POBJECT = ? AND COMMENTTYPE = ? "
                                                      "AND (D > ? OR (D = ? AND T >= ?)) ORDER BY D, T"),
                                       {round.panel, CommentPointTouched, d0, d0, t0}, readOnly);
    RouteChange change(database);
    if (!routeExists(change, round.route))
        return false;
    change.run(QStringLiteral("DELETE FROM OGOBJS WHERE POGROUP = ?"), {round.route});
    const int tolerance = round.withTimes ? round.tolerance : 0;
    qint64 previous = 0;
    int n = 0;
    for (const QVariantList &touch : touches.rows) {
        const qint64 at = moment(touch[0], touch[1]);
        // n still counts the points before this one, so the first touch gets no duration. A gap of
        // 61,700 ms is stored as 62,000.
        const int duration = round.withTimes && n > 0 ? int(wholeSeconds(at - previous) * 1000) : 0;
        previous = at;
        insertMember(change, round.route, {touch[2].toInt(), ++n, duration, tolerance});
    }
    if (round.withTimes && !touches.rows.isEmpty()) {
        const qint64 first = moment(touches.rows.first()[0], touches.rows.first()[1]);
        const qint64 lastTouch = moment(touches.rows.last()[0], touches.rows.last()[1]);
        // The whole round goes into the group's RES3 in seconds, while the members' RES3 holds
        // milliseconds: 125,400 ms becomes 125.
        change.run(QStringLiteral("UPDATE OGROUPS SET RES3 = ? WHERE ID = ?"),
                   {int(wholeSeconds(lastTouch - first)), round.route});
    }
    change.commit();
    return true;
}
