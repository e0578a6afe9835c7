/*
 * Checks how the meter window turns limits, stored settings and events into sizes and positions. A
 * fake surface supplies the frame and screens and records requests, so a test can assert both the
 * result and that no request was made. The settings store is shared with the window: tests write
 * its keys directly, and the window reads them at its next call. Rectangles have a bottom-left
 * origin with y pointing up, so keeping the top edge while the height changes means moving y.
 * Sizes are clamped first and positions constrained afterwards.
 */
#include "core/shell/meter_window.hpp"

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
using Call = FakeWindowSurface::SizeCall;
using Edges = ResizeEdges;

// Limits are installed in three steps: a minimum that is the smaller of old and new in each
// dimension, then the new maximum, then the new minimum. The minimum therefore stays at or below
// the maximum at every step.
TEST(MeterWindowLimits, NewLimitsLowerTheMinimumBeforeTheMaximumMoves) {
    SettingsStore defaults;
    FakeWindowSurface surface;
    MeterWindow window{surface, defaults};
    EXPECT_FALSE(window.panelSizeLimits());

    // Native sizes 120 × 120 … 300 × 400.
    auto tall = standardLimits();
    tall.heights = {120, 400};
    window.setSizeLimits(tall);
    EXPECT_EQ(window.panelSizeLimits(), tall);
    // With no earlier limits the interim minimum is 0 × 0.
    EXPECT_EQ(surface.sizeCalls,
              (std::vector<Call>{FakeWindowSurface::minimum({0, 0}), FakeWindowSurface::maximum({300, 400}),
                                 FakeWindowSurface::minimum({120, 120})}));

    // Native sizes 130 × 100 … 200 × 110: the maximum height drops below the
    // old minimum height, the minimum width rises above the old one.
    SizeLimits wideAndShort{.compactWidths = {130, 200},
                            .controlsWidths = {150, 300},
                            .stackedWidths = {120, 180},
                            .heights = {100, 110},
                            .controlsThreshold = 200,
                            .detailHeight = 150,
                            .stackedThreshold = shell_test::infinity};
    surface.sizeCalls.clear();
    window.setSizeLimits(wideAndShort);
    // The interim minimum takes its width of 120 from the old limits and its height of 100 from
    // the new ones. Setting the maximum height of 110 first would put it under the old minimum of
    // 120. Heights end at 110, below the controls threshold of 200, and stacking is off at
    // infinity, so the native widths are the compact 130 to 200.
    EXPECT_EQ(surface.sizeCalls,
              (std::vector<Call>{FakeWindowSurface::minimum({120, 100}), FakeWindowSurface::maximum({200, 110}),
                                 FakeWindowSurface::minimum({130, 100})}));

    surface.sizeCalls.clear();
    // Installing equal limits again must not touch the surface.
    window.setSizeLimits(wideAndShort);
    EXPECT_TRUE(surface.sizeCalls.empty());
}

// Until limits are installed, sizes come back unchanged, even a height of 5.
TEST(MeterWindowLimits, WithoutLimitsSizesPassThrough) {
    SettingsStore defaults;
    FakeWindowSurface surface;
    surface.currentFrame = {100, 200, 250, 120};
    surface.primaryScreen = leftScreen;
    MeterWindow window{surface, defaults};
    EXPECT_EQ(window.clampedSize({5000, 5}), (Size{5000, 5}));
    EXPECT_EQ(window.displaySize({5000, 5}), (Size{5000, 5}));

    // Without limits there is no horizontal maximum to enter, so the toggle must leave the frame
    // and both stored keys untouched. A mode flag written here would take effect once limits
    // arrive.
    window.togglePanelSize();
    EXPECT_TRUE(surface.frameCalls.empty());
    EXPECT_FALSE(defaults.objectForKey(MeterWindow::configuredFrameKey));
    EXPECT_FALSE(defaults.objectForKey(MeterWindow::horizontalMaximumKey));

    // The drag holds the edges, the pointer's start and the frame at that moment. Moving 2000 to
    // the right gives a width of 250 + 2000 = 2250, which the screen's visible width of 1000 does
    // not cap.
    window.dragWindow({{Edges::right}, {0, 0}, {100, 200, 250, 120}}, {2000, 0});
    ASSERT_EQ(surface.frameCalls.size(), 1u);
    EXPECT_EQ(surface.frameCalls[0].frame, (Rect{100, 200, 2250, 120}));
}

