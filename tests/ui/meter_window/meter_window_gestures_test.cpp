// The meter window driven like a user would drive it, with the pointer and
// the keyboard of an X server of the test's own: moving, resizing from each
// edge within the size limits, switching to the horizontal maximum and
// back, the two shortcuts, and the frame kept across launches.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/platform/geometry_text.hpp"
#include "expected_panel.hpp"
#include "meter_window_session.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell::testing {
namespace {

using Geometry = XDesktop::Geometry;

std::string text(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
           std::to_string(g.y);
}

// Within a pixel: the window rules work in fractions of a point and the
// window system in whole pixels.
bool close(const Geometry& shown, const Geometry& expected) {
    return std::abs(shown.x - expected.x) <= 1 && std::abs(shown.y - expected.y) <= 1 &&
           std::abs(shown.width - expected.width) <= 1 && std::abs(shown.height - expected.height) <= 1;
}

// The program with the default channel selection, on screen.
class MeterWindowTest : public ::testing::Test {
protected:
    void start(std::function<void(SettingsStore&)> settings, bool tray = false) {
        session_.emplace(MeterWindowSession::Setup{.scale = 1, .tray = tray, .settings = std::move(settings)});
        ASSERT_TRUE(session_->ready());
        ASSERT_TRUE(session_->launch()) << "no meter window";
        const auto shown = session_->windowGeometry();
        ASSERT_TRUE(shown);
        start_ = *shown;
    }

    // The window's size limits on the test screen, as the program computes them.
    SizeLimits limits() const {
        return ExpectedPanel([&](SettingsStore& s) { session_->fillSettings(s); }, session_->screen()).limits();
    }

    // Presses at `from` (screen pixels), moves the pointer by (dx, dy) and,
    // once the window has followed, lets go.
    void drag(int fromX, int fromY, int dx, int dy, const std::function<bool(const Geometry&)>& followed) {
        const auto& desktop = session_->desktop();
        ASSERT_TRUE(desktop.movePointer(fromX, fromY));
        ASSERT_TRUE(desktop.pressButton());
        ASSERT_TRUE(desktop.movePointer(fromX + dx / 2, fromY + dy / 2));
        ASSERT_TRUE(desktop.movePointer(fromX + dx, fromY + dy));
        waitUntil([&] { return followed(current()); }, std::chrono::seconds(5));
        ASSERT_TRUE(desktop.releaseButton());
    }

    Geometry current() const { return session_->windowGeometry().value_or(Geometry{}); }

    // Waits until the window shows `expected` (within a pixel).
    ::testing::AssertionResult reaches(const Geometry& expected) const {
        waitUntil([&] { return close(current(), expected); }, std::chrono::seconds(5));
        const Geometry shown = current();
        if (close(shown, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "window at " << text(shown) << ", expected " << text(expected);
    }

    // The geometry the window system shows for a frame in the rules'
    // coordinates (origin bottom-left, y up).
    static Geometry shownFor(const Rect& frame) {
        return {static_cast<int>(std::lround(frame.x)),
                static_cast<int>(std::lround(MeterWindowSession::screenHeight - frame.y - frame.height)),
                static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))};
    }

