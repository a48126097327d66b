#pragma once
#include <QWidget>

class QToolButton;

// Two arrow buttons that step a value. With an associated edit the
// position steps within Min..Max and the edit shows it; without one the
// position stays and each click only says its direction (1 up, 2 down),
// for a stepper that steps the edit before the up-down itself.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    enum class AlignButton { Left, Right };

    explicit TUpDown(QWidget *parent = nullptr);

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setRange(int minimum, int maximum);
    int position() const { return m_position; }
    void setPosition(int position);
    AlignButton alignButton() const { return m_align; }
    void setAlignButton(AlignButton align) { m_align = align; }
    QWidget *associate() const { return m_associate; }
    void setAssociate(QWidget *edit);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void clicked(int direction);

private:
    void step(int direction);

    QToolButton *m_up;
    QToolButton *m_down;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    AlignButton m_align = AlignButton::Right;
    QWidget *m_associate = nullptr;
};
