/*
 * Steps a dataset one row back or forward and settles whether an edited row may be left. A click
 * asks beforeAction, moves, refreshes the buttons and then calls afterAction, which therefore runs
 * after the move. The buttons do not follow the dataset by themselves: code that moves, opens or
 * closes it otherwise must call updateButtons().
 */
#include "TDBNavigator.h"

#include "CommonBridge.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "ProgramState.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

// The dataset is not owned and must not be null: updateButtons() reads it before the constructor
// ends.
TDBNavigator::TDBNavigator(DataSet *dataSet, QWidget *parent) : QWidget(parent), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("DBNavigator"));
    const auto make = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint, Button button) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [this, button] { click(button); });
        return b;
    };
    ButtonPrior = make("ButtonPrior", QStyle::SP_ArrowLeft, QStringLiteral("Предыдущая запись"), Button::Prior);
    ButtonNext = make("ButtonNext", QStyle::SP_ArrowRight, QStringLiteral("Следующая запись"), Button::Next);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ButtonPrior);
    layout->addWidget(ButtonNext);
    updateButtons();
}

void TDBNavigator::click(Button button)
{
    // With no beforeAction set the move goes ahead; a closed dataset returns before the question
    // is asked.
    if (!m_dataSet->isActive() || (beforeAction && !beforeAction(button)))
        return;
    if (button == Button::Prior)
        m_dataSet->prior();
    else
        m_dataSet->next();
    updateButtons();
    if (afterAction)
        afterAction();
}

void TDBNavigator::updateButtons()
{
    const bool rows = m_dataSet->isActive() && !m_dataSet->isEmpty();
    ButtonPrior->setEnabled(rows && !m_dataSet->bof());
    ButtonNext->setEnabled(rows && !m_dataSet->eof());
}

bool MayLeaveEditedRow(const std::function<bool()> &save, const std::function<bool()> &drop)
{
    if (IsTerminating())
        return drop();
    constexpr int textSaveChanges = 9315;
    switch (ShowMessageDlg(GetStrW(textSaveChanges), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return drop();
    // Cancel and any other answer keep the row, with neither callback run.
    default:
        return false;
    }
}
