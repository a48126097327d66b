/*
 * Stateless conversions take rectangles between unscaled and screen pixels, and zoom values to and
 * from combo text.
 */
#include "PlanZoom.h"

namespace PlanZoom {

QRect ToScreen(const QRect &unscaled, int zoom, const QPoint &scroll)
{
    return QRect(unscaled.x() * zoom / 100 - scroll.x(), unscaled.y() * zoom / 100 - scroll.y(),
                 unscaled.width() * zoom / 100, unscaled.height() * zoom / 100);
}

QRect FromScreen(const QRect &screen, int zoom, const QPoint &scroll)
{
    // Zoom must not be 0. Truncation loses pixels on a round trip: 15 at 50 % shows as 7 and comes
    // back as 14.
    return QRect((screen.x() + scroll.x()) * 100 / zoom, (screen.y() + scroll.y()) * 100 / zoom,
                 screen.width() * 100 / zoom, screen.height() * 100 / zoom);
}

std::optional<int> ParseZoomText(QString &text)
{
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('%')))
        text += QLatin1Char('%');
    bool ok = false;
    const int zoom = text.chopped(1).trimmed().toInt(&ok);
    // A refused text stays trimmed and with its "%" in the caller's string.
    if (!ok || zoom < Min || zoom > Max)
        return std::nullopt;
    return zoom;
}

QString ZoomText(int zoom)
{
    return QStringLiteral("%1%").arg(zoom);
}

} // namespace PlanZoom
