#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The splash form: shows during start-up (and counts down the start delay of
// -T, invisible meanwhile) and serves later as the about box. Its picture is
// the file "Logo.dll" beside the program (a picture, not a library); without
// one only the labels show on the window colour.
class TFormLogo : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLogo(QWidget *parent = nullptr);
    ~TFormLogo() override;

    // The status line of the start-up.
    QLabel *LabelInfo() const { return m_labelInfo; }
    // The start delay in ms (-T).
    int startDelay() const { return m_startDelay; }
    bool hasLogo() const { return m_hasLogo; }

    // The start delay's countdown: runs while BusyWait is set, Esc clears it.
    void runStartDelay();

    // The process-wide splash while it exists.
    static TFormLogo *instance();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *linkLabel(const QString &text, const QString &address);
    void loadLogo();

    QImage m_logo;
    bool m_hasLogo = false;
    int m_startDelay = 0;
    QLabel *m_labelInfo;
    QPushButton *m_buttonOk;
    QPoint m_dragFrom;
};
