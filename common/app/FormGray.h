#pragma once
#include <QTimer>
#include <QWidget>

// The grey overlay that dims the main window's client area while a modal
// window is open; it fades in, and with capture it stays disabled and darker.
class TFormGray : public QWidget
{
    Q_OBJECT
public:
    explicit TFormGray(QWidget *mainForm);
    // Shows it (or only counts a nested use); true when it took the focus.
    bool start(bool capture);
    // Counts down; true when the last use ended.
    bool stop();
    int uses() const { return m_uses; }
    int alpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    QTimer m_timer;
    int m_uses = 0;
    int m_alpha = 0;
};
