#pragma once

// What every main loop promises, as one typed test suite. A test program
// instantiates it for its loops with a driver per loop type:
//
//   struct Driver {
//       using Loop = ...;                       // default-constructible MainLoop
//       // Runs the loop until `done()` or `seconds` of its own time have passed.
//       static bool runUntil(Loop&, const std::function<bool()>& done, double seconds);
//   };
//   using Drivers = ::testing::Types<Driver, ...>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, MainLoopContract, Drivers);

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/platform/main_loop.hpp"
#include "support/watched_descriptor_pair.hpp"

namespace peakwell::testing {

template <class Driver>
class MainLoopContract : public ::testing::Test {
protected:
    using Loop = typename Driver::Loop;
    // Only reached when something is broken.
    static constexpr double patience = 20.0;

    bool runUntil(const std::function<bool()>& done, double seconds = patience) {
        return Driver::runUntil(loop, done, seconds);
    }
    // Lets the loop turn for a while with nothing expected to happen.
    void idle(double seconds) {
        Driver::runUntil(
            loop, [] { return false; }, seconds);
    }

    Loop loop;
};

TYPED_TEST_SUITE_P(MainLoopContract);

TYPED_TEST_P(MainLoopContract, PostRunsOnALaterTurnInOrder) {
    std::string order;
    this->loop.post([&] { order += 'a'; });
    this->loop.post([&] { order += 'b'; });
    EXPECT_EQ(order, "");  // never inside post()
    EXPECT_TRUE(this->runUntil([&] { return order.size() >= 2; }));
    EXPECT_EQ(order, "ab");
}

TYPED_TEST_P(MainLoopContract, TimersRunInDeadlineOrderAndCancelledOnesNever) {
    std::string order;
    auto second = this->loop.runAfter(0.03, [&] { order += '2'; });
    auto first = this->loop.runAfter(0.01, [&] { order += '1'; });
    auto never = this->loop.runAfter(0.02, [&] { order += 'x'; });
    {
        auto dropped = this->loop.runAfter(0.0, [&] { order += 'y'; });
    }
    never.cancel();
    this->loop.post([&] { order += '0'; });
    EXPECT_TRUE(this->runUntil([&] { return order.size() >= 3; }));
    this->idle(0.05);
    EXPECT_EQ(order, "012");
}

TYPED_TEST_P(MainLoopContract, WorkCancelledByWorkDueBeforeItNeverRuns) {
    std::string order;
    Cancellable second;
    auto first = this->loop.runAfter(0.01, [&] {
        order += '1';
        second.cancel();
    });
    second = this->loop.runAfter(0.01, [&] { order += '2'; });
    auto last = this->loop.runAfter(0.03, [&] { order += '3'; });
    EXPECT_TRUE(this->runUntil([&] { return order.find('3') != std::string::npos; }));
    EXPECT_EQ(order, "13");
}

TYPED_TEST_P(MainLoopContract, ATimerIsNotDueBeforeItsDelay) {
    const double start = this->loop.now();
    double ranAt = -1;
    auto timer = this->loop.runAfter(0.05, [&] { ranAt = this->loop.now(); });
    EXPECT_TRUE(this->runUntil([&] { return ranAt >= 0; }));
    EXPECT_GE(ranAt - start, 0.05 - 1e-3);  // timer slack of the toolkit: at most a millisecond early
}

TYPED_TEST_P(MainLoopContract, RepeatsUntilCancelledEvenFromItsOwnWork) {
    int runs = 0;
    Cancellable timer;
    timer = this->loop.repeatEvery(0.005, [&] {
        if (++runs == 3) timer.cancel();
    });
    EXPECT_TRUE(this->runUntil([&] { return runs >= 3; }));
    this->idle(0.03);
    EXPECT_EQ(runs, 3);
}

TYPED_TEST_P(MainLoopContract, WorkScheduledFromWorkRuns) {
    std::string order;
    Cancellable inner;
    auto outer = this->loop.runAfter(0.01, [&] {
        order += 'o';
        this->loop.post([&] { order += 'p'; });
        inner = this->loop.runAfter(0.01, [&] { order += 'i'; });
    });
    EXPECT_TRUE(this->runUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, "opi");
}

TYPED_TEST_P(MainLoopContract, PostFromAnotherThreadRunsOnTheLoopsThread) {
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread other([&] {
        this->loop.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    other.join();
    EXPECT_TRUE(this->runUntil([&] { return ran.load(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TYPED_TEST_P(MainLoopContract, WatchesDescriptorsUntilTheTokenIsDropped) {
    const WatchedDescriptorPair pair;
    ASSERT_TRUE(pair.ready());
    int calls = 0;
    std::string received;
    auto readable = this->loop.watchReadable(pair.readEnd(), [&] {
        ++calls;
        char buffer[16];
        const auto count = pair.read(buffer, sizeof buffer);
        if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
    });
    bool writable = false;
    auto writeWatch = this->loop.watchWritable(pair.writeEnd(), [&] { writable = true; });
    // Nothing to read yet: the reader is not called, the writer is.
    EXPECT_TRUE(this->runUntil([&] { return writable; }));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(pair.write("ping", 4), 4);
    EXPECT_TRUE(this->runUntil([&] { return received == "ping" && writable; }));

    readable.cancel();
    writeWatch.cancel();
    const int before = calls;
    ASSERT_EQ(pair.write("more", 4), 4);
    this->idle(0.05);
    EXPECT_EQ(calls, before);
}

REGISTER_TYPED_TEST_SUITE_P(MainLoopContract, PostRunsOnALaterTurnInOrder,
                            TimersRunInDeadlineOrderAndCancelledOnesNever, WorkCancelledByWorkDueBeforeItNeverRuns,
                            ATimerIsNotDueBeforeItsDelay, RepeatsUntilCancelledEvenFromItsOwnWork,
                            WorkScheduledFromWorkRuns, PostFromAnotherThreadRunsOnTheLoopsThread,
                            WatchesDescriptorsUntilTheTokenIsDropped);

}  // namespace peakwell::testing
