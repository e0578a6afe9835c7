/*
 * Sends made-up mouse, key and focus events to the meter window and checks the route it answers
 * with, the gesture it holds, and what reaches the fake surface and the settings. A left press on
 * the background or an edge starts a gesture, drags move or resize the frame relative to the
 * press, and the release ends it; an edge gesture that changed the size also stores the user's
 * frame. Shortcuts have a similar life: the press arms them, the release of the last key carries
 * them out, and another key, a lost focus or hiding drops them in between. The order of events
 * within a test therefore matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meter_window_fixture.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;
using shell_test::MeterWindowFixture;
using Type = WindowEvent::Type;

// The window is 250 × 120 at (100, 200); (125, 60) is its middle, away from every edge.
class MeterWindowEventsTest : public MeterWindowFixture {
protected:
    // The callbacks record into this fixture. A test can replace the menu callback, or clear it to
    // stand for a window without a menu.
    MeterWindowEventsTest() {
        window.showViewerContextMenu = [this](const WindowEvent& event) { menuEvents.push_back(event.type); };
        window.terminateApplication = [this] { ++terminations; };
    }

    // The location counts from the window's lower left corner, so the same location means another
    // screen point once the window has moved: screen point = frame origin + location.
    static WindowEvent mouse(Type type, Point location, std::uint32_t flags = 0, int clicks = 1) {
        WindowEvent event;
        event.type = type;
        event.modifierFlags = flags;
        event.locationInWindow = location;
        event.clickCount = clicks;
        return event;
    }
    // Builds a press; tests that need a release change the type afterwards.
    static WindowEvent key(std::string characters, std::uint32_t flags) {
        WindowEvent event;
        event.type = Type::keyDown;
        event.modifierFlags = flags;
        event.charactersIgnoringModifiers = std::move(characters);
        return event;
    }
    EventRoute pressInTheMiddle() { return window.sendEvent(mouse(Type::leftMouseDown, middle)); }

    static constexpr Point middle{125, 60};
    std::vector<Type> menuEvents;
    int terminations = 0;
};

TEST_F(MeterWindowEventsTest, TheContextMenuGestureEndsAGestureAndOpensTheMenu) {
    const std::uint32_t control = WindowEvent::control;
    // Two releases ask for the menu: that of the right button, and that of the left button with
    // the control flag. Both must first end the move begun by the plain left press.
    for (const auto& release : {mouse(Type::rightMouseUp, middle), mouse(Type::leftMouseUp, middle, control)}) {
        ASSERT_EQ(pressInTheMiddle(), EventRoute::handled);
        ASSERT_TRUE(window.windowDrag());
        EXPECT_EQ(window.sendEvent(release), EventRoute::handled);
        EXPECT_FALSE(window.windowDrag());
    }
    EXPECT_EQ(menuEvents, (std::vector<Type>{Type::rightMouseUp, Type::leftMouseUp}));

    // Without a menu the release goes to the platform and the gesture stays.
    window.showViewerContextMenu = nullptr;
    pressInTheMiddle();
    EXPECT_EQ(window.sendEvent(mouse(Type::rightMouseUp, middle)), EventRoute::passOn);
    EXPECT_TRUE(window.windowDrag());
}

TEST_F(MeterWindowEventsTest, TheContextMenuKeyOpensTheMenuAtTheMiddleOfTheWindow) {
    std::vector<Point> locations;
    window.showViewerContextMenu = [&](const WindowEvent& event) { locations.push_back(event.locationInWindow); };
    ASSERT_EQ(pressInTheMiddle(), EventRoute::handled);
    // No location is set on this event, so the middle seen by the callback, 250 / 2 and 120 / 2,
    // is supplied by the window.
    WindowEvent menuKey;
    menuKey.type = Type::contextMenuKey;
    EXPECT_EQ(window.sendEvent(menuKey), EventRoute::handled);
    EXPECT_FALSE(window.windowDrag()) << "a gesture under way ends";
    EXPECT_EQ(locations, std::vector<Point>{middle});

    window.showViewerContextMenu = nullptr;
    EXPECT_EQ(window.sendEvent(menuKey), EventRoute::passOn);
}

TEST_F(MeterWindowEventsTest, TheContextMenuPressIsSwallowedAndStartsNothing) {
    // With the window not key, an ordinary background press would activate it, so the zero below
    // shows that the menu press stops short of that.
    surface.key = false;
    EXPECT_EQ(window.sendEvent(mouse(Type::rightMouseDown, middle)), EventRoute::handled);
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDown, middle, WindowEvent::control)), EventRoute::handled);
    EXPECT_FALSE(window.windowDrag());
    EXPECT_EQ(surface.activateCalls, 0);
    // The menu belongs to the release; the press alone must not open it.
    EXPECT_TRUE(menuEvents.empty());
}

TEST_F(MeterWindowEventsTest, ControlsReceiveTheirClicksAndTheBackgroundStartsAMove) {
    // A control at x 50 … 90, y 20 … 36 from the top: window y 84 … 100.
    window.controlFrames = [] { return std::vector<Rect>{{50, 20, 40, 16}}; };
    surface.key = false;
    // The points sit on the control's borders. Its left side (50) and top (window y 100) belong to
    // it, its right side (90) and bottom (window y 84) do not. Control frames count y from the
    // top, so y 20 becomes 120 - 20 = 100 and y 36 becomes 84.
    for (const Point inside : {Point{50, 90}, Point{89.5, 90}, Point{60, 100}, Point{60, 84.5}}) {
        SCOPED_TRACE(::testing::PrintToString(inside));
        EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDown, inside)), EventRoute::passOn);
        EXPECT_FALSE(window.windowDrag());
    }
    EXPECT_EQ(surface.activateCalls, 0);

    // No release is sent between these presses, so each one replaces the gesture before it. The
    // last, at (60, 84), is the one dragged below, grabbed at screen point (160, 284).
    for (const Point outside : {Point{49, 90}, Point{90, 90}, Point{60, 101}, Point{60, 84}}) {
        SCOPED_TRACE(::testing::PrintToString(outside));
        EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDown, outside)), EventRoute::handled);
        ASSERT_TRUE(window.windowDrag());
        EXPECT_EQ(*window.windowDrag(), (WindowDrag{{}, {100 + outside.x, 200 + outside.y}, {100, 200, 250, 120}}));
    }
    EXPECT_EQ(surface.activateCalls, 1);  // made key once, then it was

    // Dragging moves the window; the pointer is read against the moved frame.
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDragged, {60 + 30, 84 - 20})), EventRoute::handled);
    EXPECT_EQ(surface.currentFrame, (Rect{130, 180, 250, 120}));
    // The same location now means a further 30 to the right and 20 down, because the window has
    // moved under it: (130 + 90, 180 + 64) = (220, 244), which is (60, -40) from the grab point,
    // and (100 + 60, 200 - 40) = (160, 160).
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDragged, {60 + 30, 84 - 20})), EventRoute::handled);
    EXPECT_EQ(surface.currentFrame, (Rect{160, 160, 250, 120}));

    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseUp, {60, 84})), EventRoute::handled);
    EXPECT_FALSE(window.windowDrag());
    // With no gesture under way, drags and releases belong to the platform and must not move the
    // window.
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDragged, {0, 0})), EventRoute::passOn);
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseUp, {0, 0})), EventRoute::passOn);
    EXPECT_EQ(surface.currentFrame, (Rect{160, 160, 250, 120}));
    // Only resizing stores a frame; a move leaves the key unset.
    EXPECT_FALSE(defaults.objectForKey(MeterWindow::configuredFrameKey));
}

// On Wayland the compositor runs the gestures: what it is handed must be
// what the window's own gesture would have done at the same point.
TEST_F(MeterWindowEventsTest, TheGestureHandedToTheCompositorIsTheWindowsOwn) {
    window.controlFrames = [] { return std::vector<Rect>{{50, 20, 40, 16}}; };
    const std::vector<Point> points{{50, 90},  {89.5, 90}, {90, 90},  {60, 100}, {60, 101},  // the control's edges
                                    {125, 60}, {240, 60},  {249, 60}, {125, 13}, {125, 14},  // right and bottom zones
                                    {2, 60},   {125, 116}, {249, 1}};
    for (const Point point : points) {
        SCOPED_TRACE(::testing::PrintToString(point));
        // Asked before the press, so the answer cannot come from a gesture already held.
        const auto gesture = window.gestureAt(point);
        const EventRoute route = window.sendEvent(mouse(Type::leftMouseDown, point));
        // No gesture must mean that the press is passed on, as on a control. An empty edge set is
        // still a gesture, namely a move, which is why has_value() is compared and not the edges.
        EXPECT_EQ(gesture.has_value(), route == EventRoute::handled);
        if (gesture) {
            ASSERT_TRUE(window.windowDrag());
            EXPECT_EQ(*gesture, window.windowDrag()->edges);
        }
        // Ends the gesture so that the next point starts without one.
        window.sendEvent(mouse(Type::leftMouseUp, point));
    }
    // The loop only shows that the two answers agree; this fixes one of them. The point lies
    // within reach of two edges and takes both.
    EXPECT_EQ(window.gestureAt({249, 1}),
              (ResizeEdges{static_cast<std::uint8_t>(ResizeEdges::right | ResizeEdges::bottom)}));
}

TEST_F(MeterWindowEventsTest, ADoubleClickOnTheBackgroundTogglesAndTheGestureStartsFromTheNewFrame) {
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDown, middle, 0, 2)), EventRoute::handled);
    EXPECT_TRUE(defaults.boolForKey(MeterWindow::horizontalMaximumKey));
    // The grab point is worked out before the frame changes: (100 + 125, 200 + 60) = (225, 260).
    // The new frame keeps the top edge, 200 + 120 = 170 + 150 = 320, and becomes the start frame,
    // so the next drag does not jump back to the old size.
    EXPECT_EQ(*window.windowDrag(), (WindowDrag{{}, {225, 260}, {100, 170, 300, 150}}));

    // On an edge a double click only grabs the edge.
    surface.frameCalls.clear();
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseDown, {2, 60}, 0, 2)), EventRoute::handled);
    EXPECT_TRUE(surface.frameCalls.empty());
    EXPECT_EQ(window.windowDrag()->edges, ResizeEdges{ResizeEdges::left});
}

TEST_F(MeterWindowEventsTest, AnEdgeResizeRecordsTheUsersFrameAndEndsTheMode) {
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    // The right edge stands still relative to the lower left corner while it is grabbed, so
    // locations can be subtracted directly: 275 - 245 = 30 more width, 250 to 280.
    window.sendEvent(mouse(Type::leftMouseDown, {245, 60}));  // the right edge
    window.sendEvent(mouse(Type::leftMouseDragged, {275, 60}));
    EXPECT_EQ(surface.currentFrame, (Rect{100, 200, 280, 120}));
    EXPECT_EQ(window.sendEvent(mouse(Type::leftMouseUp, {275, 60})), EventRoute::handled);
    EXPECT_EQ(defaults.stringForKey(MeterWindow::configuredFrameKey), "{{100, 200}, {280, 120}}");
    EXPECT_FALSE(defaults.boolForKey(MeterWindow::horizontalMaximumKey));

    // An edge gesture that ends at the size it started with records nothing.
    defaults.setObject(MeterWindow::configuredFrameKey, "{{1, 2}, {3, 4}}");
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    surface.currentFrame = {100, 170, 300, 150};
    // The frame is now 300 wide, so x 295 is again at the right edge.
    window.sendEvent(mouse(Type::leftMouseDown, {295, 75}));
    window.sendEvent(mouse(Type::leftMouseDragged, {275, 75}));
    EXPECT_EQ(surface.currentFrame, (Rect{100, 170, 280, 150}));
    window.sendEvent(mouse(Type::leftMouseDragged, {295, 75}));
    EXPECT_EQ(surface.currentFrame, (Rect{100, 170, 300, 150}));
    surface.frameCalls.clear();
    window.sendEvent(mouse(Type::leftMouseUp, {295, 75}));
    // The width went from 300 to 280 and back, and the size at the release is compared with the
    // size at the press. The odd stored frame serves as a marker that would be overwritten if
    // anything were recorded.
    EXPECT_EQ(defaults.stringForKey(MeterWindow::configuredFrameKey), "{{1, 2}, {3, 4}}");
    EXPECT_TRUE(defaults.boolForKey(MeterWindow::horizontalMaximumKey));
    EXPECT_TRUE(surface.frameCalls.empty());
}

TEST_F(MeterWindowEventsTest, AMoveInHorizontalMaximumModeTakesTheMaximumInsideTheScreenOnRelease) {
    defaults.setObject(MeterWindow::configuredFrameKey, "{{100, 200}, {250, 120}}");
    defaults.setBool(MeterWindow::horizontalMaximumKey, true);
    surface.currentFrame = {100, 170, 300, 150};
    // An empty edge set, so what follows is a move. The stored mode is what makes its release do
    // more than end the gesture.
    window.sendEvent(mouse(Type::leftMouseDown, {150, 75}));            // screen (250, 245)
    // The pointer travels from screen x 250 to 1050, so the frame goes from 100 to 900 and reaches
    // past the screen's right side at 1000.
    window.sendEvent(mouse(Type::leftMouseDragged, {1050 - 100, 75}));  // screen (1050, 245)
    EXPECT_EQ(surface.currentFrame, (Rect{900, 170, 300, 150}));

    // Meanwhile the limits grew taller detail: the maximum is now 300 × 200.
    auto limits = shell_test::standardLimits();
    limits.detailHeight = 200;
    window.setSizeLimits(limits);
    surface.frameCalls.clear();
    window.sendEvent(mouse(Type::leftMouseUp, {150, 75}));
    // The size becomes the new maximum, the top edge stays at 170 + 150 = 120 + 200 = 320, and x
    // goes back from 900 to 1000 - 300 = 700 so that the window fits the screen.
    EXPECT_EQ(surface.frameCalls, (std::vector<FakeWindowSurface::FrameCall>{{{700, 120, 300, 200}, true}}));

    // The size changed during a move (new limits the toolkit applied): a
    // move is still no resize of the user's, and the mode stays.
    surface.currentFrame = {900, 170, 300, 150};
    window.sendEvent(mouse(Type::leftMouseDown, {150, 75}));
    // Start and end sizes differ here just as after a resize. Only the gesture's empty edge set
    // tells the two apart, so a size comparison alone would wrongly end the mode.
    surface.currentFrame = {900, 170, 280, 140};
    window.sendEvent(mouse(Type::leftMouseUp, {150, 75}));
    EXPECT_TRUE(defaults.boolForKey(MeterWindow::horizontalMaximumKey));
    EXPECT_EQ(defaults.stringForKey(MeterWindow::configuredFrameKey), "{{100, 200}, {250, 120}}");

    // Out of the mode a move changes nothing on release.
    defaults.setBool(MeterWindow::horizontalMaximumKey, false);
    surface.currentFrame = {900, 170, 300, 150};
    surface.frameCalls.clear();
    window.sendEvent(mouse(Type::leftMouseDown, {150, 75}));
    window.sendEvent(mouse(Type::leftMouseUp, {150, 75}));
    // The frame still reaches to 900 + 300 = 1200, past the screen's side at 1000. Pulling it back
    // is part of the mode, not of moving.
    EXPECT_TRUE(surface.frameCalls.empty());
}

// The shortcuts act once their keys are all let go: hiding the window on
// the press would send the releases elsewhere.
TEST_F(MeterWindowEventsTest, CommandQQuitsCommandWClosesWhenTheKeysAreLetGoAndOtherKeysPassOn) {
    // The case names call this flag Ctrl and WindowEvent::control Meta, so q acts with the command
    // flag and passes on with the control flag.
    const std::uint32_t command = WindowEvent::command;
    // The flags are those still held after the release, and an empty string is the release of a
    // modifier alone. up("", 0) thus means that the last modifier has gone.
    const auto up = [](std::string characters, std::uint32_t stillHeld) {
        WindowEvent event = key(std::move(characters), stillHeld);
        event.type = Type::keyUp;
        return event;
    };
    struct Case {
        const char* name;
        std::vector<WindowEvent> events;
        std::vector<EventRoute> routes;
        int terminations;
        int closes;
    };
    const EventRoute handled = EventRoute::handled;
    const EventRoute passOn = EventRoute::passOn;
    // In the first case the press arms the shortcut, the release of q with the flag still held is
    // swallowed without acting, and the release with no flag left acts. With Ctrl let go first,
    // the release of w is the last one and acts instead. A w repeating after Ctrl has gone is
    // passed on, yet it does not cancel, since w has not been released.
    const std::vector<Case> cases{
        {"Ctrl+Q", {key("q", command), up("q", command), up("", 0)}, {handled, handled, handled}, 1, 0},
        {"Ctrl+Shift+q reads as Q",
         {key("Q", command), up("q", command), up("", 0)},
         {handled, handled, handled},
         1,
         0},
        {"Ctrl+W, w let go first", {key("w", command), up("w", command), up("", 0)}, {handled, handled, handled}, 0, 1},
        {"Ctrl+W, Ctrl let go first", {key("w", command), up("", 0), up("w", 0)}, {handled, handled, handled}, 0, 1},
        {"held: its repeats, with and without Ctrl, act once",
         {key("w", command), key("w", command), up("", 0), key("w", 0), up("w", 0)},
         {handled, handled, handled, passOn, handled},
         0,
         1},
        {"a flag outside the four modifiers", {key("w", command | 0x10000), up("w", 0)}, {handled, handled}, 0, 1},
        {"another key pressed meanwhile cancels",
         {key("w", command), key("e", command), up("w", 0)},
         {handled, passOn, passOn},
         0,
         0},
        {"a release alone does nothing", {up("w", 0)}, {passOn}, 0, 0},
        {"Ctrl+Shift+W", {key("w", command | WindowEvent::shift), up("w", 0)}, {passOn, passOn}, 0, 0},
        {"Ctrl+Alt+W", {key("w", command | WindowEvent::option), up("w", 0)}, {passOn, passOn}, 0, 0},
        {"Meta+Q", {key("q", WindowEvent::control), up("q", 0)}, {passOn, passOn}, 0, 0},
        {"w alone", {key("w", 0), up("w", 0)}, {passOn, passOn}, 0, 0},
        {"Ctrl+E", {key("e", command), up("e", 0)}, {passOn, passOn}, 0, 0},
        {"two characters", {key("qq", command), up("qq", 0)}, {passOn, passOn}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all cases, so the counters are reset; the cases have to leave no
        // shortcut waiting for the next one.
        terminations = 0;
        surface.closeCalls = 0;
        std::vector<EventRoute> routes;
        for (const auto& event : c.events) routes.push_back(window.sendEvent(event));
        EXPECT_EQ(routes, c.routes);
        EXPECT_EQ(terminations, c.terminations);
        // Closing is counted at the surface, while quitting goes through the callback.
        EXPECT_EQ(surface.closeCalls, c.closes);
    }
    EXPECT_EQ(window.sendEvent(mouse(Type::other, middle)), EventRoute::passOn);
}

// A shortcut waits for its keys' release; whatever else happens meanwhile
// (the focus goes to another window, the window is hidden, another key is
// pressed, a modifier alone included) drops it, so that no later key acts
// for it. Each key as the toolkit reports it: modifiers with the key they
// are, releases with the modifiers still held.
TEST_F(MeterWindowEventsTest, AShortcutActsOnlyOnItsOwnKeysAndNothingElseMeanwhile) {
    const std::uint32_t command = WindowEvent::command;
    const std::uint32_t shift = WindowEvent::shift;
    // Losing the focus and hiding are steps in the same sequence as the keys, because their place
    // between press and release decides the outcome.
    enum class Step { press, release, focusLost, hidden };
    struct Action {
        Step step;
        std::string key;         // a letter; empty for a modifier
        std::uint32_t modifier;  // the modifier key itself
        std::uint32_t held;      // modifiers held with the press, or still held after the release
    };
    const auto down = [](std::string letter, std::uint32_t held) {
        return Action{Step::press, std::move(letter), 0, held};
    };
    const auto up = [](std::string letter, std::uint32_t held) {
        return Action{Step::release, std::move(letter), 0, held};
    };
    // Pressing a modifier already reports its own flag as held, and releasing it no longer does.
    // The modifier must be named separately, as its letter is empty.
    const Action ctrlDown{Step::press, "", command, command};
    const Action ctrlUp{Step::release, "", command, 0};
    const Action shiftDown{Step::press, "", shift, shift};
    const Action shiftUp{Step::release, "", shift, 0};
    const Action focusLost{Step::focusLost, "", 0, 0};
    const Action hidden{Step::hidden, "", 0, 0};
    struct Case {
        const char* name;
        std::vector<Action> actions;
        int terminations;
        int closes;
    };
    // Where the focus moves, the release of Ctrl is missing on purpose, since it goes to another
    // window. Without the drop, shiftUp or the release of a bare w, both with nothing held, would
    // look like the last key going up and would act. A bare w pressed after w was released is a
    // new key and cancels, unlike a repeat of a w still down. Ctrl pressed again while waiting
    // cancels nothing: the shortcut still acts once.
    const std::vector<Case> cases{
        {"Ctrl+Q, Q let go first", {ctrlDown, down("q", command), up("q", command), ctrlUp}, 1, 0},
        {"Ctrl+Q, Ctrl let go first", {ctrlDown, down("q", command), ctrlUp, up("q", 0)}, 1, 0},
        {"held: Q and Ctrl repeating act once",
         {ctrlDown, down("q", command), down("q", command), ctrlDown, down("q", command), up("q", command), ctrlUp},
         1,
         0},
        {"Ctrl let go elsewhere after the focus moved, then a Shift tap",
         {ctrlDown, down("q", command), up("q", command), focusLost, shiftDown, shiftUp},
         0,
         0},
        {"the same with Ctrl+W, then a bare w",
         {ctrlDown, down("w", command), up("w", command), focusLost, down("w", 0), up("w", 0)},
         0,
         0},
        {"hidden while Ctrl is held (Ctrl+W from the tray), shown again, then a bare w",
         {ctrlDown, down("w", command), up("w", command), hidden, down("w", 0), up("w", 0)},
         0,
         0},
        {"Ctrl+W let go unseen (no focus change reported), then a bare w",
         {ctrlDown, down("w", command), up("w", command), down("w", 0), up("w", 0)},
         0,
         0},
        {"the focus moved while Ctrl was held, then a Ctrl tap",
         {ctrlDown, down("q", command), up("q", command), focusLost, ctrlDown, ctrlUp},
         0,
         0},
        {"the focus goes away and back while Q is still down",
         {ctrlDown, down("q", command), focusLost, up("q", command), ctrlUp},
         0,
         0},
        {"Q let go, then the other Ctrl pressed as well",
         {ctrlDown, down("q", command), up("q", command), ctrlDown, ctrlUp},
         1,
         0},
        {"Shift pressed meanwhile", {ctrlDown, down("q", command), shiftDown, shiftUp, up("q", command), ctrlUp}, 0, 0},
        {"Alt pressed meanwhile",
         {ctrlDown, down("w", command), Action{Step::press, "", WindowEvent::option, command | WindowEvent::option},
          up("w", command), ctrlUp},
         0,
         0},
        {"dropped, then pressed again: that one acts",
         {ctrlDown, down("q", command), up("q", command), focusLost, ctrlDown, down("q", command), up("q", command),
          ctrlUp},
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminations = 0;
        surface.closeCalls = 0;
        for (const Action& action : c.actions) {
            // Focus loss and hiding reach the window through calls of their own, not through
            // sendEvent, so no key event is built for them.
            if (action.step == Step::focusLost) {
                window.didLoseFocus();
                continue;
            }
            if (action.step == Step::hidden) {
                window.didHide();
                continue;
            }
            WindowEvent event = key(action.key, action.held);
            event.type = action.step == Step::press ? Type::keyDown : Type::keyUp;
            // Tells the release of Ctrl from that of Shift; with the empty letter and no flags
            // left, the two events would otherwise be the same.
            event.modifierKey = action.modifier;
            window.sendEvent(event);
        }
        // Checked after the whole sequence, so acting twice shows up as well as not acting.
        EXPECT_EQ(terminations, c.terminations);
        EXPECT_EQ(surface.closeCalls, c.closes);
    }
}

// The context-menu key is another key as well.
TEST_F(MeterWindowEventsTest, TheContextMenuKeyCancelsAWaitingShortcut) {
    // Arms the close shortcut: with no other event in between, the release of w below would close
    // the window.
    window.sendEvent(key("w", WindowEvent::command));
    WindowEvent menuKey;
    menuKey.type = Type::contextMenuKey;
    window.sendEvent(menuKey);
    WindowEvent release = key("w", 0);
    release.type = Type::keyUp;
    window.sendEvent(release);
    EXPECT_EQ(surface.closeCalls, 0);
    // Cancelling the shortcut does not use up the key: the menu still opens.
    EXPECT_EQ(menuEvents, std::vector<Type>{Type::contextMenuKey});
}

}  // namespace
}  // namespace peakwell