    std::optional<MeterWindowSession> session_;
    Geometry start_;
};

// Starting from a frame of the user's own, narrower and lower than the
// launch size, so that every edge has room to move both ways.
class MeterWindowGestures : public MeterWindowTest {
protected:
    void SetUp() override {
        start([](SettingsStore& s) { s.setObject("meterWindowFrame", rectText(Rect{480, 330, 220, 200})); });
    }
};

// Starting from the launch frame, which nothing has saved yet.
class MeterWindowLifecycle : public MeterWindowTest {
protected:
    void SetUp() override { start({}); }
};

TEST_F(MeterWindowGestures, BackgroundDragMovesTheWindowByThePointersTravel) {
    const Geometry expected{start_.x - 120, start_.y + 70, start_.width, start_.height};
    drag(start_.x + start_.width / 2, start_.y + start_.height / 2, -120, 70,
         [&](const Geometry& g) { return g == expected; });
    EXPECT_TRUE(reaches(expected));
}

// An edge drag: where the press lands (in window pixels from the top-left,
// computed from the window's size) and how far the pointer travels.
struct EdgeCase {
    const char* name;
    std::function<std::pair<int, int>(int width, int height)> press;
    int dx;
    int dy;
};

const EdgeCase edgeCases[] = {
    // The left edge zone is 6 points wide (a quarter of very narrow windows).
    {"LeftEdgeInwards",
     [](int, int h) {
         return std::pair{2, h / 2};
     },
     30, 0},
    {"LeftEdgePastTheMinimumWidth",
     [](int, int h) {
         return std::pair{2, h / 2};
     },
     400, 0},
    {"LeftEdgeOutwards",
     [](int, int h) {
         return std::pair{2, h / 2};
     },
     -40, 0},
    // The right edge zone is 14 points (a third of very narrow windows).
    {"RightEdgePastTheMaximumWidth",
     [](int w, int h) {
         return std::pair{w - 10, h / 2};
     },
     500, 0},
    {"RightEdgeInwards",
     [](int w, int h) {
         return std::pair{w - 10, h / 2};
     },
     -25, 0},
    // The bottom edge zone is 14 points high.
    {"BottomEdgeDown",
     [](int w, int h) {
         return std::pair{w / 2, h - 10};
     },
     0, 30},
    {"BottomEdgeUp",
     [](int w, int h) {
         return std::pair{w / 2, h - 10};
     },
     0, -60},
    // Down to the full allowed height, where the window stacks its groups
    // and takes the stacked widths.
    {"BottomEdgeToTheFullHeight",
     [](int w, int h) {
         return std::pair{w / 2, h - 10};
     },
     0, 500},
    // The top edge zone is 6 points high.
    {"TopEdgeUp",
     [](int w, int) {
         return std::pair{w / 2, 2};
     },
     0, -40},
};

class MeterWindowEdges : public MeterWindowGestures, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(MeterWindowEdges, ResizeWithinTheLimitsKeepingTheOppositeEdges) {
    const EdgeCase& edge = GetParam();
    const auto [px, py] = edge.press(start_.width, start_.height);
    const bool left = px < start_.width / 2 && edge.dx != 0;
    const bool right = px >= start_.width / 2 && edge.dx != 0;
    const bool top = py < start_.height / 2 && edge.dy != 0;
    const bool bottom = py >= start_.height / 2 && edge.dy != 0;

