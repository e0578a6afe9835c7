// The main-loop contract over the thread's Win32 message queue, the same
// typed tests the poll, virtual-time and Qt loops run.
#include <gtest/gtest.h>

#include "support/main_loop_contract.hpp"
#include "win32/platform/win32_main_loop.hpp"

namespace peakwell::testing {
namespace {

struct Win32LoopDriver {
    using Loop = win32::Win32MainLoop;
    static bool runUntil(Loop& loop, const std::function<bool()>& done, double seconds) {
        return loop.runUntil(done, seconds);
    }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Win32Loop, MainLoopContract, Win32LoopDriver);

namespace {

// Windows runs a modal loop of its own while a window is dragged or a menu
// is open; timers and posted work keep running from the messages it
// dispatches, never from run().
TEST(Win32MainLoopTest, TimersAndPostsRunInsideAModalLoopOfWindowsOwn) {
    win32::Win32MainLoop loop;
    int ticks = 0;
    bool posted = false;
    auto timer = loop.repeatEvery(0.01, [&] { ++ticks; });
    loop.post([&] { posted = true; });
    // The test's own thread timer wakes GetMessage() now and then, so that a
    // loop that sends nothing ends the test at its deadline instead of hanging.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 100, nullptr);
    MSG message;
    const double until = loop.now() + 5;
    while ((ticks < 3 || !posted) && loop.now() < until && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, watchdog);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(posted);
}

TEST(Win32MainLoopTest, RunEndsWithTheQuitCode) {
    win32::Win32MainLoop loop;
    auto later = loop.runAfter(0.01, [] { win32::Win32MainLoop::quit(7); });
    EXPECT_EQ(loop.run(), 7);
}

}  // namespace
}  // namespace peakwell::testing
