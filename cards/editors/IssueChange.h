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

// After the issue was posted: sends what DecideIssueCommand finds between
// was and now (the posted values, read before the post moved the table)
// for now's key and owner, the old key's take-back first when the key was
// replaced. The issues table stays on the issue of the new key.
void SendIssueCommand(TKeyCommands &commands, TFTable *issues, const TIssueValues &was, const TIssueValues &now,
                      bool reissue, const QString &comment);
