/*
 * Tests two main loops: VirtualMainLoop, whose clock moves when a test advances it, and
 * PollMainLoop, which runs in real time. The virtual tests can therefore assert exact run times
 * without waiting, and the timer queue is driven directly with chosen times. What both loops share
 * comes from the typed suite MainLoopContract, which reaches each loop through a driver with the
 * same runUntil signature. The last test blocks inside run(), so each of its runs needs a stop()
 * to return.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/poll_main_loop.hpp"
#include "core/platform/timer_queue.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "support/main_loop_contract.hpp"

namespace peakwell {
namespace {

// ---- what only virtual time promises ----------------------------------------
// (What every loop promises is the contract at the end, run over each loop.)

TEST(VirtualMainLoop, RunsWorkInDeadlineOrderWithTheClockAtEachDeadline) {
    VirtualMainLoop loop(100.0);
    std::vector<std::pair<std::string, double>> runs;
    // The returned work copies the name but refers to runs and loop, so it notes the clock when it
    // runs and not when it is scheduled.
    auto record = [&](const std::string& name) {
        return [&runs, &loop, name] { runs.emplace_back(name, loop.now()); };
    };
    auto late = loop.runAfter(0.3, record("late"));
    auto early = loop.runAfter(0.1, record("early"));
    auto middle = loop.runAfter(0.2, record("middle"));
    loop.post(record("posted"));

    // This advance ends at 100.15: posted work runs at 100.0 and early at 100.1, while middle, due
    // at 100.2, is still ahead.
    loop.advance(0.15);
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, double>>{{"posted", 100.0}, {"early", 100.1}}));
    EXPECT_DOUBLE_EQ(loop.now(), 100.15);
    loop.advance(1.0);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2], (std::pair<std::string, double>{"middle", 100.2}));
    EXPECT_EQ(runs[3].first, "late");
    // The clock stands at the time asked for, 100.15 + 1.0, and not at the last deadline near
    // 100.3.
    EXPECT_DOUBLE_EQ(loop.now(), 101.15);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(VirtualMainLoop, EqualDeadlinesRunInInsertionOrder) {
    VirtualMainLoop loop;
    std::string order;
    auto a = loop.runAfter(0.5, [&] { order += 'a'; });
    loop.post([&] { order += 'p'; });
    auto b = loop.runAfter(0.5, [&] { order += 'b'; });
    auto c = loop.runAfter(0.5, [&] { order += 'c'; });
    loop.advance(0.5);
    // The posted work is due at once and so overtakes a, which was added before it but waits for
    // 0.5.
    EXPECT_EQ(order, "pabc");
}

TEST(VirtualMainLoop, RepeatsAtItsIntervalUntilTheTokenIsDropped) {
    VirtualMainLoop loop(0.0);
    std::vector<double> times;
    auto timer = loop.repeatEvery(0.25, [&] { times.push_back(loop.now()); });
    loop.advance(1.1);
    // Four runs fit into 1.1, as the fifth would be due at 1.25. Multiples of 0.25 are exact in
    // binary, which is why the times can be compared with plain equality.
    EXPECT_EQ(times, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    timer.cancel();
    loop.advance(5);
    EXPECT_EQ(times.size(), 4u);
}

TEST(VirtualMainLoop, WorkScheduledFromWorkRunsWhenDue) {
    VirtualMainLoop loop(0.0);
    std::vector<std::pair<std::string, double>> runs;
    Cancellable inner;
    auto outer = loop.runAfter(0.2, [&] {
        runs.emplace_back("outer", loop.now());
        loop.post([&] { runs.emplace_back("posted", loop.now()); });
        inner = loop.runAfter(0.1, [&] { runs.emplace_back("inner", loop.now()); });
    });
    auto between = loop.runAfter(0.25, [&] { runs.emplace_back("between", loop.now()); });
    // Work added during an advance takes part in it: outer runs at 0.2, its post still at 0.2, and
    // inner falls due at 0.2 + 0.1 = 0.3, behind between but inside the 0.35.
    loop.advance(0.35);
    const std::vector<std::pair<std::string, double>> expected = {
        {"outer", 0.2}, {"posted", 0.2}, {"between", 0.25}, {"inner", 0.3}};
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(runs[i].second, expected[i].second) << runs[i].first;
    }
}

TEST(VirtualMainLoop, RunDueRunsOnlyWhatIsDueAndPostsFromOtherThreads) {
    VirtualMainLoop loop;
    std::atomic<int> posted{0};
    int later = 0;
    auto timer = loop.runAfter(0.01, [&] { ++later; });
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) loop.post([&] { ++posted; });
    });
    // Joining first puts all 100 posts before runDue(), so one call has to run them all; the timer
    // due at 0.01 remains as the one pending item.
    other.join();
    loop.runDue();
    EXPECT_EQ(posted.load(), 100);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST(VirtualMainLoop, RunDueCallsReadyDescriptorsWithoutMovingTime) {
    VirtualMainLoop loop(5.0);
    int fds[2];
    // Without O_NONBLOCK the callback's read loop would hang after the second byte, since the
    // write end stays open.
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    int reads = 0;
    auto watch = loop.watchReadable(fds[0], [&] {
        char byte;
        while (::read(fds[0], &byte, 1) == 1) ++reads;
    });
    ASSERT_EQ(::write(fds[1], "xy", 2), 2);
    loop.runDue();
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(loop.now(), 5.0);
    ::close(fds[0]);
    ::close(fds[1]);
}

// ---- the timer queue's catch-up rule --------------------------------------

TEST(TimerQueue, ALateRepeatFiresOnceAndKeepsItsPhase) {
    TimerQueue queue;
    int runs = 0;
    queue.add(1.0, 0.25, [&] { ++runs; });
    // Virtual time walks through every interval.
    int due = 0;
    while (queue.takeDue(2.0)) ++due;
    EXPECT_EQ(due, 5);  // 1.0, 1.25, 1.5, 1.75, 2.0
    EXPECT_DOUBLE_EQ(*queue.nextDeadline(), 2.25);

    // Real time that has fallen behind fires once and skips to the next phase.
    TimerQueue late;
    late.add(1.0, 0.25, [] {});
    const double now = 2.1;
    // Passing the real time as well selects the catch-up: the timer due at 1.0 fires once at 2.1,
    // then moves to the first step of 1.0 + n * 0.25 after that. This is 2.25, whereas counting
    // from the late run would give 2.35.
    ASSERT_TRUE(late.takeDue(now, now));
    EXPECT_FALSE(late.takeDue(now, now));
    EXPECT_DOUBLE_EQ(*late.nextDeadline(), 2.25);
}

// ---- the contract every loop keeps ------------------------------------------

struct VirtualLoopDriver {
    using Loop = VirtualMainLoop;
    // Virtual time moves in millisecond steps; nothing waits.
    static bool runUntil(Loop& loop, const std::function<bool()>& done, double seconds) {
        // The condition is checked before each step, so one that already holds moves no time.
        for (double elapsed = 0; !done() && elapsed < seconds; elapsed += 0.001) loop.advance(0.001);
        return done();
    }
};

struct PollLoopDriver {
    using Loop = PollMainLoop;
    static bool runUntil(Loop& loop, const std::function<bool()>& done, double seconds) {
        return loop.runUntil(done, seconds);
    }
};

}  // namespace

namespace testing {
using LoopDrivers = ::testing::Types<VirtualLoopDriver, PollLoopDriver>;
// The shared tests run once for each driver in the list; a further loop joins by a driver that
// names its Loop and offers runUntil.
INSTANTIATE_TYPED_TEST_SUITE_P(CoreLoops, MainLoopContract, LoopDrivers);
}  // namespace testing

namespace {

// ---- real time on poll() ----------------------------------------------------

constexpr double kPatience = 20.0;  // seconds; only reached when something is broken

TEST(PollMainLoop, StopEndsRunFromWorkAndFromAnotherThread) {
    PollMainLoop loop;
    loop.post([&] { loop.stop(); });
    loop.run();  // returns: stopped by its own work

    std::promise<void> running;
    auto started = running.get_future();
    loop.post([&] { running.set_value(); });
    // The thread waits until the loop has run the work that sets the promise, so its stop()
    // arrives while run() is under way and not before it.
    std::thread other([&] {
        started.wait();
        loop.stop();
    });
    loop.run();  // returns: stopped from the other thread
    other.join();

    // Work left over at a stop is kept for the next run.
    std::string order;
    loop.post([&] {
        order += 'a';
        loop.stop();
    });
    loop.post([&] { order += 'b'; });
    loop.run();
    EXPECT_EQ(order, "a");
    EXPECT_TRUE(loop.runUntil([&] { return order == "ab"; }, kPatience));
}

}  // namespace
}  // namespace peakwell
