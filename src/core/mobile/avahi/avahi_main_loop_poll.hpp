#pragma once

#include <avahi-common/watch.h>

#include "core/platform/main_loop.hpp"

namespace peakwell {

// Runs the Avahi client library on a MainLoop: its descriptor watches and
// timeouts become the loop's watchers and timers, so Avahi's callbacks run on
// the loop's thread like everything else.
//
// The poll must outlive every Avahi object made with it (free clients first).
class AvahiMainLoopPoll {
public:
    explicit AvahiMainLoopPoll(MainLoop& loop);
    AvahiMainLoopPoll(const AvahiMainLoopPoll&) = delete;
    AvahiMainLoopPoll& operator=(const AvahiMainLoopPoll&) = delete;

    // The table to hand to avahi_client_new().
    const AvahiPoll* api() const { return &api_; }
    MainLoop& loop() const { return loop_; }

private:
    MainLoop& loop_;
    AvahiPoll api_{};
};

}  // namespace peakwell
