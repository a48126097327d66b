/*
 * Turns a drag of one of eight numbered handles into a move and size step, and applies such a step
 * to a frame's rectangle.
 */
#include "MaketHandles.h"

#include <cmath>

TMoveResize HandleDrag(int handle, int dx, int dy, QSize frame)
{
    // Corners follow dx alone and keep the proportions: on a 200x100 frame, dx 20 gives k 10. Zero
    // width gives 0, avoiding the division.
    const int k = frame.width() > 0 ? int(std::lround(double(dx) * frame.height() / frame.width())) : 0;
    switch (handle) {
    case 1: return {dx, k, -dx, -k};
    case 2: return {0, -k, dx, k};
    case 3: return {0, 0, dx, k};
    case 4: return {dx, 0, -dx, -k};
    case 5: return {0, dy, 0, -dy};
    case 6: return {0, 0, dx, 0};
    case 7: return {0, 0, 0, dy};
    case 8: return {dx, 0, -dx, 0};
    default: return {};
    }
}

QPoint HandleCentre(int handle, QSize frame)
{
    const int w = frame.width(), h = frame.height();
    switch (handle) {
    case 1: return {0, 0};
    case 2: return {w, 0};
    case 3: return {w, h};
    case 4: return {0, h};
    case 5: return {w / 2, 0};
    case 6: return {w, h / 2};
    case 7: return {w / 2, h};
    case 8: return {0, h / 2};
    default: return {};
    }
}

QRect ApplyMoveResize(const QRect &frame, const TMoveResize &step, QSize dragThreshold)
{
    int width = frame.width() + step.dwidth;
    // A size below 1 becomes the drag threshold, while the position still shifts by the full step.
    if (width < 1)
        width = dragThreshold.width();
    int height = frame.height() + step.dheight;
    if (height < 1)
        height = dragThreshold.height();
    return {frame.left() + step.dx, frame.top() + step.dy, width, height};
}
