/*
 * Checks the integer arithmetic between a plan's own pixels and the screen, and the reading of a
 * typed zoom. Sizes are only scaled, while positions also have the scroll offset taken off after
 * scaling.
 */
#include "CommonConvert.h"
#include "PlanZoom.h"

#include <gtest/gtest.h>

// Each value is truncated on its own: 33 at 150 % is 49.5 and becomes 49, and 49 back is 32, not
// 33. Only exact products, as at 500 %, survive the round trip.
TEST(PlanZoom, ScreenPlacesTruncateAndComeBack)
{
    struct Case
    {
        QRect unscaled;
        int zoom;
        QPoint scroll;
        QRect screen;
    };
    const int tenMm = mmToPixel(10);
    for (const Case &c : {
             // 10 mm at 50 % on a plan scrolled 20 pixels to the right.
             Case{{tenMm, 0, 10, 10}, 50, {20, 0}, {tenMm * 50 / 100 - 20, 0, 5, 5}},
             Case{{33, 17, 7, 9}, 150, {}, {49, 25, 10, 13}},
             Case{{33, 17, 7, 9}, 10, {0, 5}, {3, -4, 0, 0}},
             Case{{100, 200, 300, 400}, 500, {10, 10}, {490, 990, 1500, 2000}},
         })
        EXPECT_EQ(PlanZoom::ToScreen(c.unscaled, c.zoom, c.scroll), c.screen) << c.zoom;
    // Back from the screen: (value + scroll) × 100 / zoom, truncated.
    EXPECT_EQ(PlanZoom::FromScreen({49, 25, 10, 13}, 150, {}), QRect(32, 16, 6, 8));
    EXPECT_EQ(PlanZoom::FromScreen({490, 990, 1500, 2000}, 500, {10, 10}), QRect(100, 200, 300, 400));
}

TEST(PlanZoom, ZoomTextGetsItsSignAndStaysWithinLimits)
{
    struct Case
    {
        QString text;
        std::optional<int> zoom;
        QString shown;
    };
    for (const Case &c : {Case{"250", 250, "250%"}, Case{"75%", 75, "75%"}, Case{" 10 ", 10, "10%"},
                          Case{"500%", 500, "500%"}, Case{"600%", std::nullopt, "600%"}, Case{"0%", std::nullopt, "0%"},
                          Case{"9", std::nullopt, "9%"}, Case{"много", std::nullopt, "много%"}}) {
        // Parsing rewrites its argument, trimming spaces and adding a missing sign even when the
        // zoom is refused. Both 10 and 500 are still accepted.
        QString text = c.text;
        EXPECT_EQ(PlanZoom::ParseZoomText(text), c.zoom) << c.text.toStdString();
        EXPECT_EQ(text, c.shown);
    }
}
