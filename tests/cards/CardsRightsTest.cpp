// The card file's rights table: which row actions the operator may run on
// which table, given his rights and the rows concerned.
#include "CardsRights.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Checks the rights decision as a plain function, with no database or window. Each row gives a
// table name, an action, the rights held and the state of the program, and CardsTableRight asks
// for rights through the callback it is handed. A row that expects a refusal shows its cause only
// if the other conditions are met, so several rows come in pairs that differ in one input.
TEST(CardsRights, RowActionsFollowTheRightsAndTheRows)
{
    using A = TCardsAction;
    struct Case
    {
        const char *table;
        A action;
        QSet<QString> rights;
        TCardsRightsContext context;
        bool allowed;
        const char *why;
    };
    TCardsRightsContext oneLayout;
    oneLayout.maketCount = 1;
    TCardsRightsContext twoLayouts;
    twoLayouts.maketCount = 2;
    TCardsRightsContext fieldsEditing;
    fieldsEditing.fieldsEditing = true;
    TCardsRightsContext otherWindow;
    otherWindow.mainWindowActive = false;
    // The layout rows hold the same right and differ in the count, 1 or 2, and the TableVFields
    // rows differ only in fieldsEditing. The declines row does hold its right, so the inactive
    // main window is what refuses it.
    const Case cases[] = {
        {"TableCards", A::New, {"RIGHT_CARDS_NEW"}, {}, true, "owners: new"},
        {"TableCards", A::Copy, {"RIGHT_CARDS_NEW"}, {}, true, "a copy is a new owner"},
        {"TableCards", A::Delete, {"RIGHT_CARDS_NEW"}, {}, false, "no right to delete"},
        {"TableCardKeys", A::Delete, {"RIGHT_CARDKEYS_DEL"}, {}, true, "take back"},
        {"TableCardTypes", A::New, {"RIGHT_CTYPES_EDIT"}, {}, false, "card types are never added"},
        {"TableCardTypes", A::Delete, {"RIGHT_CTYPES_EDIT"}, {}, false, "nor deleted"},
        {"TableCardTypes", A::Edit, {"RIGHT_CTYPES_EDIT"}, {}, true, "only renamed"},
        {"TableMakets", A::Delete, {"RIGHT_MAKETS_DEL"}, oneLayout, false, "the last layout stays"},
        {"TableMakets", A::Delete, {"RIGHT_MAKETS_DEL"}, twoLayouts, true, "one of two layouts"},
        {"TableMakets", A::CopyDetails, {}, {}, true, "a layout is copied with its objects"},
        {"TableCards", A::CopyDetails, {"RIGHT_CARDS_NEW"}, {}, false, "an owner without details"},
        {"TableVFields", A::New, {}, fieldsEditing, true, "values while their field is edited"},
        {"TableVFields", A::New, {}, {}, false, "values need the fields' right otherwise"},
        {"TableWGDeclines", A::New, {"RIGHT_WDECLINES_NEW"}, otherWindow, false, "declines from the main window only"},
        {"TableCardKeys", A::Master, {"RIGHT_CARDKEYS_ALL"}, {}, true, "group operations on issued keys"},
        {"TableWParams", A::Delete, {}, {}, true, "the program's own parameters"},
        {"TableEvents", A::New, {"RIGHT_CARDS_NEW"}, {}, false, "a table not listed is refused"},
    };
    for (const Case &c : cases) {
        // The operator is simulated by the row's set of rights; the callback's second argument
        // plays no part. It captures the row by reference, so it must not outlive this pass of the
        // loop.
        const TCardsIsRight isRight = [&c](const char *right, bool) { return c.rights.contains(QString::fromLatin1(right)); };
        EXPECT_EQ(CardsTableRight(QString::fromLatin1(c.table), c.action, c.context, isRight), c.allowed) << c.why;
    }
}

} // namespace
