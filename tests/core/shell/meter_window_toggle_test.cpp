#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meter_window_fixture.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;
using shell_test::leftScreen;
using shell_test::MeterWindowFixture;
using shell_test::rightScreen;
using shell_test::standardLimits;
using FrameCalls = std::vector<FakeWindowSurface::FrameCall>;

// The standard limits have a horizontal maximum of 300 × 150.
class MeterWindowToggleTest : public MeterWindowFixture {
protected:
    MeterWindowToggleTest() {
        window.prepareForScreen = [this](const DisplayScreen& screen) { prepared.push_back(screen); };
    }

    std::optional<std::string> storedFrame() const { return defaults.stringForKey(MeterWindow::configuredFrameKey); }
    bool horizontalMaximum() const { return defaults.boolForKey(MeterWindow::horizontalMaximumKey); }
    void enterMode(const std::string& configuredFrame) {
        defaults.setObject(MeterWindow::configuredFrameKey, configuredFrame);
        defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    }

    std::vector<DisplayScreen> prepared;
};

TEST_F(MeterWindowToggleTest, ADoubleClickEntersTheHorizontalMaximumAndTheNextOneReturns) {
    window.togglePanelSize();
    EXPECT_EQ(storedFrame(), "{{100, 200}, {250, 120}}");
    EXPECT_TRUE(horizontalMaximum());
    EXPECT_EQ(surface.frameCalls, (FrameCalls{{{100, 170, 300, 150}, true}}));  // top-left corner kept

    window.togglePanelSize();
    EXPECT_FALSE(horizontalMaximum());
    EXPECT_EQ(prepared, std::vector<DisplayScreen>{leftScreen});
    EXPECT_EQ(surface.frameCalls.back(), (FakeWindowSurface::FrameCall{startFrame, true}));
    EXPECT_EQ(surface.frameCalls.size(), 2u);
}

TEST_F(MeterWindowToggleTest, EnteringNearTheScreenEdgeStaysVisibleAndLeavingRestoresTheFrameAsItWas) {
    const Rect partlyOff{900, 700, 250, 120};
    surface.currentFrame = partlyOff;
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame, (Rect{700, 630, 300, 150}));

    // The user's frame still overlaps its screen and fits the limits: it
    // comes back exactly, even though it reaches past the visible area.
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame, partlyOff);

    // Already at the maximum: the mode is recorded, the frame stays.
    surface.frameCalls.clear();
    surface.currentFrame = {100, 170, 300, 150};
    window.togglePanelSize();
    EXPECT_TRUE(horizontalMaximum());
    EXPECT_EQ(storedFrame(), "{{100, 170}, {300, 150}}");
    EXPECT_TRUE(surface.frameCalls.empty());
}

TEST_F(MeterWindowToggleTest, LeavingForAFrameOnAnotherScreenUsesThatScreensLimits) {
    enterMode("{{1200, 100}, {250, 120}}");
    surface.currentFrame = {100, 170, 300, 150};
    // The right screen allows at most 220 × 100.
    window.prepareForScreen = [this](const DisplayScreen& screen) {
        prepared.push_back(screen);
        auto limits = standardLimits();
        limits.controlsWidths = {150, 220};
        limits.heights = {50, 100};
        limits.stackedThreshold = shell_test::infinity;
        window.setSizeLimits(limits);
    };
    window.togglePanelSize();
    EXPECT_EQ(prepared, std::vector<DisplayScreen>{rightScreen});
    EXPECT_EQ(surface.currentFrame, (Rect{1200, 120, 220, 100}));  // its top edge kept at 220
    EXPECT_FALSE(horizontalMaximum());
}

TEST_F(MeterWindowToggleTest, AFrameOnAScreenThatIsGoneLandsInsideTheWindowsScreen) {
    enterMode("{{3000, 100}, {250, 120}}");
    surface.currentFrame = {100, 170, 300, 150};
    window.togglePanelSize();
    EXPECT_EQ(prepared, std::vector<DisplayScreen>{leftScreen});
    EXPECT_EQ(surface.currentFrame, (Rect{750, 100, 250, 120}));

    // Without any screen the frame is taken as it is.
    enterMode("{{3000, 100}, {250, 120}}");
    removeScreens();
    window.togglePanelSize();
    EXPECT_EQ(prepared.size(), 1u);
    EXPECT_EQ(surface.currentFrame, (Rect{3000, 100, 250, 120}));
}

