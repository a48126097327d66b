/*
 * Caps the wanted size by the screen's available area, then places the window using the capped
 * size.
 */
#include "ReportWindowFit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void FitReportWindowIntoScreen(QWidget &window, QSize wanted)
{
    constexpr int frameAllowance = 60;
    const QScreen *shown = window.parentWidget() ? window.parentWidget()->screen() : window.screen();
    const QRect available = shown ? shown->availableGeometry() : QRect(QPoint(0, 0), wanted);
    // An available area of 1920 by 1040 caps the window at 1900 by 980; without a screen, the
    // wanted size itself shrinks by 20 and 60.
    const QSize size(std::min(wanted.width(), available.width() - frameAllowance / 3),
                     std::min(wanted.height(), available.height() - frameAllowance));
    window.resize(size);
    window.move(available.left() + (available.width() - size.width()) / 2, available.top() + frameAllowance / 2);
}
