#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

class FBDatabase;
class TReg;

// The set of keys the keys wizard works on, as the operator describes it.
struct TKeysWizardCriteria
{
    enum NameMode { StartsWith, Contains, Equals };
    bool byName = false;
    int nameMode = StartsWith;
    QString name;
    bool byKey = false;
    int keyType = 1; // 0 hexadecimal, 1 Wiegand-26, 2 and 5 site code and number
    QString siteCode, from, to;
    bool byUsed = false;
    QDate usedSince;
    bool withIssued = false; // disuse counts for issued keys too
};

// A condition on the keys view with its values bound in order; empty: all keys.
struct TKeysCondition
{
    QString sql;
    QVariantList values;
};

// Raises std::invalid_argument when a number field holds no number of the format.
TKeysCondition BuildKeysCondition(const TKeysWizardCriteria &criteria);
// The same condition as the keys list's filter text, the values written as
// literals (the list's dataset takes filters as text).
QString KeysFilterText(const TKeysCondition &condition);

// The stored code of a number of the wizard's formats (site code and number,
// or hexadecimal digits), and back to the fields for a key's stored code.
int WizardKeyCode(int keyType, const QString &siteCode, const QString &number);
void WizardKeyFields(int keyType, int storedCode, QString &siteCode, QString &number);

// What the wizard does with the keys.
struct TKeysMasterAction
{
    bool remove = false;
    bool setUse = false;
    int useItem = -1;       // 0, 1, 2: USE 0, 2, 3; none: 0
    bool setUses = false;
    QVariant kuses;         // the current key's KUSES
};
int CountKeys(FBDatabase &db, const TKeysCondition &condition);
// One statement in a transaction of its own.
void ApplyKeysMaster(FBDatabase &db, const TKeysCondition &condition, const TKeysMasterAction &action);

// The wizard's settings for a user: the criteria always, the number fields
// and format only for the key they were saved with.
void SaveKeysWizard(TReg &reg, const QString &key, const TKeysWizardCriteria &criteria, int currentKeyId);
// False when the key holds no settings.
bool LoadKeysWizard(TReg &reg, const QString &key, TKeysWizardCriteria &criteria, int currentKeyId);
