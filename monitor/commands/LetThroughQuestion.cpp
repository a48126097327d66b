/*
 * Asks a yes-or-no question in a box that also offers a time choice. The caller runs exec() and,
 * when it returns Accepted, reads Within() for the chosen window. The widgets are built once in
 * the constructor, with "now" ticked at first.
 */
#include "LetThroughQuestion.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

TLetThroughQuestion::TLetThroughQuestion(const QString &title, const QString &question, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LetThroughQuestion"));
    setWindowTitle(title);
    auto *icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    LabelQuestion = new QLabel(question, this);
    LabelQuestion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(LabelQuestion, 1);

    GroupBoxTime = new QGroupBox(QStringLiteral("Время прохода"), this);
    auto *lines = new QFormLayout(GroupBoxTime);
    RadioButtonNow = new QRadioButton(QStringLiteral("Сейчас"), GroupBoxTime);
    RadioButtonLater = new QRadioButton(QStringLiteral("Позже в течение:"), GroupBoxTime);
    TimeEditWithin = new QTimeEdit(QTime(1, 0), GroupBoxTime);
    TimeEditWithin->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    RadioButtonNow->setChecked(true);
    lines->addRow(RadioButtonNow);
    lines->addRow(RadioButtonLater, TimeEditWithin);

    Buttons = new QDialogButtonBox(this);
    QPushButton *yes = Buttons->addButton(QStringLiteral("&Да"), QDialogButtonBox::YesRole);
    Buttons->addButton(QStringLiteral("&Нет"), QDialogButtonBox::NoRole);
    yes->setDefault(true);
    // The result comes from the button itself, so whatever is not Yes rejects; Esc ends in the
    // same Rejected.
    connect(Buttons, &QDialogButtonBox::clicked, this,
            [this, yes](QAbstractButton *button) { done(button == yes ? Accepted : Rejected); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBoxTime);
    layout->addWidget(Buttons);
    // Ties the box to its size hint: a long question makes it larger, and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<QTime> TLetThroughQuestion::Within() const
{
    // The time counts when "later" is ticked: 01:00:00 left as it is gives QTime(1, 0), while a
    // time edited under "now" is ignored.
    return RadioButtonLater->isChecked() ? std::optional<QTime>(TimeEditWithin->time()) : std::nullopt;
}