TEST_F(MeterWindowFixture, StoredFramesCountOnlyWhenFiniteAndNotEmpty) {
    struct Case {
        const char* text;
        std::optional<Rect> expected;
    };
    // A negative origin is valid, since a screen may lie left of or below the main one. A zero,
    // negative or infinite dimension makes the whole text count as no frame, as does a missing
    // inner pair of braces.
    const std::vector<Case> frames{
        {"{{1, 2}, {3, 4}}", Rect{1, 2, 3, 4}}, {"{{-10.5, 2}, {3, 4}}", Rect{-10.5, 2, 3, 4}},
        {"{{1, 2}, {0, 4}}", std::nullopt},     {"{{1, 2}, {3, 0}}", std::nullopt},
        {"{{1, 2}, {3, -4}}", std::nullopt},    {"{{1, 2}, {3, inf}}", std::nullopt},
        {"{1, 2, 3, 4}", std::nullopt},         {"", std::nullopt},
    };
    EXPECT_EQ(window.configuredFrame(), std::nullopt);
    for (const auto& c : frames) {
        SCOPED_TRACE(c.text);
        defaults.setObject(MeterWindow::configuredFrameKey, c.text);
        EXPECT_EQ(window.configuredFrame(), c.expected);
    }

    struct SizeCase {
        const char* text;
        std::optional<Size> expected;
    };
    // The text form is strict: a missing space after the comma is enough to refuse it, and a frame
    // is not read as a size.
    const std::vector<SizeCase> sizes{
        {"{260, 130}", Size{260, 130}}, {"{0, 130}", std::nullopt},         {"{260, -1}", std::nullopt},
        {"{260,130}", std::nullopt},    {"{{1, 2}, {3, 4}}", std::nullopt},
    };
    EXPECT_EQ(window.legacyConfiguredSize(), std::nullopt);
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.text);
        defaults.setObject(MeterWindow::configuredSizeKey, c.text);
        EXPECT_EQ(window.legacyConfiguredSize(), c.expected);
    }
}

// The mode flag alone is not enough: it counts when a usable frame or legacy size is stored too.
// Otherwise the window would be held at the maximum with no way back.
TEST_F(MeterWindowFixture, DisplaySizeIsTheHorizontalMaximumOnlyWithAFrameToReturnTo) {
    const Size asked{500, 20};
    // The height of 20 rises to the minimum of 50, and at that height the width of 500 is capped
    // at 200.
    EXPECT_EQ(window.displaySize(asked), (Size{200, 50}));
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    EXPECT_EQ(window.displaySize(asked), (Size{200, 50}));  // nothing to return to
    defaults.setObject(MeterWindow::configuredSizeKey, "{260, 130}");
    EXPECT_EQ(window.displaySize(asked), (Size{300, 150}));
    // The legacy size is now unusable, so the stored frame alone keeps the mode in force. Its 3 ×
    // 4 lies far below the limits but still counts.
    defaults.setObject(MeterWindow::configuredSizeKey, "{0, 130}");
    defaults.setObject(MeterWindow::configuredFrameKey, "{{1, 2}, {3, 4}}");
    EXPECT_EQ(window.displaySize(asked), (Size{300, 150}));
    defaults.setBool(MeterWindow::horizontalMaximumKey, false);
    EXPECT_EQ(window.displaySize(asked), (Size{200, 50}));
}

