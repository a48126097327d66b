#pragma once
#include <QDialog>
#include <QTime>

#include <optional>

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;

// The question before a person is let through by hand: what will be done,
// when ("Время прохода": now, or later within a time), and Yes or No, the
// time choice between the text and the buttons.
class TLetThroughQuestion : public QDialog
{
    Q_OBJECT
public:
    TLetThroughQuestion(const QString &title, const QString &question, QWidget *parent = nullptr);

    // The window chosen: none for "Сейчас".
    std::optional<QTime> Within() const;

    QLabel *LabelQuestion;
    QGroupBox *GroupBoxTime;
    QRadioButton *RadioButtonNow, *RadioButtonLater;
    QTimeEdit *TimeEditWithin;
    QDialogButtonBox *Buttons;
};