// Leaving the horizontal maximum, one condition at a time. The first row is
// the plain case: the window at the maximum on the left screen, the user's
// frame 250 × 120 at (100, 200) stored before it, inside the left screen's
// visible area and within the limits: it comes back exactly. Every other
// row changes one thing.
TEST_F(MeterWindowToggleTest, LeavingTheHorizontalMaximumOneConditionAtATime) {
    struct Case {
        const char* name;
        std::optional<std::string> frame;   // the stored user's frame
        std::optional<std::string> legacy;  // the older size-only form
        bool modeOn;
        Rect expected;
        std::vector<DisplayScreen> prepared;
        bool modeAfter;
    };
    const char* plain = "{{100, 200}, {250, 120}}";
    const std::vector<Case> cases{
        {"the plain case", plain, std::nullopt, true, {100, 200, 250, 120}, {leftScreen}, false},
        // Which frame comes back.
        {"a legacy size as well: the frame wins", plain, "{260, 130}", true, {100, 200, 250, 120}, {leftScreen}, false},
        {"only a legacy size: its size, the top-left corner kept",
         std::nullopt,
         "{260, 130}",
         true,
         {100, 190, 260, 130},
         {},
         false},
        {"the mode is off: entering it instead", plain, std::nullopt, false, {100, 170, 300, 150}, {}, true},
        // The frame no longer fits the limits: clamped, its top edge kept,
        // and then held inside the visible area of its screen.
        {"too wide, reaching past the screen's right edge",
         "{{760, 200}, {350, 120}}",
         std::nullopt,
         true,
         {700, 200, 300, 120},
         {leftScreen},
         false},
        {"too tall", "{{100, 200}, {250, 450}}", std::nullopt, true, {100, 250, 180, 400}, {leftScreen}, false},
        // Whether it still lies on a screen, and inside its visible area.
        {"on no screen any more: into the window's screen",
         "{{3000, 100}, {250, 120}}",
         std::nullopt,
         true,
         {750, 100, 250, 120},
         {leftScreen},
         false},
        {"on its screen but outside the visible area (under the panel)",
         "{{100, 781}, {250, 100}}",
         std::nullopt,
         true,
         {100, 680, 250, 100},
         {leftScreen},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text is no frame and no size.
        defaults.setObject(MeterWindow::configuredFrameKey, c.frame.value_or(""));
        defaults.setObject(MeterWindow::configuredSizeKey, c.legacy.value_or(""));
        defaults.setBool(MeterWindow::horizontalMaximumKey, c.modeOn);
        surface.currentFrame = {100, 170, 300, 150};
        if (!c.modeOn) surface.currentFrame = startFrame;
        prepared.clear();
        window.togglePanelSize();
        EXPECT_EQ(surface.currentFrame, c.expected);
        EXPECT_EQ(prepared, c.prepared);
        EXPECT_EQ(horizontalMaximum(), c.modeAfter);
    }
}

// Without the hook that computes another screen's limits, leaving still
// works with the limits in force.
TEST_F(MeterWindowToggleTest, LeavingWithoutTheScreenHookUsesTheLimitsInForce) {
    window.prepareForScreen = nullptr;
    enterMode("{{760, 200}, {350, 120}}");
    surface.currentFrame = {100, 170, 300, 150};
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame, (Rect{700, 200, 300, 120}));
    EXPECT_FALSE(horizontalMaximum());
}

TEST_F(MeterWindowToggleTest, OnlyALegacySizeKeepsTheTopLeftCornerInsideTheScreen) {
    defaults.setObject(MeterWindow::configuredSizeKey, "{260, 130}");
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    surface.currentFrame = {800, 650, 300, 150};  // top edge at 800, above the visible 780
    window.togglePanelSize();
    EXPECT_FALSE(horizontalMaximum());
    EXPECT_TRUE(prepared.empty());
    EXPECT_EQ(surface.frameCalls, (FrameCalls{{{740, 650, 260, 130}, true}}));

    // A legacy size beyond the limits is clamped; one equal to the frame moves nothing.
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    defaults.setObject(MeterWindow::configuredSizeKey, "{500, 130}");
    surface.currentFrame = {100, 170, 300, 150};
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame, (Rect{100, 190, 300, 130}));
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    surface.frameCalls.clear();
    window.togglePanelSize();
    EXPECT_FALSE(horizontalMaximum());
    EXPECT_TRUE(surface.frameCalls.empty());
}

TEST_F(MeterWindowToggleTest, ModeOnWithoutAUsableFrameEntersAgain) {
    for (const char* unusable : {"nonsense", "{{1, 2}, {0, 120}}"}) {
        SCOPED_TRACE(unusable);
        enterMode(unusable);
        surface.currentFrame = startFrame;
        window.togglePanelSize();
        EXPECT_TRUE(horizontalMaximum());
        EXPECT_EQ(storedFrame(), "{{100, 200}, {250, 120}}");
        EXPECT_EQ(surface.currentFrame, (Rect{100, 170, 300, 150}));
        EXPECT_TRUE(prepared.empty());
    }
}

