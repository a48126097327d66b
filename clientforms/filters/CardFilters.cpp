/*
 * Builds SQL condition texts from the ticks of a filter tree and the chosen tabs. OwnerFilter and
 * CardKeyFilter walk the tree once, tell a node's section by comparing its DataSource pointer with
 * the given sources, and collect conditions per section. Inside a section the conditions are
 * joined by "or", and the sections are then bracketed and joined by "and" with the tab tests and
 * the visibility text. An overdue date is first parsed and rewritten by OverdueMomentText.
 * RunOwnerFilterChange builds no text: it brackets the work of applying a filter.
 */
#include "CardFilters.h"

#include "CommonBridge.h"
#include "CommonValues.h"
#include "DataSet.h"
#include "Hosting.h"
#include "WaitCursor.h"
#include "TreeData.h"
#include "TreeFilters.h"

#include <QScopeGuard>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QString And = QStringLiteral("and");
const QString Or = QStringLiteral("or");

// The brackets keep a part made of "or" items whole beside "and". The empty test has to come
// first, since wrapping an empty part would put "()" into the condition.
QString joinWrapped(const QString &text, const QString &part)
{
    return part.isEmpty() ? text : AddListItem(text, '(' + part + ')', And, false);
}

// "(not(" + items joined by "or" + "))"; empty without items.
QString notAny(const QStringList &items)
{
    QString list;
    for (const QString &item : items)
        list = AddListItem(list, item, Or, false);
    return list.isEmpty() ? list : QStringLiteral("(not(%1))").arg(list);
}

// Visits nodes of every depth, parents before their children. Section heads are visited too, so
// the visitor has to sort them out by their data.
template <typename Visit> void forEachNode(QTreeWidget *tree, Visit visit)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        visit(*it, GetTreeData(*it));
}

// The condition of a ticked extra-field value: the field's key followed by
// the value somewhere in the owner's FIELDS text.
QString fieldValueCondition(const QString &key, const QString &value)
{
    QString literal = value;
    literal.replace('\'', QStringLiteral("''"));
    // Both texts go in through one arg call, so a value that itself contains "%1" or "%2" stays as
    // it is; chained calls would substitute into it.
    return QStringLiteral("(FIELDS containing '%1%2')").arg(key, literal);
}

QDateTime readMoment(const QString &text)
{
    // A format has to fit the whole text: "05.03.2024 14:30" fails the first and is read by the
    // second, and a date alone reaches the third and gets midnight.
    for (const char *format : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
        const QDateTime moment = QDateTime::fromString(text, QString::fromLatin1(format));
        if (moment.isValid())
            return moment;
    }
    return {};
}

} // namespace

QString GroupVisibilityFilter(const QList<int> &hiddenGroups)
{
    QStringList items;
    for (const int group : hiddenGroups)
        items << QStringLiteral("(PGroup=%1)").arg(group);
    return notAny(items);
}

// Hidden firm 3 and hidden department 7 of firm 2 give
// "(not(((PFirm=3))or((PFirm=2)and(PDepartment=7))))". A department is tested together with its
// firm, so the same department number under another firm stays visible.
QString FirmVisibilityFilter(const QList<int> &hiddenFirms, const QList<QPair<int, int>> &hiddenDepartments)
{
    QStringList items;
    for (const int firm : hiddenFirms)
        items << QStringLiteral("((PFirm=%1))").arg(firm);
    for (const auto &[firm, department] : hiddenDepartments)
        items << QStringLiteral("((PFirm=%1)and(PDepartment=%2))").arg(firm).arg(department);
    return notAny(items);
}

