#pragma once
#include "KeysWizard.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMessageBox;
class QRadioButton;
class TDM;
class TFTable;
class TKeysPage;

// The keys wizard ("Мастер обработки карт"): the operator describes a set of
// keys by name, number range and disuse, then shows it on the keys page or
// sets its use, copies the current key's uses to it, or deletes it.
class TFormMasterKeys
{
public:
    enum Result { ResultOk = 1, ResultCancel = 2, ResultShow = 5 };
    // Builds the dialog on the current key with the user's stored settings.
    TFormMasterKeys(TDM &dm, TFTable &keys, TKeysPage &page, const QString &settingsKey);
    ~TFormMasterKeys();

    // Shows the dialog and does what the operator chose; the result.
    int Execute();
    // What the choice does once the dialog closed with result.
    void Act(int result);

    TKeysWizardCriteria Criteria() const;
    TKeysMasterAction Action() const;

    std::unique_ptr<QMessageBox> Box;
    QCheckBox *CheckBoxByName, *CheckBoxByKey, *CheckBoxByUsed, *CheckBoxByUsedWithCKeys;
    QButtonGroup *RadioGroupByName, *RadioGroupUse;
    QLineEdit *EditByName, *EditSiteCode, *EditFrom, *EditTo;
    QComboBox *ComboBoxKeyFmtHand;
    QDateEdit *TimePickerByUsed;
    QCheckBox *CheckBoxSetUse, *CheckBoxSetUses, *CheckBoxDelete;
    QGroupBox *GroupBoxKeyFmtHand, *GroupBoxSiteCode, *GroupBoxRange;

private:
    QGroupBox *whereBox();
    QGroupBox *masterBox();
    void setCriteria(const TKeysWizardCriteria &criteria);
    void enableControls();
    int currentKeyId() const;
    // Whether the criteria read as a condition; if not, the operator is told.
    bool criteriaReadable() const;
    void run(const TKeysCondition &condition);

    TDM &m_dm;
    TFTable &m_keys;
    TKeysPage &m_page;
    QString m_settingsKey;
};