// A resize the window system makes on its own (a window manager's Alt+drag
// or tiling layout, a compositor running the edge drag) is the user's just
// as one of the window's own edge gestures is.
TEST_F(MeterWindowToggleTest, AResizeTheWindowSystemMadeIsTheUsersFrameAndEndsTheMode) {
    surface.reportsTo = &window;
    window.togglePanelSize();
    ASSERT_TRUE(horizontalMaximum());
    ASSERT_EQ(surface.currentFrame, (Rect{100, 170, 300, 150}));

    // The window manager makes it 240 × 110; the window reports it.
    surface.currentFrame = {120, 180, 240, 110};
    window.didResize();
    EXPECT_FALSE(horizontalMaximum());
    EXPECT_EQ(storedFrame(), "{{120, 180}, {240, 110}}");
    EXPECT_EQ(surface.currentFrame, (Rect{120, 180, 240, 110}));  // not snapped back

    // The next double click returns to the maximum, and the one after to that frame.
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame.size(), (Size{300, 150}));
    window.togglePanelSize();
    EXPECT_EQ(surface.currentFrame, (Rect{120, 180, 240, 110}));
}

TEST_F(MeterWindowToggleTest, ReportsOfSizesTheProgramAskedForAreNotTheUsers) {
    // Two requests in a row; the window system reports both, late and in order.
    surface.reportsTo = nullptr;
    window.setFrame({100, 200, 260, 120}, true);
    window.setFrame({100, 200, 280, 120}, true);
    surface.reportsTo = &window;
    surface.currentFrame = {100, 200, 260, 120};
    window.didResize();
    surface.currentFrame = {100, 200, 280, 120};
    window.didResize();
    EXPECT_FALSE(storedFrame());

    // New limits: the toolkit brings the window inside them by itself.
    auto narrower = standardLimits();
    narrower.controlsWidths = {150, 200};
    window.setSizeLimits(narrower);
    surface.currentFrame.width = 200;
    window.didResize();
    EXPECT_FALSE(storedFrame());

    // A report of the same size is no resize at all.
    window.didResize();
    EXPECT_FALSE(storedFrame());
}

// Reports come late, or never (the window was hidden, the window system
// kept a size of its own): the program waits for the last eight sizes it
// asked for, whether by a frame or by new limits the toolkit applies.
TEST_F(MeterWindowToggleTest, OnlyTheLastEightRequestedSizesAreAwaited) {
    enum class Way { frame, limits };
    struct Case {
        Way way;
        int reported;  // which of nine requests is then reported
        bool usersFrame;
    };
    for (const Case c : {Case{Way::frame, 0, true}, Case{Way::frame, 1, false}, Case{Way::limits, 0, true},
                         Case{Way::limits, 1, false}}) {
        SCOPED_TRACE(std::string(c.way == Way::frame ? "frames" : "limits") + ", request " +
                     std::to_string(c.reported));
        SettingsStore store;
        FakeWindowSurface hidden;
        hidden.currentFrame = startFrame;
        MeterWindow fresh{hidden, store};
        fresh.setSizeLimits(standardLimits());
        std::vector<Size> requested;
        for (int i = 0; i < 9; ++i) {
            if (c.way == Way::frame) {
                requested.push_back({static_cast<double>(200 + i), 120});
                fresh.setFrame({100, 200, requested.back().width, requested.back().height}, true);
            } else {
                // Each narrower than the window: the toolkit brings it inside.
                auto limits = standardLimits();
                limits.controlsWidths.upper = 200 + i;
                requested.push_back({limits.controlsWidths.upper, 120});
                fresh.setSizeLimits(limits);
            }
        }
        hidden.currentFrame = {100, 200, requested[static_cast<std::size_t>(c.reported)].width, 120};
        fresh.didResize();
        EXPECT_EQ(store.stringForKey(MeterWindow::configuredFrameKey).has_value(), c.usersFrame);
    }
}

TEST_F(MeterWindowToggleTest, DuringTheWindowsOwnEdgeGestureOnlyTheEndRecordsTheFrame) {
    surface.reportsTo = &window;
    WindowEvent press;
    press.type = WindowEvent::Type::leftMouseDown;
    press.locationInWindow = {248, 60};  // the right edge
    ASSERT_EQ(window.sendEvent(press), EventRoute::handled);
    surface.currentFrame.width = 270;  // a stale report while the pointer moves
    window.didResize();
    EXPECT_FALSE(storedFrame());
}

}  // namespace
}  // namespace peakwell
