/*
 * Moves a position by one per arrow click, clamps it to the range and writes it into the
 * associated line edit, then tells listeners the direction. Changing the range or the edit runs
 * the same clamp and write again, so the edit follows at once.
 */
#include "TUpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        layout->addWidget(button);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setObjectName(QStringLiteral("ButtonUp"));
    m_down->setObjectName(QStringLiteral("ButtonDown"));
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(2); });
}

void TUpDown::setRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
    setPosition(m_position);
}

void TUpDown::setPosition(int position)
{
    // The bounds may come in either order: with 10 and 0, a position of 12 becomes 10.
    m_position = qBound(qMin(m_min, m_max), position, qMax(m_min, m_max));
    if (auto *edit = qobject_cast<QLineEdit *>(m_associate))
        edit->setText(QString::number(m_position));
}

void TUpDown::setAssociate(QWidget *edit)
{
    m_associate = edit;
    setPosition(m_position);
}

void TUpDown::step(int direction)
{
    // The position moves before the signal, so listeners read the new one.
    if (m_associate)
        setPosition(m_position + (direction == 1 ? 1 : -1));
    emit clicked(direction);
}
