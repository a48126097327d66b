#pragma once
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// The zoom rule of plans and card layouts: places and sizes are kept
// unscaled (whole pixels of the millimetres stored at zoom 100 %) and shown at
// a whole percentage, with truncating integer arithmetic both ways, so that
// every program puts an object on the same pixel.
namespace PlanZoom {

constexpr int Min = 10;
constexpr int Max = 500;
constexpr int Normal = 100;
// The zoom combo's items, as the operator picks them.
inline constexpr int Steps[] = {10, 25, 50, 75, 100, 150, 200, 300, 400, 500};

// Unscaled pixels to the screen: value × zoom / 100 less the scroll position.
QRect ToScreen(const QRect &unscaled, int zoom, const QPoint &scroll = QPoint());
// The screen back to unscaled pixels: (value + scroll position) × 100 / zoom.
QRect FromScreen(const QRect &screen, int zoom, const QPoint &scroll = QPoint());

// The zoom of a combo text: "%" is appended when it has none ("250" is
// 250 %); nothing when the number is not between Min and Max.
std::optional<int> ParseZoomText(QString &text);
QString ZoomText(int zoom);

} // namespace PlanZoom
