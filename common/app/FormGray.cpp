/*
 * Draws a translucent black layer over its parent, shared by nested users through one counter: the
 * first start() shows it, the last stop() hides it, and the timer deepens the shade meanwhile. The
 * parent must exist, as start() and tick() read its rectangle.
 */
#include "FormGray.h"

#include "Hosting.h"

#include <QPainter>

TFormGray::TFormGray(QWidget *mainForm) : QWidget(mainForm)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &TFormGray::tick);
    hide();
}

bool TFormGray::start(bool capture)
{
    if (m_uses++ > 0)
        return hasFocus();
    setEnabled(!capture);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    m_timer.start();
    setFocus();
    return hasFocus();
}

bool TFormGray::stop()
{
    if (m_uses > 0)
        --m_uses;
    if (m_uses == 0) {
        m_timer.stop();
        hide();
    }
    return m_uses == 0;
}

void TFormGray::tick()
{
    SyncWithHost();
    if (!isVisible())
        return;
    setGeometry(parentWidget()->rect());
    // Steps of 5 take the shade from 0 to 25 in five ticks, or to 125 in twenty-five when capture
    // disabled the widget.
    const int limit = isEnabled() ? 25 : 125;
    if (m_alpha < limit) {
        m_alpha = qMin(limit, m_alpha + 5);
        update();
    }
}

void TFormGray::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, m_alpha));
}
