/*
 * Answers whether an action on a card file table is allowed, from the table's name, the action,
 * the caller's state flags and a callback that looks rights up by name. Tables with rules of their
 * own are decided first, each branch returning at once. The others go through a list that pairs a
 * table with a right family, and the action picks the suffix added to the family's name. A table
 * found in neither place is refused.
 */
#include "CardsRights.h"

#include <QByteArray>

namespace {

// Tables whose four row actions follow one right family: copy is a new row.
struct TFamily
{
    const char *table;
    const char *family; // "RIGHT_CARDS" -> RIGHT_CARDS_NEW, _EDIT, _DEL
};
constexpr TFamily families[] = {
    {"TableCards", "RIGHT_CARDS"},           {"TableCardKeys", "RIGHT_CARDKEYS"},
    {"TableCardGroups", "RIGHT_GROUPS"},     {"TableFirms", "RIGHT_FIRMS"},
    {"TableDeparts", "RIGHT_DEPARTS"},       {"TablePosts", "RIGHT_POSTS"},
    {"TableKeys", "RIGHT_CKEYS"},            {"TableFields", "RIGHT_FIELDS"},
    {"TableMakets", "RIGHT_MAKETS"},         {"TableWorkGraphics", "RIGHT_WGRAPHS"},
    {"TableWDecNames", "RIGHT_WDECNAMES"},   {"TableWGDeclines", "RIGHT_WDECLINES"},
    {"TableWGroupDeclines", "RIGHT_WGDECLINES"},
};

const TFamily *familyOf(const QString &table)
{
    for (const TFamily &family : families)
        if (table == QLatin1String(family.table))
            return &family;
    return nullptr;
}

bool familyRight(const TFamily &family, const char *suffix, const TCardsIsRight &isRight)
{
    // The joined name is a temporary that lives until this call returns, so the callback must not
    // keep the pointer.
    return isRight((QByteArray(family.family) + suffix).constData(), false);
}

bool isAny(const QString &table, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (table == QLatin1String(name))
            return true;
    return false;
}

} // namespace

bool CardsTableRight(const QString &table, TCardsAction action, const TCardsRightsContext &c,
                     const TCardsIsRight &isRight)
{
    using A = TCardsAction;
    const bool rowAction = action == A::New || action == A::Edit || action == A::Copy || action == A::Delete;
    if (table == QLatin1String("TableWParams"))
        return rowAction;
    // Values of the extra fields and the days, dates and zones of the work
    // graphs go with their master's editing.
    if (table == QLatin1String("TableVFields"))
        return (rowAction || action == A::Move) && (c.fieldsEditing || isRight("RIGHT_FIELDS_EDIT", false));
    if (isAny(table, {"TableWGDates", "TableWGDays", "TableWGZones"})) {
        // Copying details asks for no right here: dates get it, days and zones do not.
        if (action == A::CopyDetails)
            return table == QLatin1String("TableWGDates");
        // An open edit of the graphs is enough by itself; the right is looked up only without one.
        return rowAction && (c.graphsEditing || isRight("RIGHT_WGRAPHS_EDIT", false));
    }
    if (table == QLatin1String("TableCardTypes"))
        return action == A::Edit && isRight("RIGHT_CTYPES_EDIT", false);
    if (table == QLatin1String("TableMaketObjects"))
        return action == A::Move && (c.maketsEditing || isRight("RIGHT_MAKETS_EDIT", false));
    const TFamily *family = familyOf(table);
    // The cases below dereference family, so an unlisted table has to leave here.
    if (!family)
        return false;
    // Declines need the main window active as well as the right for new, copy and delete, but not
    // for edit.
    const bool declines = isAny(table, {"TableWGDeclines", "TableWGroupDeclines"});
    switch (action) {
    case A::New:
    case A::Copy: return familyRight(*family, "_NEW", isRight) && (!declines || c.mainWindowActive);
    case A::Edit: return familyRight(*family, "_EDIT", isRight);
    case A::Delete:
        // The last layout stays: every issued card needs one to print.
        if (table == QLatin1String("TableMakets") && c.maketCount <= 1)
            return false;
        return familyRight(*family, "_DEL", isRight) && (!declines || c.mainWindowActive);
    case A::Move: return table == QLatin1String("TableFields") && isRight("RIGHT_FIELDS_EDIT", false);
    case A::Master:
        if (table == QLatin1String("TableFields"))
            return isRight("RIGHT_FIELDS_EDIT", false);
        return table == QLatin1String("TableCardKeys") && !c.ownerEditorFocused && isRight("RIGHT_CARDKEYS_ALL", true);
    case A::CopyDetails: return isAny(table, {"TableMakets", "TableWorkGraphics"});
    }
    // An action without a case is refused; with no default label, compilers can warn about a new
    // enumerator.
    return false;
}
