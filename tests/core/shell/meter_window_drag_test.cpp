#include <gtest/gtest.h>

#include <vector>

#include "meter_window_fixture.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;
using shell_test::leftScreen;
using shell_test::MeterWindowFixture;
using shell_test::rightScreen;
using shell_test::standardLimits;
using Edges = ResizeEdges;

class MeterWindowDragTest : public MeterWindowFixture {
protected:
    // A gesture grabbed at (500, 500) on the screen with the window at its start frame.
    static WindowDrag drag(std::initializer_list<std::uint8_t> edges) {
        ResizeEdges set;
        for (const auto edge : edges) set.insert(edge);
        return {set, {500, 500}, startFrame};
    }
    static Point movedBy(double dx, double dy) { return {500 + dx, 500 + dy}; }
};

TEST_F(MeterWindowDragTest, AMoveLetsTheTopEdgeFollowThePointer) {
    window.dragWindow(drag({}), movedBy(20, -10));
    EXPECT_EQ(surface.originCalls, (std::vector<Point>{{120, 190}}));
    EXPECT_EQ(surface.currentFrame, (Rect{120, 190, 250, 120}));

    // Back at the grab point: the origin is the start origin again.
    window.dragWindow(drag({}), movedBy(0, 0));
    EXPECT_EQ(surface.originCalls.back(), (Point{100, 200}));
    const auto calls = surface.originCalls.size();
    window.dragWindow(drag({}), movedBy(0, 0));
    EXPECT_EQ(surface.originCalls.size(), calls);  // nothing to move

    // The current height counts, not the start height; limits are not consulted.
    surface.currentFrame = {100, 200, 900, 100};
    window.dragWindow(drag({}), movedBy(0, -10));
    EXPECT_EQ(surface.currentFrame, (Rect{100, 210, 900, 100}));
    EXPECT_TRUE(surface.frameCalls.empty());
}

TEST_F(MeterWindowDragTest, EachEdgeAndCornerMovesOnlyItsOwnSides) {
    // Start frame 100, 200, 250 × 120: right edge at 350, top edge at 320.
    struct Case {
        const char* name;
        WindowDrag gesture;
        Point pointer;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"right", drag({Edges::right}), movedBy(30, 0), {100, 200, 280, 120}},
        {"left keeps the right edge", drag({Edges::left}), movedBy(30, 0), {130, 200, 220, 120}},
        {"left stops at the minimum width", drag({Edges::left}), movedBy(200, 0), {200, 200, 150, 120}},
        {"left outwards", drag({Edges::left}), movedBy(-50, 0), {50, 200, 300, 120}},
        {"bottom keeps the top edge", drag({Edges::bottom}), movedBy(0, -40), {100, 160, 250, 160}},
        {"top keeps the bottom edge", drag({Edges::top}), movedBy(0, 40), {100, 200, 250, 160}},
        {"top down to the compact range", drag({Edges::top}), movedBy(0, -100), {100, 200, 200, 50}},
        {"bottom-left", drag({Edges::left, Edges::bottom}), movedBy(-20, -30), {80, 170, 270, 150}},
        {"bottom-right", drag({Edges::right, Edges::bottom}), movedBy(10, -10), {100, 190, 260, 130}},
        {"top-left", drag({Edges::left, Edges::top}), movedBy(-10, 10), {90, 200, 260, 130}},
        {"top-right", drag({Edges::right, Edges::top}), movedBy(10, 20), {100, 200, 260, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.currentFrame = startFrame;
        surface.frameCalls.clear();
        window.dragWindow(c.gesture, c.pointer);
        EXPECT_EQ(surface.frameCalls, (std::vector<FakeWindowSurface::FrameCall>{{c.expected, true}}));
    }
    EXPECT_TRUE(surface.originCalls.empty());

    // An edge drag that asks for the current frame changes nothing.
    surface.frameCalls.clear();
    surface.currentFrame = startFrame;
    window.dragWindow(drag({Edges::right}), movedBy(0, 50));
    EXPECT_TRUE(surface.frameCalls.empty());
}

TEST_F(MeterWindowDragTest, ReachingTheStackedHeightShiftsTheWiderWindowInsideTheScreen) {
    // Stacked from 400 points of height, at least 350 wide.
    auto limits = standardLimits();
    limits.stackedWidths = {350, 450};
    window.setSizeLimits(limits);
    const WindowDrag top{{Edges::top}, {500, 500}, {700, 300, 250, 120}};
    const Point tall = movedBy(0, 300);

    struct Case {
        const char* name;
        std::optional<DisplayScreen> windowScreen;
        std::optional<DisplayScreen> mainScreen;
        double expectedX;
    };
    const DisplayScreen narrowMain{{0, 0, 900, 800}, {0, 0, 900, 780}};
    const std::vector<Case> cases{
        {"window's screen", leftScreen, narrowMain, 650},  // 1000 − 350
        {"main screen", std::nullopt, narrowMain, 550},    // 900 − 350
        {"no screen", std::nullopt, std::nullopt, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.windowScreen = c.windowScreen;
        surface.primaryScreen = c.mainScreen;
        surface.currentFrame = top.startFrame;
        window.dragWindow(top, tall);
        EXPECT_EQ(surface.currentFrame, (Rect{c.expectedX, 300, 350, 400}));
    }

    // Where the pointer itself asked for the width, nothing shifts.
    surface.windowScreen = leftScreen;
    const WindowDrag corner{{static_cast<std::uint8_t>(Edges::top | Edges::right)}, {500, 500}, {700, 300, 250, 120}};
    surface.currentFrame = corner.startFrame;
    window.dragWindow(corner, movedBy(150, 300));
    EXPECT_EQ(surface.currentFrame, (Rect{700, 300, 400, 400}));

    // Below the stacked height a width held at the minimum is no reason to
    // shift: the window past the screen's right side stays where it is.
    const WindowDrag narrowing{{Edges::right}, {500, 500}, {900, 300, 250, 120}};
    surface.currentFrame = narrowing.startFrame;
    window.dragWindow(narrowing, movedBy(-200, 0));  // 50 asked, 150 is the least
    EXPECT_EQ(surface.currentFrame, (Rect{900, 300, 150, 120}));

    // A stacked window on the right screen stays within that screen.
    surface.windowScreen = rightScreen;
    const WindowDrag there{{Edges::top}, {500, 500}, {1700, 100, 250, 120}};
    surface.currentFrame = there.startFrame;
    window.dragWindow(there, tall);
    EXPECT_EQ(surface.currentFrame, (Rect{1450, 100, 350, 400}));
}

}  // namespace
}  // namespace peakwell