TOwnerFilter OwnerFilter(QTreeWidget *tree, const TOwnerTreeSources &sources, const TOwnerFilterChoice &choice,
                         const QString &visibility)
{
    QString groups, firms, departments, posts, graphs;
    QList<QPair<QString, QString>> fieldLists; // key, its values' conditions
    const auto add = [](QString &list, const QString &condition) { list = AddListItem(list, condition, Or, true); };
    forEachNode(tree, [&](QTreeWidgetItem *node, const TTreeData &data) {
        // Section heads built with PObject 0 are passed over here. The null test keeps a node
        // without a source from matching a member of sources that was left null.
        if (data.PObject <= 0 || !data.DataSource)
            return;
        if (data.DataSource == sources.groups && choice.byGroup)
            add(groups, GetTreeNodeFilter(node, QStringLiteral("PGROUP"), QString()));
        else if (data.DataSource == sources.firms && choice.byFirm)
            add(firms, GetTreeNodeFilter(node, QStringLiteral("PFIRM"), QStringLiteral("PDEPARTMENT")));
        else if (data.DataSource == sources.departments && choice.byDepartment)
            add(departments, GetTreeNodeFilter(node, QStringLiteral("PFIRM"), QStringLiteral("PDEPARTMENT")));
        else if (data.DataSource == sources.posts && choice.byPost)
            add(posts, GetTreeNodeFilter(node, QStringLiteral("PPOST"), QString()));
        else if (data.DataSource == sources.graphs && choice.byGraph && choice.periodStart.isValid())
            add(graphs, GetTreeNodeFilter(node, QStringLiteral("PWGRAPH"), QString()));
        else if (data.DataSource == sources.fieldValues && choice.byFields && GetNodeState(node) == csChecked) {
            // The field number as eight hex digits, padded with zeros: field 26 gives "0000001a".
            // ExtraFieldEntry writes the same form, and the two must stay alike. The number comes
            // from ObjectType, where fillFields puts the field's ID.
            const QString key = QStringLiteral("%1").arg(uint(data.ObjectType), 8, 16, QLatin1Char('0'));
            auto entry = std::find_if(fieldLists.begin(), fieldLists.end(), [&](auto &e) { return e.first == key; });
            if (entry == fieldLists.end())
                entry = fieldLists.insert(fieldLists.end(), {key, QString()});
            // Ticked values of one field share an entry and are alternatives, while different
            // fields get entries of their own, which must all be met.
            add(entry->second, fieldValueCondition(key, node->text(0)));
        }
    });

    TOwnerFilter filter;
    QString &text = filter.text;
    // The visibility text is taken without wrapping, so it must be empty or already one bracketed
    // condition, as notAny returns it.
    text = visibility;
    for (const QString *section : {&groups, &firms, &departments, &posts, &graphs})
        text = joinWrapped(text, *section);
    for (const auto &entry : std::as_const(fieldLists))
        filter.fieldFilter = joinWrapped(filter.fieldFilter, entry.second);
    text = joinWrapped(text, filter.fieldFilter);

    // With a period starting 01.03.2024, an owner whose DDivorce is 15.03.2024 still passes and
    // one with 29.02.2024 does not. vtAll adds no test.
    if (choice.validityTab == vtValid)
        text = AddListItem(text,
                           choice.periodStart.isValid()
                               ? QStringLiteral("((DDivorce is Null)or(DDivorce>='%1'))")
                                     .arg(choice.periodStart.toString(QStringLiteral("dd.MM.yyyy")))
                               : QStringLiteral("(DDivorce is Null)"),
                           And, false);
    else if (choice.validityTab == vtFired)
        text = AddListItem(text, QStringLiteral("(not DDivorce is Null)"), And, false);
    if (choice.keysTab == ktWithKeys)
        text = AddListItem(text, QStringLiteral("(EXISTS (SELECT PCard FROM CKeys WHERE PCard=ID))"), And, false);
    else if (choice.keysTab == ktWithoutKeys)
        text = AddListItem(text, QStringLiteral("(NOT EXISTS (SELECT PCard FROM CKeys WHERE PCard=ID))"), And, false);
    filter.viewName = choice.keysTab == ktOwnersAndKeys ? QStringLiteral("VCARDSKEYS") : QStringLiteral("VCARDS");
    return filter;
}

// "05.03.2024 14:30" comes back as "05.03.2024 14:30:00", and "05.03.2024 00:00" as "05.03.2024".
// Either result can be read again by readMoment.
QString OverdueMomentText(const QString &typed)
{
    const QDateTime moment = readMoment(GetMaskDateW(typed).trimmed());
    if (!moment.isValid())
        return {};
    return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("dd.MM.yyyy"))
                                         : moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

