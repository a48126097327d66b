/*
 * Turns the typed period and the ticked nodes of the filter trees into one SQL condition over the
 * journal view. Helpers join the choices of one kind with "or", and JournalFilter joins the kinds
 * with "and", so further choices of a kind widen the result while further kinds narrow it. Key
 * kinds and chosen lists gather in filterStr first and are appended last. The period functions
 * read and print the two edits; JournalQuery and JournalCountSQL put a finished WHERE text into a
 * statement.
 */
#include "JournalFilter.h"

#include "CommonTime.h"
#include "CommonValues.h"
#include "PlanTexts.h"
#include "TreeData.h"
#include "TreeFilters.h"

#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <limits>

namespace {

const QString And = QStringLiteral("and");
const QString Or = QStringLiteral("or");
// Negative like the mark of an object, so isObjectNode has to exclude it explicitly.
constexpr int headerObject = std::numeric_limits<int>::min();

// Every node after the tree's first root node.
template <typename Visit> void forEachNode(QTreeWidget *tree, Visit visit)
{
    if (!tree)
        return;
    // Later roots are visited along with the child nodes, so in a tree with several headings the
    // visitor itself must turn those headings away.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent() || tree->indexOfTopLevelItem(*it) > 0)
            visit(*it, GetTreeData(*it));
}

bool isObjectNode(const TTreeData &data)
{
    // An object node holds minus its record's id: -12 stands for id 12. An id of 0 does not pass,
    // as -0 is not below 0.
    return data.PObject < 0 && data.PObject != headerObject;
}

void addOr(QString &list, const QString &clause, bool skipDuplicates = true)
{
    // Some callers pass a clause without testing it for emptiness and depend on AddListItem to
    // leave the list as it is then.
    list = AddListItem(list, clause, Or, skipDuplicates);
}

void addWrapped(QString &text, const QString &list)
{
    // The parentheses keep the "or" items together once they stand beside an "and". An empty list
    // is skipped, because "()" is not valid SQL.
    if (!list.isEmpty())
        text = AddListItem(text, QLatin1Char('(') + list + QLatin1Char(')'), And, false);
}

int depth(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        ++level;
    return level;
}

QString systemClauses(const TJournalFilterInput &in)
{
    // One list for each kind: with users 1 and 2 and computer 5 ticked, the rows of either user at
    // that computer remain.
    QString users, computers, programs;
    forEachNode(in.systems, [&](QTreeWidgetItem *node, const TTreeData &data) {
        if (!isObjectNode(data))
            return;
        if (data.ObjectType == -6 && in.byUser)
            addOr(users, GetTreeNodeFilter(node, QStringLiteral("PUser"), {}));
        else if (data.ObjectType == -8 && in.byComputer)
            addOr(computers, GetTreeNodeFilter(node, QStringLiteral("PComputer"), {}));
        else if (data.ObjectType == -9 && in.byApplication)
            addOr(programs, GetTreeNodeFilter(node, QStringLiteral("Application"), {}));
    });
    QString text;
    for (const QString *list : {&users, &computers, &programs})
        addWrapped(text, *list);
    return text;
}

// Ticked events (depth 2 under their category) and comment types (depth 3).
QString eventClauses(QTreeWidget *tree)
{
    QString list;
    if (!tree || tree->topLevelItemCount() == 0)
        return list;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        // A partly ticked node is not taken itself, but the walk still reaches the nodes below it.
        if (GetNodeState(*it) != csChecked || !isObjectNode(data))
            continue;
        // BuildEventTree stores the event number as the ObjectType of a comment node, so the type
        // can be tested at level 2 but not at level 3.
        const int level = depth(*it);
        if (level == 2 && data.ObjectType == -7)
            addOr(list, GetTreeNodeFilter(*it, QStringLiteral("Event"), {}), false);
        else if (level == 3)
            addOr(list, GetTreeNodeFilter(*it, QStringLiteral("Event"), QStringLiteral("CommentType")), false);
    }
    return list;
}

