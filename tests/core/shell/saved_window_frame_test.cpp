/*
 * Saves and restores the window frame as text in the settings store, with a fake surface recording
 * what reaches the window. Saving writes the frame only when it lies inside the window's current
 * limits. Restoring reads the text, chooses a screen, lets the caller's callback install limits
 * for that screen, and then sets a frame fitted to it. The callback has to come before the
 * fitting, because the limits it installs bound the restored size.
 */
#include "core/shell/saved_window_frame.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "meter_window_fixture.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;
using shell_test::leftScreen;
using shell_test::MeterWindowFixture;
using shell_test::rightScreen;
using FrameCalls = std::vector<FakeWindowSurface::FrameCall>;

class SavedWindowFrameTest : public MeterWindowFixture {
protected:
    std::optional<std::string> saved() const { return defaults.stringForKey(saved_window_frame::key); }

    // Installs limits that allow up to 3000 × 3000, so that only the screen
    // bounds the restored size.
    void restore() {
        saved_window_frame::restore(window, defaults, [this](const DisplayScreen& screen) {
            limitedFor.push_back(screen);
            // The last three values are the controls threshold, the detail height and the stacked
            // threshold; at infinity no height ever stacks.
            window.setSizeLimits({{60, 3000}, {60, 3000}, {60, 3000}, {50, 3000}, 100, 150, shell_test::infinity});
        });
    }

    // Screens handed to the limits callback, one entry per call, so an empty list means that
    // restoring stopped before it.
    std::vector<DisplayScreen> limitedFor;
};

TEST_F(SavedWindowFrameTest, OnlyAFrameInsideTheLimitsIsSaved) {
    // Pins the literal key, since frames already stored under it would no longer be found after a
    // rename.
    EXPECT_EQ(std::string(saved_window_frame::key), "meterWindowFrame");
    saved_window_frame::save(window, defaults);
    EXPECT_EQ(saved(), "{{100, 200}, {250, 120}}");

    surface.currentFrame = {100, 200, 500, 120};  // wider than 300
    // A refused frame leaves the last good text in place instead of clearing it.
    saved_window_frame::save(window, defaults);
    EXPECT_EQ(saved(), "{{100, 200}, {250, 120}}");

    surface.currentFrame = {-20.5, 0, 300, 399};  // the widest size below the stacked height
    saved_window_frame::save(window, defaults);
    EXPECT_EQ(saved(), "{{-20.5, 0}, {300, 399}}");
    surface.currentFrame = {-20.5, 0, 300, 400};  // stacked, so wider than 180
    saved_window_frame::save(window, defaults);
    EXPECT_EQ(saved(), "{{-20.5, 0}, {300, 399}}");

    // No limits are set on this window, so even a frame 5000 wide and 3 high is saved.
    SettingsStore unlimitedDefaults;
    FakeWindowSurface unlimitedSurface;
    unlimitedSurface.currentFrame = {1, 2, 5000, 3};
    saved_window_frame::save(MeterWindow{unlimitedSurface, unlimitedDefaults}, unlimitedDefaults);
    EXPECT_EQ(unlimitedDefaults.stringForKey(saved_window_frame::key), "{{1, 2}, {5000, 3}}");
}

TEST_F(SavedWindowFrameTest, ARestoredFrameFitsTheScreenShowingMostOfIt) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<DisplayScreen> windowScreen;
        DisplayScreen target;
        Rect expected;
    };
    // Sizes are cut to the usable area first, then the frame is moved inside it. For "partly off",
    // 900 + 250 passes 1000 and 700 + 120 passes 780, so the origin becomes 750, 660. On the right
    // screen, which ends at 1800 and 580, the same size lands at 1550, 460.
    const std::vector<Case> cases{
        {"larger than the screen", "{{-100, 50}, {1200, 900}}", leftScreen, leftScreen, {0, 0, 1000, 780}},
        {"partly off", "{{900, 700}, {250, 120}}", leftScreen, leftScreen, {750, 660, 250, 120}},
        {"on the other screen", "{{1200, 100}, {250, 120}}", leftScreen, rightScreen, {1200, 100, 250, 120}},
        {"screen gone: the window's", "{{3000, 3000}, {250, 120}}", leftScreen, leftScreen, {750, 660, 250, 120}},
        {"screen gone: the main one", "{{3000, 3000}, {250, 120}}", std::nullopt, rightScreen, {1550, 460, 250, 120}},
    };
    // Differs from the window's screen, so that the two "screen gone" cases can tell the fallbacks
    // apart.
    surface.primaryScreen = rightScreen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setObject(saved_window_frame::key, c.text);
        surface.windowScreen = c.windowScreen;
        surface.frameCalls.clear();
        limitedFor.clear();
        restore();
        EXPECT_EQ(limitedFor, std::vector<DisplayScreen>{c.target});
        EXPECT_EQ(surface.frameCalls, (FrameCalls{{c.expected, false}}));
    }
}

TEST_F(SavedWindowFrameTest, ARestoredFrameHonoursHorizontalMaximumMode) {
    defaults.setObject(MeterWindow::configuredFrameKey, "{{1, 2}, {3, 4}}");
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    defaults.setObject(saved_window_frame::key, "{{100, 700}, {250, 120}}");
    // Without a callback the limits already on the window apply. Their horizontal maximum, 300 ×
    // 150, replaces the saved 250 × 120, and y drops from 700 to 630 so that the top edge stays at
    // 780. The configured frame must not show up in the result.
    saved_window_frame::restore(window, defaults, nullptr);
    EXPECT_EQ(surface.frameCalls, (FrameCalls{{{100, 630, 300, 150}, false}}));
}

TEST_F(SavedWindowFrameTest, NothingChangesWithoutAUsableFrameOrAnyScreen) {
    restore();  // nothing stored
    // Besides text that does not parse, a zero width, a negative height and a NaN height each make
    // the frame unusable.
    for (const char* text : {"", "garbage", "{{1, 2}, {0, 120}}", "{{1, 2}, {250, -120}}", "{{1, 2}, {250, nan}}"}) {
        SCOPED_TRACE(text);
        defaults.setObject(saved_window_frame::key, text);
        restore();
    }
    // This frame is valid, so only the lack of screens can stop the restore.
    defaults.setObject(saved_window_frame::key, "{{100, 200}, {250, 120}}");
    removeScreens();
    restore();
    EXPECT_TRUE(limitedFor.empty());
    EXPECT_TRUE(surface.frameCalls.empty());
}

}  // namespace
}  // namespace peakwell