TEST_F(MeterWindowFixture, EnforcingOutsideAGestureKeepsTheTopEdgeAndStaysVisible) {
    const Rect visible = leftScreen.visibleFrame;  // 0, 0, 1000 × 780
    struct Case {
        const char* name;
        Rect frame;
        std::optional<Rect> visible;
        std::optional<Rect> expected;
    };
    // The first row has its top edge at 820. Clamping gives 300 × 120 at (950, 700), and the
    // visible area then pulls it to x = 1000 - 300 = 700 and y = 780 - 120 = 660. In the third row
    // the top edge of 220 is kept, so a height of 50 puts y at 170. The last row shows that a
    // fitting size ends the work before the position is considered.
    const std::vector<Case> cases{
        {"moved inside", {950, 700, 500, 120}, visible, Rect{700, 660, 300, 120}},
        {"no visible frame", {950, 700, 500, 120}, std::nullopt, Rect{950, 700, 300, 120}},
        {"height decides the width", {100, 200, 250, 20}, visible, Rect{100, 170, 200, 50}},
        {"size fits, position left alone", {2000, 2000, 250, 120}, visible, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.frameCalls.clear();
        surface.currentFrame = c.frame;
        window.enforceSizeLimits(c.visible);
        if (c.expected) {
            EXPECT_EQ(surface.frameCalls, (std::vector<FakeWindowSurface::FrameCall>{{*c.expected, true}}));
        } else {
            EXPECT_TRUE(surface.frameCalls.empty());
        }
    }

    // In horizontal-maximum mode the window takes the maximum again.
    surface.frameCalls.clear();
    // The stored frame just makes the mode count; its numbers do not enter the result. The top
    // edge of 320 less the height of 150 gives y = 170.
    surface.currentFrame = startFrame;
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    defaults.setObject(MeterWindow::configuredFrameKey, "{{1, 2}, {3, 4}}");
    window.enforceSizeLimits(visible);
    EXPECT_EQ(surface.currentFrame, (Rect{100, 170, 300, 150}));
}

// While an edge is dragged, the opposite edge is the anchor and the visible area is not applied,
// so the window does not jump away from the pointer.
TEST_F(MeterWindowFixture, EnforcingDuringAnEdgeGestureMovesOnlyTheDraggedEdge) {
    struct Case {
        const char* name;
        Point grab;  // window coordinates of the mouse-down
        Rect expected;
    };
    // The oversized frame spans x from 950 to 1450. Cut to 300 wide, it starts at 1450 - 300 =
    // 1150 when the right edge is kept, and at 950 when the left one is.
    const std::vector<Case> cases{
        {"left edge keeps the right edge", {2, 60}, {1150, 700, 300, 120}},
        {"right edge keeps the left edge", {248, 60}, {950, 700, 300, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.currentFrame = startFrame;
        WindowEvent press;
        press.type = WindowEvent::Type::leftMouseDown;
        press.locationInWindow = c.grab;
        // The press must hit an edge zone to start a gesture: x = 2 is within 6 of the left edge,
        // and x = 248 is within 14 of the right edge at 250. The second press replaces the gesture
        // of the first without a mouse-up between them.
        ASSERT_EQ(window.sendEvent(press), EventRoute::handled);
        ASSERT_TRUE(window.windowDrag());
        surface.currentFrame = {950, 700, 500, 120};
        window.enforceSizeLimits(leftScreen.visibleFrame);  // ignored while dragging
        EXPECT_EQ(surface.currentFrame, c.expected);
    }
}

// Screens are compared by the area they share with the rectangle, and a later one must share
// strictly more to win. At x = 50 both share 50 × 100; at x = 60 it is 40 against 60 points of
// width. Zero area is no match, so a rectangle meeting a screen at a corner has no screen.
TEST(MeterWindowScreens, TheScreenShowingMostOfARectangleWins) {
    const DisplayScreen a{{0, 0, 100, 100}, {0, 0, 100, 90}};
    const DisplayScreen b{{100, 0, 100, 100}, {100, 0, 100, 90}};
    const std::vector<DisplayScreen> screens{a, b};
    EXPECT_EQ(MeterWindow::screen(screens, {50, 0, 100, 100}), a);  // a tie keeps the first
    EXPECT_EQ(MeterWindow::screen(screens, {60, 0, 100, 100}), b);
    EXPECT_EQ(MeterWindow::screen(screens, {100, 10, 10, 10}), b);  // touching a counts for nothing
    EXPECT_EQ(MeterWindow::screen(screens, {-50, -50, 50, 50}), std::nullopt);
    EXPECT_EQ(MeterWindow::screen(screens, {300, 300, 10, 10}), std::nullopt);
    EXPECT_EQ(MeterWindow::screen({}, {0, 0, 10, 10}), std::nullopt);
}

// The visible area ends at x = 1000 and y = 780. A rectangle that fits is moved just far enough: y
// = 900 becomes 780 - 100 = 680. When it is larger than the area, both edges cannot be inside, and
// the left and bottom edges take precedence.
TEST(MeterWindowScreens, ConstrainOriginKeepsTheSizeAndAlignsTheMinimumEdgesWhenTooLarge) {
    const Rect visible{0, 20, 1000, 760};
    EXPECT_EQ(MeterWindow::constrainOrigin({100, 200, 250, 120}, visible), (Rect{100, 200, 250, 120}));
    EXPECT_EQ(MeterWindow::constrainOrigin({-50, 900, 200, 100}, visible), (Rect{0, 680, 200, 100}));
    EXPECT_EQ(MeterWindow::constrainOrigin({900, 0, 200, 100}, visible), (Rect{800, 20, 200, 100}));
    EXPECT_EQ(MeterWindow::constrainOrigin({300, 300, 1200, 900}, visible), (Rect{0, 20, 1200, 900}));
}

// The window's own screen comes first, then the main screen. With neither, callers get no value
// and must handle that.
TEST_F(MeterWindowFixture, CurrentScreenFallsBackToTheMainScreen) {
    EXPECT_EQ(window.currentScreen(), leftScreen);
    surface.windowScreen.reset();
    surface.primaryScreen = rightScreen;
    EXPECT_EQ(window.currentScreen(), rightScreen);
    removeScreens();
    EXPECT_EQ(window.currentScreen(), std::nullopt);
}

// The left zone is the smaller of 6 and a quarter of the width, the right one the smaller of 14
// and a third. At 20 wide this leaves the middle, between 5 and about 13.33, free of resize zones.
// Boundaries belong to the zone, and a corner reports both of its edges.
TEST(MeterWindowHitTest, EdgeZonesShrinkWithSmallWindows) {
    auto edges = [](std::initializer_list<std::uint8_t> list) {
        ResizeEdges set;
        for (const auto edge : list) set.insert(edge);
        return set;
    };
    struct Case {
        Point location;
        Size size;
        ResizeEdges expected;
    };
    const std::vector<Case> cases{
        // 20 points wide: left zone 5 (a quarter), right zone 20 / 3.
        {{5, 50}, {20, 100}, edges({Edges::left})},
        {{5.01, 50}, {20, 100}, edges({})},
        {{13.34, 50}, {20, 100}, edges({Edges::right})},
        {{13.33, 50}, {20, 100}, edges({})},
        // 300 points wide: zones of 6 and 14.
        {{6, 100}, {300, 200}, edges({Edges::left})},
        {{6.5, 100}, {300, 200}, edges({})},
        {{286, 100}, {300, 200}, edges({Edges::right})},
        {{285.9, 100}, {300, 200}, edges({})},
        // Bottom 14, top 6, corners.
        {{150, 14}, {300, 200}, edges({Edges::bottom})},
        {{150, 14.5}, {300, 200}, edges({})},
        {{150, 194}, {300, 200}, edges({Edges::top})},
        {{150, 193.9}, {300, 200}, edges({})},
        {{0, 0}, {300, 200}, edges({Edges::left, Edges::bottom})},
        {{300, 200}, {300, 200}, edges({Edges::right, Edges::top})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.location) + " in " + ::testing::PrintToString(c.size));
        EXPECT_EQ(MeterWindow::hitEdges(c.location, c.size).rawValue, c.expected.rawValue);
    }
}

// Records the order of notifications. Halving the proposed size makes the delegate's answer
// distinguishable from the proposal passed through.
class RecordingDelegate final : public MeterWindowDelegate {
public:
    std::vector<std::string> calls;
    void windowDidMove() override { calls.emplace_back("move"); }
    void windowWillClose() override { calls.emplace_back("close"); }
    Size windowWillResize(Size proposed) override {
        calls.emplace_back("will resize");
        return {proposed.width / 2, proposed.height / 2};
    }
    void windowDidResize() override { calls.emplace_back("resize"); }
    void windowDidChangeScreen() override { calls.emplace_back("screen"); }
};

TEST_F(MeterWindowFixture, NotificationsReachTheDelegateOnceAttached) {
    RecordingDelegate delegate;
    // With no delegate, a move is ignored and a proposed size is returned as it is.
    window.didMove();
    EXPECT_EQ(window.willResize({400, 200}), (Size{400, 200}));

    window.delegate = &delegate;
    window.didMove();
    window.willClose();
    EXPECT_EQ(window.willResize({400, 200}), (Size{200, 100}));
    window.didResize();
    window.didChangeScreen();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"move", "close", "will resize", "resize", "screen"}));
}

}  // namespace
}  // namespace peakwell