// The object kinds whose events name the object, each with the events that
// belong to it: devices (but their panel's clock and zone events), panels
// (their state and clock events), then the zone kinds by their event.
struct ObjectClause
{
    QList<int> types;
    QString format; // %1: the list of the kind's "(PObject=id)" items
};
// Ids come from separate tables, so a panel and a device may share one. PObject alone would mix
// them up; the event condition of each entry tells which table the id belongs to.
const QList<ObjectClause> &objectClauses()
{
    static const QList<ObjectClause> clauses = {
        {{1}, QStringLiteral("((Event<>90)and(Event<>91)and(Event<>128)and(Event<>129)and(Event<>132)and(Event<>133)"
                             "and(%1))")},
        {{0}, QStringLiteral("(((Event=90)or(Event=91)or(Event=16)or(Event=19))and(%1))")},
        {{3, 9, 10, 11}, QStringLiteral("((Event=128)and(%1))")},
        {{4, 12, 13, 14}, QStringLiteral("((Event=129)and(%1))")},
        {{6, 15, 16, 18}, QStringLiteral("((Event=132)and(%1))")},
        {{7, 19, 20, 22}, QStringLiteral("((Event=133)and(%1))")},
    };
    return clauses;
}

QString objectClauses(QTreeWidget *tree)
{
    const QList<ObjectClause> &clauses = objectClauses();
    // Runs parallel to clauses: lists[i] collects the ids for the kinds of clauses[i].
    QStringList lists(clauses.size());
    forEachNode(tree, [&](QTreeWidgetItem *node, const TTreeData &data) {
        // Partly ticked nodes count here, unlike in the event tree: a panel with only some devices
        // ticked still brings in its own events.
        if (GetNodeState(node) == csUnchecked)
            return;
        // Nodes of a kind in no entry, such as groups, add nothing. The id is widened before its
        // sign is turned, because the smallest int has no positive counterpart.
        for (int i = 0; i < clauses.size(); ++i)
            if (clauses[i].types.contains(data.ObjectType))
                addOr(lists[i], QStringLiteral("(PObject=%1)").arg(-qint64(data.PObject)));
    });
    QString text;
    // A ticked panel 5 gives "(((Event=90)or(Event=91)or(Event=16)or(Event=19))and((PObject=5)))".
    for (int i = 0; i < clauses.size(); ++i)
        if (!lists[i].isEmpty())
            addOr(text, clauses[i].format.arg(lists[i]), false);
    return text;
}

QString zoneClauses(QTreeWidget *tree, const QString &column)
{
    QString list;
    forEachNode(tree, [&](QTreeWidgetItem *node, const TTreeData &data) {
        if (isObjectNode(data))
            addOr(list, GetTreeNodeFilter(node, column, {}));
    });
    return list;
}

// The rows of a card whose entry zone is ticked and after which the card
// made no other zone passage in the period: its last passage led there.
QString zoneStateClause(QTreeWidget *tree, const QString &period)
{
    QString zones;
    forEachNode(tree, [&](QTreeWidgetItem *node, const TTreeData &data) {
        if (GetNodeState(node) == csChecked && isObjectNode(data))
            addOr(zones, QStringLiteral("(PAZoneIn=%1)").arg(-qint64(data.PObject)), false);
    });
    // Without a ticked zone there is no clause at all, rather than one with an empty zone list.
    if (zones.isEmpty())
        return {};
    QString later = period;
    if (!later.isEmpty()) {
        // Each capital D and T is taken for a column, so the period text must hold no others. It
        // must also open with a parenthesis, since "and" is put before it without a blank.
        later.replace(QLatin1Char('D'), QStringLiteral("Ev.D"));
        later.replace(QLatin1Char('T'), QStringLiteral("Ev.T"));
        later.prepend(And);
    }
    // E is the alias of the outer query, which must therefore use it. Say card 7 enters zone 3 at
    // 10:00 and zone 4 at 11:00, and zone 3 is ticked: the 11:00 passage rules the 10:00 row out.
    // With a period ending at 10:30 that passage is not looked at, and the 10:00 row stays.
    return QStringLiteral("((") + zones + QStringLiteral(")and(PCard>0)and(NOT EXISTS (SELECT PCard FROM Events Ev WHERE "
                                                         "(Ev.PCard=E.PCard)and(Ev.PAZoneIn<>Ev.PAZoneOut)and"
                                                         "(Ev.D>E.D or(Ev.D=E.D and Ev.T>E.T))")
           + later + QStringLiteral(")))");
}