TCardKeyFilter CardKeyFilter(QTreeWidget *tree, const TCardKeyTreeSources &sources, const TCardKeyFilterChoice &choice,
                             const QString &visibility)
{
    QString types, levels, antiPassback, guards;
    const auto add = [](QString &list, const QString &condition) { list = AddListItem(list, condition, Or, true); };
    forEachNode(tree, [&](QTreeWidgetItem *node, const TTreeData &data) {
        if (!data.DataSource)
            return;
        // The tree numbers card types from 0, so 0 is a real object here, while the level sections
        // take only numbers above 0.
        if (data.DataSource == sources.cardTypes && choice.byCardType && data.PObject >= 0)
            add(types, GetTreeNodeFilter(node, QStringLiteral("CARDTYPE"), QString()));
        else if (data.DataSource == sources.accessLevels && choice.byAccessLevel && data.PObject > 0)
            add(levels, GetTreeNodeFilter(node, QStringLiteral("PALEVEL"), QString()));
        else if (data.DataSource == sources.guardLevels && choice.byGuardLevel && data.PObject > 0)
            add(guards, GetTreeNodeFilter(node, QStringLiteral("PGLEVEL"), QString()));
        else if (data.DataSource == sources.accessZones && choice.byAntiPassback && GetNodeState(node) == csChecked) {
            // RebuildCardKeyTree gives the two answer nodes -1 and 0, and the section head a
            // number that matches neither. A null APB counts with the 0 answer, because APB<>'T'
            // alone is not true for null.
            if (data.PObject == -1)
                antiPassback = AddListItem(antiPassback, QStringLiteral("((APB='T'))"), Or, false);
            else if (data.PObject == 0)
                antiPassback = AddListItem(antiPassback, QStringLiteral("((APB is Null)or(APB<>'T'))"), Or, false);
        }
    });

    TCardKeyFilter filter;
    QString text;
    for (const QString *section : {&antiPassback, &types, &levels, &guards})
        text = joinWrapped(text, *section);
    // Each tab condition below carries its own outer brackets and is joined without joinWrapped; a
    // new one must do the same.
    QString tab;
    switch (choice.tab) {
    case ckActive: tab = QStringLiteral("(Par1<>0)"); break;
    case ckInactive: tab = QStringLiteral("((Par1 is Null)or(Par1=0))"); break;
    case ckGuard: tab = QStringLiteral("(Par2<>0)"); break;
    case ckNotReturned: tab = QStringLiteral("(not DDivorce is Null)"); break;
    case ckOverdue: {
        const QString typed = GetMaskDateW(choice.overdueText).trimmed();
        // An empty date on the overdue tab is no error: it selects the cards that have no DTo at
        // all.
        if (typed.isEmpty()) {
            tab = QStringLiteral("(DTo is Null)");
            break;
        }
        // The moment goes into the condition as the program writes it, never as typed.
        filter.overdueApplied = OverdueMomentText(typed);
        // After a rejected text tab stays empty, so the ticks and the visibility still apply, and
        // the flag tells the caller why no date test was made.
        if (filter.overdueApplied.isEmpty())
            filter.overdueRejected = true;
        else
            tab = QStringLiteral("((not DTo is Null)and(DTo<'%1'))").arg(filter.overdueApplied);
        break;
    }
    default: break;
    }
    text = AddListItem(text, tab, And, false);
    filter.text = AddListItem(text, visibility, And, false);
    return filter;
}

void RunOwnerFilterChange(DataSet *cards, QWidget *statusBar, const QString &status,
                          const std::function<void()> &change)
{
    cards->disableControls();
    BeginWait();
    // Set up only after both calls above have returned, so it undoes just what was done. Controls
    // come back before EndWait, which keeps whatever enableControls sets off under the wait
    // cursor.
    const auto restore = qScopeGuard([&] {
        SetStatusText(statusBar, QString());
        cards->enableControls();
        EndWait();
    });
    if (!status.isEmpty())
        SetStatusText(statusBar, status);
    change();
}
