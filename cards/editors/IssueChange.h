#pragma once
// A change of one issued key, as both the key editor and the owner editor
// carry it out: the values compared before and after, and the command that
// tells the controllers (and the journal) what changed.
#include "KeyIssueRules.h"

#include <QString>

class TFTable;
class TKeyCommands;

// The issue values of the issues table's current row.
TIssueValues ReadIssueValues(TFTable *issues);

// Posts the issue being edited (when it is) and queues what
// DecideIssueCommand finds between was and the values posted, in the post's
// own transaction: the old key's take-back first when the key was replaced,
// then the new key's command. The journal rows follow the commit. The
// issues table stays on the issue of the new key. False when the post was
// refused: then nothing is queued.
bool PostIssueChange(TKeyCommands &commands, TFTable *issues, const TIssueValues &was, bool reissue,
                     const QString &comment);
