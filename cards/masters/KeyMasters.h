#pragma once
// The bulk key masters: prolongation, take-back and processing of the keys
// that the key editor's group pages select. A master checks its value, asks
// what it will do and how many keys that is, and walks the keys with the
// long-operation flag on (Esc asks whether to stop).
#include "BulkKeyRun.h"

#include <QStringList>

class TDM;

struct TKeyMasterParams
{
    QString comment;
    TBulkKeySelection selection;
    QStringList checkedTypeNames; // the names of the checked card types
    QString lowerText, upperText; // the period bounds as shown
    QString maketName;            // the layout chosen, or empty
    bool mainFilter = true;
    TBulkKeyRule rule;
    bool valueMissing = false; // the page's value is not given
    QString valueText;         // the level or layout name, the date text of "По" or "к"
};

// What the masters ask of their surroundings.
struct TKeyMasterHost
{
    TDM &dm;
    TKeyCommands &commands;
    TFTable *cardKeys;
    std::function<void(const QString &)> showStatus;
};

// The question that describes the run ("... ?", then what is processed).
QString KeyMasterQuestion(const TKeyMasterParams &params);
// "%d карт%s буд%sт продлен%s." with the endings agreeing with the count.
QString KeyMasterCountText(const TBulkKeyRule &rule, int count);
// The master's run; its Result: true when the keys were done to the end.
bool RunKeyMaster(const TKeyMasterHost &host, const TKeyMasterParams &params);
