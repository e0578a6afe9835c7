#pragma once

#include <signal.h>

#include <memory>
#include <vector>

namespace peakwell {

// The signals of a set, which the caller has blocked in every thread, as a
// descriptor the main loop watches: readable while one is waiting. Linux
// gives that itself (signalfd); the portable form (PEAKWELL_PORTABLE, every
// other Unix) has a thread of its own wait for them (sigwait) and pass each
// through a pipe. CMake builds one of the two (posix/linux/, posix/portable/).
class SignalDescriptor {
public:
    explicit SignalDescriptor(const sigset_t& set);
    ~SignalDescriptor();
    SignalDescriptor(const SignalDescriptor&) = delete;
    SignalDescriptor& operator=(const SignalDescriptor&) = delete;

    // The descriptor to watch for reading; -1 when the system refused.
    int descriptor() const;
    // The signals that have come since the last call, oldest first, without
    // waiting.
    std::vector<int> take();

    struct State;  // the form's own

private:
    std::unique_ptr<State> state_;
};

}  // namespace peakwell
