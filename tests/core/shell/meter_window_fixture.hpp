#pragma once

#include <gtest/gtest.h>

#include "core/platform/settings_store.hpp"
#include "core/shell/meter_window.hpp"
#include "fake_window_surface.hpp"
#include "shell_test_values.hpp"

namespace peakwell::shell_test {

// A meter window with the standard limits, 250 × 120 at (100, 200) on the
// left screen (so its top edge is at 320 and its right edge at 350), in an
// in-memory store.
class MeterWindowFixture : public ::testing::Test {
protected:
    MeterWindowFixture() {
        surface.currentFrame = startFrame;
        surface.allScreens = {leftScreen, rightScreen};
        surface.windowScreen = leftScreen;
        surface.primaryScreen = leftScreen;
        window.setSizeLimits(standardLimits());
        surface.sizeCalls.clear();
    }

    // Leaves the desktop without any screen.
    void removeScreens() {
        surface.allScreens.clear();
        surface.windowScreen.reset();
        surface.primaryScreen.reset();
    }

    static constexpr Rect startFrame{100, 200, 250, 120};

    SettingsStore defaults;
    FakeWindowSurface surface;
    MeterWindow window{surface, defaults};
};

}  // namespace peakwell::shell_test
