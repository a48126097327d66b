#pragma once
// The page "Параметры расчета": the operator's work-time calculation and
// presentation parameters as controls. The controls are an edit of the
// values in memory: "Применить" copies them into the values, "Отменить"
// shows the values again; the values are written to the settings when the
// program ends, and a computation takes them when it next runs.
#include "WorkTimeParams.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TWorkTimeParamsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TWorkTimeParamsPage(TWorkTimeParams &params, QWidget *parent = nullptr);

    // The work graphs the default-graph list offers (id, name), in the
    // order shown; the graph chosen in the list stays chosen.
    void SetGraphs(const std::vector<std::pair<int, QString>> &graphs);
    void ButtonApplyWTParamsClick();
    // Shows the values again (also after loading), both buttons disabled.
    void ButtonCancelWTParamsClick();
    // Any change of a control: the page is edited.
    void ButtonWTParamsClick();
    // The overtime parts follow "Включать переработки"; with a sender (a
    // click) the page is edited as well.
    void cbIncludeUpWorkClick(QObject *sender);
    void ButtonWGClick();
    // Called after "Применить" copied the controls into the values.
    std::function<void()> applied;

    QRadioButton *rbtnInIn, *rbtn2InIn, *rbtnOutOut, *rbtn2OutOut;
    QCheckBox *cbIncludeUpWork, *cbIncludeUpWorkIn, *cbIncludeUpWorkOut, *cbIncludeUpWorkDinner;
    QCheckBox *cbExcludeDinner, *cbUnionWTIntervals, *cbByTFrom, *cbExcludeDopusk;
    QRadioButton *rbtnUseDefWG, *rbtnSkipWithoutWG;
    QComboBox *DBLookupComboBoxWG;
    QToolButton *ButtonWG;
    QCheckBox *cbExcludeDinnerFIFO, *cbNullInByWGFromFIFO, *cbNullOutByWGToFIFO;
    QCheckBox *cbCardSummary, *cbFirmSummary, *cbDepSummary;
    QRadioButton *rbtnSortByFIO, *rbtnSortByTabN;
    QCheckBox *cbFloatHour, *cbDigitalHour, *cbFIOFull;
    QLineEdit *EditYavka, *EditVihodhoy, *EditPropusk, *EditProgul;
    QPushButton *ButtonApplyWTParams, *ButtonCancelWTParams;

private:
    // A boolean value and its control; a radio button's partner shows the negation.
    struct BoolControl
    {
        QAbstractButton *button;
        bool TWorkTimeParams::*value;
        QAbstractButton *partner;
    };
    struct TextControl
    {
        QLineEdit *edit;
        QString TWorkTimeParams::*value;
    };

    QWidget *createCalculation();
    QWidget *createWithoutGraph();
    QWidget *createFirstInLastOut();
    QWidget *createReports();
    QWidget *createTimeSheet();
    void bindControls();
    void setEdited(bool edited);

    TWorkTimeParams &m_params;
    std::vector<BoolControl> m_bools;
    std::vector<TextControl> m_texts;
};
