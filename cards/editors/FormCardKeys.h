#pragma once
#include "KeyIssueRules.h"
#include "KeyMasters.h"

#include <QDialog>

class QButtonGroup;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDBEdit;
class TFormMain;
class TFTable;

// The key editor: one issue of a key to an owner (issue, change, take-back)
// and the command that carries it to the controllers; in group mode its
// pages start the bulk masters over many owners' keys.
class TFormCardKeys : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        kmChange = 0,
        kmIssue = 2,
        kmTakeBack = 3,
        kmGroup = 4
    };
    enum Page
    {
        pgCard,
        pgPass,
        pgProlong,
        pgTakeBack,
        pgProcess
    };

    TFormCardKeys(TFormMain &main, int tag);
    ~TFormCardKeys() override;

    // OK (reissue false) and "Выдать повторно" (true).
    void OkClick(bool reissue);
    // The group page's master parameters as the controls give them.
    TKeyMasterParams MasterParams() const;
    void ActionCreateBarCodeExecute();
    void ChooseKey(int keyId);
    void ChooseMaket(int maketId);
    // The post request before printing (FormCardKeysPrint.cpp): an edited
    // issue is stored as OK stores it, with the window left open; then the
    // stored issue is made current again. False when the issue was refused
    // or is gone.
    bool PostRequest();
    QAction *ActionPrintMaket, *ActionPreviewMaket;

    QTabWidget *PageControlKey, *PageControlLevels;
    QLineEdit *EditKeyNumber, *EditKeyName, *EditPassNumber, *EditPassName, *EditComment;
    QComboBox *ComboBoxALevel, *ComboBoxGLevel, *ComboBoxMaket;
    QCheckBox *CheckBoxAPB, *CheckBoxGuard;
    QButtonGroup *RadioGroupCardType;
    TDBEdit *DBEditDFrom, *DBEditDTo, *DBEditPIN;
    QPushButton *ButtonOK, *ButtonReissue, *ButtonCancel;
    // Group pages.
    QRadioButton *RadioProlongBy, *RadioProlongTo;
    QLineEdit *EditProlongCount, *EditProlongTo;
    QButtonGroup *RadioGroupProlongUnit, *RadioGroupTakeBack, *RadioGroupProcess;
    QLineEdit *EditOverdue;
    QComboBox *ComboBoxGroupALevel, *ComboBoxGroupGLevel, *ComboBoxGroupMaket, *ComboBoxSelectMaket;
    QCheckBox *CheckBoxGroupAPB;
    QList<QCheckBox *> CheckBoxTypes;
    QCheckBox *CheckBoxStart, *CheckBoxEnd;
    QLineEdit *EditPeriodFrom, *EditPeriodTo;
    QCheckBox *CheckBoxMainFilterProlong, *CheckBoxMainFilterTakeBack, *CheckBoxMainFilterProcess;

    // Moments of the group pages' date edits ("dd.MM.yyyy hh:mm:ss" or less).
    static QDateTime ParseMoment(const QString &text);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createKeyPage(bool pass);
    QWidget *createLevelsPages();
    QWidget *createIssuePanel();
    void addMaketPrinting(QHBoxLayout *row);
    QWidget *createProlongPage();
    QWidget *createTakeBackPage();
    QWidget *createProcessPage();
    QWidget *createSelectionPanel();
    void fillLists();
    void refillLists();
    void takeSnapshot();
    void showRow();
    void PageControlKeyChange(int page);
    void CardTypeClick(int type);
    void applyCardType(int type);
    void setEnabling();
    bool issueKey(bool reissue);
    void runMaster();
    void AccessLevelWizard();
    bool cancelEdits();

    TFormMain &m_main;
    TFTable *m_issues;
    int m_mode;
    TIssueValues m_was; // the snapshot taken when the window was shown
    int m_newPass = 0;  // the number of a pass created here, not yet stored
    QWidget *m_issuePanel, *m_selectionPanel;
    bool m_filling = false;
};
