#pragma once
#include <QWidget>

#include <functional>

class DataSet;
class QToolButton;

// The record navigator of the editor windows: the previous and the next row
// of a dataset. The window may refuse a move, for instance when the
// operator keeps editing the row.
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum class Button { Prior, Next };
    explicit TDBNavigator(DataSet *dataSet, QWidget *parent = nullptr);

    // Asked before each move; false keeps the current row.
    std::function<bool(Button)> beforeAction;
    // After a move.
    std::function<void()> afterAction;

    void click(Button button);
    // Prior is off on the first row, Next on the last.
    void updateButtons();

    QToolButton *ButtonPrior, *ButtonNext;

private:
    DataSet *m_dataSet;
};

// The question an editor window asks before it leaves an edited row, by the
// navigator or by closing: Yes saves, No drops the edits (each false when
// that failed), Cancel stays (false). While the program ends nobody is left
// to answer: the edits are dropped unasked, as the main window's are.
bool MayLeaveEditedRow(const std::function<bool()> &save, const std::function<bool()> &drop);
