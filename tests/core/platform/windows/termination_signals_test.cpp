// The console's Ctrl+C, Ctrl+Break and closing on Windows. The console tells
// a process of them by starting the system's control routine on a thread of
// the process, which runs the process's handlers in turn and ends the process
// when none takes the event; the test starts that routine the same way.
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "core/platform/poll_main_loop.hpp"
#include "core/platform/termination_signals.hpp"

namespace peakwell {
namespace {

using ControlRoutine = DWORD(WINAPI*)(void*);

void sendConsoleEvent(DWORD event) {
    auto routine = reinterpret_cast<ControlRoutine>(  // NOLINT(*-reinterpret-cast): how Windows hands out functions
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    ASSERT_NE(routine, nullptr);
    HANDLE thread =
        ::CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::CloseHandle(thread);
}

TEST(TerminationSignalsOnWindows, ConsoleEventsArriveOnTheLoopAsSignals) {
    struct Case {
        DWORD event;
        int signal;
    };
    for (const auto& [event, signal] :
         {Case{CTRL_C_EVENT, SIGINT}, Case{CTRL_BREAK_EVENT, SIGINT}, Case{CTRL_CLOSE_EVENT, SIGTERM}}) {
        SCOPED_TRACE(event);
        PollMainLoop loop;
        std::vector<int> received;
        const TerminationSignals signals(loop, [&](int number) { received.push_back(number); });
        ASSERT_TRUE(signals.active());
        sendConsoleEvent(event);
        EXPECT_TRUE(loop.runUntil([&] { return !received.empty(); }, 10));
        EXPECT_EQ(received, std::vector<int>{signal});
    }
}

}  // namespace
}  // namespace peakwell