QString cardKeyClauses(const TJournalFilterInput &in)
{
    QString types, access, guard;
    forEachNode(in.cardKeys, [&](QTreeWidgetItem *node, const TTreeData &data) {
        if (!node->parent())
            return;
        // The kind is told by the node's data set, compared as a pointer, so the input must name
        // the very objects the tree was built with.
        if (data.DataSource == in.cardTypes && in.byCardType)
            addOr(types, GetTreeNodeFilter(node, QStringLiteral("PCardType"), {}));
        else if (data.DataSource == in.accessLevels && in.byAccessLevel)
            addOr(access, GetTreeNodeFilter(node, QStringLiteral("PALevel"), {}));
        else if (data.DataSource == in.guardLevels && in.byGuardLevel)
            addOr(guard, GetTreeNodeFilter(node, QStringLiteral("PGLevel"), {}));
    });
    QString text;
    for (const QString *list : {&types, &access, &guard})
        addWrapped(text, *list);
    return text;
}

QString idList(const QString &column, const QList<int> &ids)
{
    // No ids give an empty text, which would narrow nothing; JournalFilter therefore deals with an
    // empty choice before it calls this.
    QString list;
    for (const int id : ids)
        addOr(list, QStringLiteral("(%1=%2)").arg(column).arg(id), false);
    return list;
}

const QTime lastMsOfDay(23, 59, 59, 999);

// The typed moment and whether a time of day was typed with the date.
struct TTypedText
{
    std::optional<QDateTime> moment;
    bool dateOnly = false;
};

TTypedText readTyped(const QString &editText)
{
    QString typed = GetMaskDate(editText).trimmed();
    // The time places left empty leave their separators behind.
    static const QRegularExpression emptyTime(QStringLiteral("[\\s:]+$"));
    // Only the end of the text is trimmed: "05.03.2024 10:  :" becomes "05.03.2024 10", which the
    // third format below reads as 10:00.
    typed.remove(emptyTime);
    if (typed.isEmpty())
        return {};
    for (const char *format : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy HH"}) {
        const QDateTime moment = QDateTime::fromString(typed, QString::fromLatin1(format));
        if (moment.isValid())
            return {moment, false};
    }
    const QDate date = QDate::fromString(typed, QStringLiteral("dd.MM.yyyy"));
    // A text that does not read returns an invalid moment inside the optional, which callers can
    // tell from the nullopt of an empty edit.
    return {date.isValid() ? date.startOfDay() : QDateTime(), date.isValid()};
}

