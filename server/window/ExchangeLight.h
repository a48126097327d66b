#pragma once
#include <QObject>

class QLabel;

// The status bar's exchange mark: the panel's text is drawn as a small
// square, green after a checked answer, yellow after a bad one and red when
// the device did not answer; any other text draws nothing.
class ExchangeLight : public QObject
{
    Q_OBJECT
public:
    // Paints the label (which it watches) from now on.
    explicit ExchangeLight(QLabel *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
