#include "ExchangeLight.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace {

// The colour of a mark; invalid for none.
QColor colorOf(TExchangeMark mark)
{
    switch (mark) {
    case TExchangeMark::GoodAnswer: return Qt::green;
    case TExchangeMark::BadAnswer: return Qt::yellow;
    case TExchangeMark::NoAnswer: return Qt::red;
    case TExchangeMark::None: break;
    }
    return {};
}

} // namespace

ExchangeLight::ExchangeLight(QLabel *panel) : QObject(panel), m_panel(panel) { panel->installEventFilter(this); }

void ExchangeLight::Show(TExchangeMark mark)
{
    m_mark = mark;
    m_panel->update();
}

// A square at the panel's left edge, one pixel below its top, its side the
// panel's height less 3 pixels.
bool ExchangeLight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    const QColor color = colorOf(m_mark);
    if (color.isValid()) {
        auto *panel = static_cast<QLabel *>(watched);
        QPainter painter(panel);
        const int side = panel->height() - 3;
        painter.fillRect(0, 1, side, side, color);
    }
    return true;
}
