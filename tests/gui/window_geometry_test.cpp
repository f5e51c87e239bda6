/*
 * Checks the window-geometry helpers as pure rectangle and size functions: a remembered geometry
 * fitted to the screen's available area, and a minimum size capped by the screen. They need no
 * display.
 */
#include "gui/window_geometry.hpp"

#include <gtest/gtest.h>

using domain_quorvel::gui::fit_to_screen;
using domain_quorvel::gui::minimum_for_screen;

// A remembered place and size, fitted to the screen the window opens on.
TEST(WindowGeometry, RememberedGeometryIsShrunkAndMovedOntoTheScreen) {
    const QRect screen(0, 0, 1920, 1050);  // a 1080-line screen under a panel
    const struct {
        const char* what;
        QRect wanted, available, expected;
    } cases[] = {
        {"fits: kept", {100, 80, 1200, 800}, screen, {100, 80, 1200, 800}},
        {"too large: shrunk to the screen", {0, 0, 2400, 1600}, screen, {0, 0, 1920, 1050}},
        {"hangs off the right and bottom: moved in",
         {1500, 900, 1200, 800},
         screen,
         {720, 250, 1200, 800}},
        {"left of and above the screen: moved in",
         {-300, -40, 1000, 700},
         screen,
         {0, 0, 1000, 700}},
        {"on a screen no longer there: onto this one",
         {3000, 200, 1200, 800},
         screen,
         {720, 200, 1200, 800}},
        {"a second screen right of the first",
         {1800, 100, 1200, 800},
         {1920, 0, 1366, 738},
         {1920, 0, 1200, 738}},
        {"200 % on 1920x1080: 960x540 at most",
         {50, 50, 1200, 800},
         {0, 0, 960, 540},
         {0, 0, 960, 540}},
        {"nothing remembered: the start size, centred", {}, screen, {360, 125, 1200, 800}},
        {"nothing remembered on a small screen: the screen",
         {},
         {0, 0, 1024, 600},
         {0, 0, 1024, 600}},
        {"no screen known: as remembered", {10, 10, 1200, 800}, {}, {10, 10, 1200, 800}},
    };
    // A geometry that overhangs is moved back rather than shrunk: 1500+1200 passes 1920, so x
    // becomes 720. An empty request gives 1200x800 centred, at (1920-1200)/2 = 360 and
    // (1050-800)/2 = 125. An empty screen returns the request unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(fit_to_screen(c.wanted, c.available), c.expected) << c.what;
}

TEST(WindowGeometry, MinimumGivesWayToASmallerScreen) {
    // The minimum is 960x600, with each side capped by the screen: 510 lines give a height of 510,
    // and an 800 width gives 800. An empty size keeps 960x600.
    EXPECT_EQ(minimum_for_screen({1920, 1050}), QSize(960, 600));
    EXPECT_EQ(minimum_for_screen({960, 510}), QSize(960, 510));
    EXPECT_EQ(minimum_for_screen({800, 1000}), QSize(800, 600));
    EXPECT_EQ(minimum_for_screen({}), QSize(960, 600));
}
