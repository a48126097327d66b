#pragma once
#include "LineReports.h"

#include <QObject>

class QLabel;

// The status bar's exchange mark: a small square on the panel, green after a
// checked answer, yellow after a bad one and red when the device did not
// answer; nothing before the first mark. The panel's text is never drawn.
class ExchangeLight : public QObject
{
    Q_OBJECT
public:
    // Paints the label (which it watches) from now on.
    explicit ExchangeLight(QLabel *panel);

    void Show(TExchangeMark mark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_panel;
    TExchangeMark m_mark = TExchangeMark::None;
};