QString dateText(const QDateTime &moment, bool dateAlone)
{
    if (!moment.isValid())
        return {};
    return moment.toString(dateAlone ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

std::optional<QDateTime> TypedMoment(const QString &editText)
{
    return readTyped(editText).moment;
}

std::optional<QDateTime> TypedPeriodEnd(const QString &editText)
{
    const TTypedText typed = readTyped(editText);
    // dateOnly is set only together with a valid date, so the moment is present here.
    if (typed.dateOnly)
        return QDateTime(typed.moment->date(), lastMsOfDay);
    return typed.moment;
}

QString MomentText(const QDateTime &moment)
{
    return dateText(moment, moment.time() == QTime(0, 0));
}

QString PeriodEndText(const QDateTime &moment)
{
    // Undoes TypedPeriodEnd: a date typed alone comes back as that date, while a typed 23:59:59
    // has 0 milliseconds and keeps its time.
    return dateText(moment, moment.time() == lastMsOfDay);
}

bool IsReversedPeriod(const QDateTime &from, const QDateTime &to)
{
    // An open bound never makes a period reversed, and equal bounds still hold one moment.
    return from.isValid() && to.isValid() && from > to;
}

QString PeriodCondition(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() && !to.isValid())
        return {};
    // An open bound is the first or the last moment a journal row can have.
    return GetDateTimePeriod(from.isValid() ? from : QDateTime(QDate(1, 1, 1), QTime(0, 0)),
                             to.isValid() ? to : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
}

TJournalFilter JournalFilter(const TJournalFilterInput &in)
{
    QString text;
    const auto add = [&text](const QString &clause) { text = AddListItem(text, clause, And, false); };
    // A page switched on without a current row adds no clause.
    if (in.byKey && in.currentKey)
        add(QStringLiteral("(PKey=%1)").arg(*in.currentKey));
    if (in.byCard && in.currentCard)
        add(QStringLiteral("(PCard=%1)").arg(*in.currentCard));
    if (in.byStaff && in.currentStaff)
        add(QStringLiteral("(PCard=%1)").arg(*in.currentStaff));
    add(systemClauses(in));
    if (in.byEvent)
        addWrapped(text, eventClauses(in.events));
    if (in.byObject)
        addWrapped(text, objectClauses(in.objects));
    if (in.byZoneIn)
        addWrapped(text, zoneClauses(in.zonesIn, QStringLiteral("PAZoneIn")));
    if (in.byZoneOut)
        addWrapped(text, zoneClauses(in.zonesOut, QStringLiteral("PAZoneOut")));
    // This clause brings its own outer parentheses, so it is added without wrapping.
    if (in.byZoneState)
        add(zoneStateClause(in.zoneState, in.period));

    TJournalFilter result;
    QString &filterStr = result.filterStr;
    filterStr = cardKeyClauses(in);
    // Tested before the chosen lists join filterStr, so that only the key kinds demand a row with
    // a key.
    if (!filterStr.isEmpty())
        add(QStringLiteral("(PKey<>0)"));
    if (in.byChosenKeys) {
        // A list switched on but empty must not leave the journal unnarrowed, so the condition
        // asks for the id -1 instead.
        if (in.chosenKeys.isEmpty())
            add(QStringLiteral("(PKey=-1)"));
        else
            addWrapped(filterStr, idList(QStringLiteral("PKey"), in.chosenKeys));
    }
    if (in.byChosenCards) {
        if (in.chosenCards.isEmpty())
            add(QStringLiteral("(PCard=-1)"));
        else
            addWrapped(filterStr, idList(QStringLiteral("PCard"), in.chosenCards));
    }
    // When present, the list of owners replaces ownerCondition. An empty list means that the
    // condition found nobody, whereas nullopt means that there is no such list to apply.
    if (in.fieldOwners) {
        if (in.fieldOwners->isEmpty())
            add(QStringLiteral("(PCard=-1)"));
        else
            addWrapped(filterStr, idList(QStringLiteral("PCard"), *in.fieldOwners));
    } else if (!in.ownerCondition.isEmpty()) {
        add(in.ownerCondition);
    }
    // The parts of filterStr are already wrapped and joined by "and", so it goes in as it stands.
    add(filterStr);
    result.text = text;
    return result;
}

TJournalQuery JournalQuery(const QString &where, int order)
{
    TJournalQuery query;
    query.sql = QStringLiteral("SELECT * FROM VEvents E") + where;
    // An unordered query leaves both plans empty.
    if (order != 0 && order != 1)
        return query;
    query.sql += order == 0 ? QStringLiteral("\nORDER BY D DESC,T DESC") : QStringLiteral("\nORDER BY D,T");
    // The plan of the statement as written walks the date-time index in its order.
    const QString asc = EventsPlanText(QStringLiteral("E"), false), desc = EventsPlanText(QStringLiteral("E"), true);
    // The two names mean the statement as written and its reverse, not the direction of the dates:
    // for order 0 the text runs newest first, so planForAsc takes the descending plan.
    query.planForAsc = order == 0 ? desc : asc;
    query.planForDesc = order == 0 ? asc : desc;
    return query;
}

QString JournalCountSQL(const QString &source, const QString &where)
{
    // The alias E is kept for either source, because the WHERE text may refer to it. The text is
    // appended after arg(), so percent signs in it are not read as places.
    return QStringLiteral("SELECT COUNT(*) FROM %1 E").arg(source) + where;
}
