#pragma once
#include "ActionStepKinds.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class TDBNavigator;
class TDMTables;
class TSoundActions;

// The step editor ("Шаг реакции") over the current ASTEPS row, new or
// stored: the step's kind and the values its kind stores. OK writes them
// and posts; Cancel drops the row's edits. The navigator goes to the
// reaction's previous or next step. A picture or sound step keeps its
// picture or WAV in PARAM: the picture is shown, the sound loaded, saved,
// cleared and played by the sound actions.
class TFormEdActionStep : public QDialog
{
    Q_OBJECT
public:
    TFormEdActionStep(TDMTables &tables, bool mayEdit, QWidget *parent = nullptr);

    // What the controls hold.
    int Kind() const;
    TStepValues Values() const;
    void SetKind(int kind);
    // Writes the controls into the row and posts; false (the row stays in
    // edit) when the post failed.
    bool ButtonOkClick();
    void ButtonCancelClick();

    QComboBox *ComboBoxKind;
    QStackedWidget *PageControlKinds;
    QComboBox *ComboBoxObject;
    QButtonGroup *RadioGroupCommand;
    QSpinBox *EditProgramNumber, *EditDelay;
    QComboBox *ComboBoxEvent, *ComboBoxComment, *ComboBoxEventObject, *ComboBoxScript;
    QLineEdit *EditScriptParams;
    QLabel *ImageStep;
    TSoundActions *SoundActions;
    TDBNavigator *DBNavigator;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The step is being edited: its row is, or the controls differ from it.
    bool isModified() const;
    // Leaving an edited step asks whether to keep it: Yes posts (false when
    // that failed), No drops the edits, Cancel stays (false).
    bool mayLeaveRow();
    QWidget *objectPage();
    QWidget *delayPage();
    QWidget *eventPage();
    QWidget *scriptPage();
    QWidget *picturePage();
    QWidget *soundPage(bool mayEdit);
    // The picture or sound of the row's PARAM, as of its DPARAM.
    void loadParam();
    void fillObjects(int kind);
    void fillCommands(int kind);
    void load();

    TDMTables &m_tables;
    // What the controls showed of the row when it was loaded.
    int m_loadedKind = 0;
    TStepValues m_loadedValues;
    QWidget *m_objectPage, *m_delayPage, *m_eventPage, *m_scriptPage, *m_soundPage, *m_emptyPage;
    class QGroupBox *m_commands;
};

// Before each post of ASTEPS: a new step gets N one above the largest N of
// all steps, so that it sorts last in its reaction.
void PostActionStep(DataSet &steps);
