// Ending a tool from the console on Windows: Ctrl+C comes to the loop as
// SIGINT, after which the console handler steps back.
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "core/platform/poll_main_loop.hpp"
#include "core/platform/termination_signals.hpp"

namespace peakwell {
namespace {

TEST(ConsoleEnding, CtrlCComesToTheLoopAsSigint) {
    PollMainLoop loop;
    std::optional<int> received;
    {
        const TerminationSignals signals(loop, [&](int number) {
            received = number;
            loop.stop();
        });
        ASSERT_TRUE(signals.active());
        ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
        loop.runFor(10.0);
    }
    EXPECT_EQ(received, SIGINT);
}

}  // namespace
}  // namespace peakwell
