#include "ExchangeLight.h"

#include "CommonTexts.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace {

// The colour for a mark's text; invalid for any other text.
QColor colorOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (text == GetStr(7928))
        return Qt::green;
    if (text == GetStr(7927))
        return Qt::yellow;
    if (text == GetStr(7929))
        return Qt::red;
    return {};
}

} // namespace

ExchangeLight::ExchangeLight(QLabel *panel) : QObject(panel) { panel->installEventFilter(this); }

// A square at the panel's left edge, one pixel below its top, its side the
// panel's height less 3 pixels; the text itself is never drawn.
bool ExchangeLight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto *panel = static_cast<QLabel *>(watched);
    const QColor color = colorOf(panel->text());
    if (color.isValid()) {
        QPainter painter(panel);
        const int side = panel->height() - 3;
        painter.fillRect(0, 1, side, side, color);
    }
    return true;
}
