// Signals read from a descriptor, in whichever form the build uses (signalfd,
// or the portable thread in sigwait).
#include "core/platform/posix/signal_descriptor.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace peakwell {
namespace {

TEST(SignalDescriptor, TheProcessSignalsOfItsSetBecomeReadableInTurn) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigset_t previous;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &set, &previous), 0);
    {
        SignalDescriptor signals(set);
        ASSERT_GE(signals.descriptor(), 0);
        std::vector<int> received = signals.take();
        EXPECT_TRUE(received.empty());

        ASSERT_EQ(::kill(::getpid(), SIGUSR2), 0);
        ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
        for (int round = 0; round < 50 && received.size() < 2; ++round) {
            pollfd readable{signals.descriptor(), POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0) continue;
            const auto more = signals.take();
            received.insert(received.end(), more.begin(), more.end());
        }
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, (std::vector<int>{SIGUSR1, SIGUSR2}));
    }
    // Nothing of the set is left waiting when it is unblocked again.
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(::sigismember(&pending, SIGUSR1), 0);
    EXPECT_EQ(::sigismember(&pending, SIGUSR2), 0);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace peakwell