    // The size the pointer asks for, held inside the limits; the edges
    // opposite the dragged ones stay where they were.
    double width = start_.width + (left ? -edge.dx : 0) + (right ? edge.dx : 0);
    double height = start_.height + (top ? -edge.dy : 0) + (bottom ? edge.dy : 0);
    const SizeLimits sizeLimits = limits();
    const Size size = sizeLimits.clamp({width, height});
    Geometry expected{left ? start_.x + start_.width - static_cast<int>(std::lround(size.width)) : start_.x,
                      top ? start_.y + start_.height - static_cast<int>(std::lround(size.height)) : start_.y,
                      static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
    // The case moves something (a case that changes nothing proves nothing).
    ASSERT_FALSE(close(expected, start_)) << "the drag should change the window";

    drag(start_.x + px, start_.y + py, edge.dx, edge.dy, [&](const Geometry& g) { return close(g, expected); });
    EXPECT_TRUE(reaches(expected));
    // The new frame is the user's own from now on (written when the button
    // is let go).
    std::optional<Rect> configured;
    waitUntil(
        [&] {
            configured = parseRect(session_->savedSettings().stringForKey("meterWindowConfiguredFrame").value_or(""));
            return configured && close(shownFor(*configured), current());
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(configured) << "no frame of the user's own saved";
    EXPECT_TRUE(close(shownFor(*configured), current())) << rectText(*configured);
}

INSTANTIATE_TEST_SUITE_P(Edges, MeterWindowEdges, ::testing::ValuesIn(edgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(MeterWindowGestures, DoubleClickSwitchesToTheHorizontalMaximumAndBack) {
    const Size maximum = limits().horizontalMaximum();
    // The top-left corner stays (the maximum fits on the screen from there).
    const Geometry widest{start_.x, start_.y, static_cast<int>(std::lround(maximum.width)),
                          static_cast<int>(std::lround(maximum.height))};
    ASSERT_FALSE(close(widest, start_));
    const auto& desktop = session_->desktop();
    ASSERT_TRUE(desktop.movePointer(start_.x + start_.width / 2, start_.y + start_.height / 2));
    ASSERT_TRUE(desktop.click(2));
    EXPECT_TRUE(reaches(widest));
    EXPECT_TRUE(waitUntil([&] { return session_->savedSettings().boolForKey("meterWindowUsesHorizontalMaximum"); },
                          std::chrono::seconds(5)));

    const Geometry now = current();
    ASSERT_TRUE(desktop.movePointer(now.x + now.width / 2, now.y + now.height / 2));
    ASSERT_TRUE(desktop.click(2));
    EXPECT_TRUE(reaches(start_));
    EXPECT_TRUE(waitUntil([&] { return !session_->savedSettings().boolForKey("meterWindowUsesHorizontalMaximum"); },
                          std::chrono::seconds(5)));
}

TEST_F(MeterWindowLifecycle, ControlWHidesTheWindowAndTheProgramKeepsRunning) {
    ASSERT_TRUE(session_->desktop().focus(*session_->window()));
    ASSERT_TRUE(session_->desktop().key("ctrl+w"));
    EXPECT_TRUE(waitUntil([&] { return !session_->window(); }, std::chrono::seconds(5))) << "the window is still shown";
    EXPECT_TRUE(session_->programRunning());
}

TEST_F(MeterWindowLifecycle, ControlQQuitsAndTheFrameComesBackAtTheNextLaunch) {
    // Somewhere else than where a new window would be centred.
    const Geometry moved{start_.x + 150, start_.y - 90, start_.width, start_.height};
    drag(start_.x + start_.width / 2, start_.y + start_.height / 2, 150, -90,
         [&](const Geometry& g) { return g == moved; });
    ASSERT_TRUE(reaches(moved));

    ASSERT_TRUE(session_->desktop().focus(*session_->window()));
    ASSERT_TRUE(session_->desktop().key("ctrl+q"));
    const auto status = session_->program().wait(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running after the quit shortcut";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    const auto saved = parseRect(session_->savedSettings().stringForKey("meterWindowFrame").value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(close(shownFor(*saved), moved)) << rectText(*saved);

    ASSERT_TRUE(session_->launch());
    EXPECT_TRUE(reaches(moved));
}

// Beside another window that can take the keyboard focus (the tray's).
class MeterWindowBesideATray : public MeterWindowTest {
protected:
    void SetUp() override { start({}, true); }
};

// Ctrl+Q and Ctrl+W whose Ctrl is let go in another window (the focus moved
// there while it was held) leave nothing behind: back in the meter window
// a Shift tap, or a bare w, is just that.
TEST_F(MeterWindowBesideATray, AShortcutWhoseCtrlIsLetGoElsewhereLeavesNothingBehind) {
    const auto& desktop = session_->desktop();
    const auto tray = desktop.visibleWindowsOfClass("^trayer$");
    ASSERT_FALSE(tray.empty());
    struct Case {
        const char* letter;
        const char* later;  // the key tapped back in the meter window
    };
    // A Ctrl tap is the shortcut's own key: only the focus change drops
    // the shortcut before it.
    for (const Case& c : {Case{"q", "Shift_L"}, Case{"w", "w"}, Case{"q", "Control_L"}}) {
        SCOPED_TRACE(std::string(c.letter) + ", then " + c.later);
        ASSERT_TRUE(desktop.focus(*session_->window()));
        ASSERT_TRUE(desktop.pressKey("Control_L"));
        ASSERT_TRUE(desktop.pressKey(c.letter));
        ASSERT_TRUE(desktop.releaseKey(c.letter));
        ASSERT_TRUE(desktop.focus(tray.front()));
        // The toolkit tells a focus change from a passing one after a
        // moment; a user's visit to another window lasts longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(desktop.releaseKey("Control_L"));
        ASSERT_TRUE(desktop.focus(*session_->window()));
        ASSERT_TRUE(desktop.key(c.later));
        EXPECT_FALSE(session_->program().wait(std::chrono::seconds(1))) << "the program quit";
        EXPECT_FALSE(waitUntil([&] { return !session_->window(); }, std::chrono::seconds(1))) << "the window hid";
        ASSERT_TRUE(session_->window());
    }
    // The shortcut itself still quits.
    ASSERT_TRUE(desktop.focus(*session_->window()));
    ASSERT_TRUE(desktop.key("ctrl+q"));
    const auto status = session_->program().wait(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running after the quit shortcut";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// A size the window system gives the window right after the start (a
// keyboard resize, a tiling layout) is the user's frame: the window keeps
// it and the settings record it, in the horizontal maximum as well.
class MeterWindowFirstResize : public MeterWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        start([](SettingsStore& s) {
            const std::string frame = rectText(Rect{480, 330, 220, 200});
            s.setObject("meterWindowFrame", frame);
            if (GetParam()) {
                s.setObject("meterWindowConfiguredFrame", frame);
                s.setBool("meterWindowUsesHorizontalMaximum", true);
            }
        });
    }
};

TEST_P(MeterWindowFirstResize, IsTheUsersFrame) {
    if (GetParam()) {
        const Size maximum = limits().horizontalMaximum();
        ASSERT_TRUE(close(start_, {start_.x, start_.y, static_cast<int>(std::lround(maximum.width)),
                                   static_cast<int>(std::lround(maximum.height))}))
            << "not started in the horizontal maximum: " << text(start_);
    }
    const Size wanted = limits().clamp({start_.width - 30.0, start_.height - 20.0});
    const Geometry resized{start_.x, start_.y, static_cast<int>(wanted.width), static_cast<int>(wanted.height)};
    ASSERT_FALSE(close(resized, start_));
    ASSERT_TRUE(session_->desktop().resize(*session_->window(), resized.width, resized.height));

    // The two keys are written one after the other.
    std::optional<Rect> configured;
    bool modeOn = true;
    waitUntil(
        [&] {
            const SettingsStore saved = session_->savedSettings();
            configured = parseRect(saved.stringForKey("meterWindowConfiguredFrame").value_or(""));
            modeOn = saved.boolForKey("meterWindowUsesHorizontalMaximum");
            return configured && configured->size() == wanted && !modeOn;
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(configured) << "no frame of the user's own saved";
    EXPECT_EQ(configured->size(), wanted) << rectText(*configured);
    EXPECT_FALSE(modeOn);
    EXPECT_TRUE(reaches(resized));
}

INSTANTIATE_TEST_SUITE_P(Modes, MeterWindowFirstResize, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "InTheHorizontalMaximum" : "InTheUsersFrame");
});

TEST_F(MeterWindowLifecycle, TerminationSignalSavesTheFrame) {
    // Nothing has moved the window yet, so nothing has saved its frame.
    ASSERT_FALSE(session_->savedSettings().stringForKey("meterWindowFrame"));
    ASSERT_TRUE(session_->program().signal(SIGTERM));
    const auto status = session_->program().wait(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    const auto saved = parseRect(session_->savedSettings().stringForKey("meterWindowFrame").value_or(""));
    ASSERT_TRUE(saved) << "no frame saved at termination";
    EXPECT_TRUE(close(shownFor(*saved), start_)) << rectText(*saved);
}

}  // namespace
}  // namespace peakwell::testing
