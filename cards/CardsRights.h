#pragma once
// The card file's answers to the table tools' rights questions: may the
// operator run this row action on this table? Tables are named by their
// dataset role in the data module ("TableCards"); a table or action not
// listed is refused.
#include <QString>

#include <functional>

enum class TCardsAction { New, Edit, Copy, Delete, Move, Master, CopyDetails };

// What an answer may depend on besides the operator's rights.
struct TCardsRightsContext
{
    bool fieldsEditing = false;   // FIELDS (or its values) is being edited
    bool graphsEditing = false;   // the work graphs (or a detail) are being edited
    bool maketsEditing = false;   // the layouts are being edited
    int maketCount = 0;           // rows of MAKETS
    bool mainWindowActive = true; // declines are added and deleted from the main window only
    bool ownerEditorFocused = false;
};

// isRight(name, checkNoRight): whether the operator holds the right of that name.
using TCardsIsRight = std::function<bool(const char *right, bool checkNoRight)>;

bool CardsTableRight(const QString &table, TCardsAction action, const TCardsRightsContext &context,
                     const TCardsIsRight &isRight);
