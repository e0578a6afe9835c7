#include "core/mobile/avahi/avahi_main_loop_poll.hpp"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>

// Avahi declares these two types opaque; each poll implementation defines them.
struct AvahiWatch {
    peakwell::MainLoop* loop = nullptr;
    int fd = -1;
    AvahiWatchEvent events{};
    AvahiWatchEvent happened{};
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    peakwell::Cancellable readable;
    peakwell::Cancellable writable;
};

struct AvahiTimeout {
    peakwell::MainLoop* loop = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    peakwell::Cancellable timer;
};

namespace peakwell {
namespace {

// Asks the descriptor which of the watched conditions hold now and, if any,
// tells Avahi. The callback may free or update the watch; nothing touches it
// afterwards.
void fire(AvahiWatch* watch) {
    pollfd probe{watch->fd, static_cast<short>(watch->events & (POLLIN | POLLOUT)), 0};
    if (::poll(&probe, 1, 0) <= 0) return;
    const auto happened = static_cast<AvahiWatchEvent>(probe.revents & (watch->events | POLLERR | POLLHUP));
    if (happened == 0) return;
    watch->happened = happened;
    watch->callback(watch, watch->fd, happened, watch->userdata);
}

void arm(AvahiWatch* watch) {
    watch->readable = {};
    watch->writable = {};
    // Errors and hang-ups are reported with either kind of readiness; a watch
    // that asks only for them still needs the descriptor polled.
    const bool wantsIn = (watch->events & AVAHI_WATCH_IN) != 0;
    const bool wantsOnlyErrors = watch->events != 0 && (watch->events & (AVAHI_WATCH_IN | AVAHI_WATCH_OUT)) == 0;
    if (wantsIn || wantsOnlyErrors) {
        watch->readable = watch->loop->watchReadable(watch->fd, [watch] { fire(watch); });
    }
    if ((watch->events & AVAHI_WATCH_OUT) != 0) {
        watch->writable = watch->loop->watchWritable(watch->fd, [watch] { fire(watch); });
    }
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata) {
    auto* poll = static_cast<AvahiMainLoopPoll*>(api->userdata);
    auto* watch = new AvahiWatch;
    watch->loop = &poll->loop();
    watch->fd = fd;
    watch->events = event;
    watch->callback = callback;
    watch->userdata = userdata;
    arm(watch);
    return watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->events = event;
    arm(watch);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch) { return watch->happened; }

void watchFree(AvahiWatch* watch) { delete watch; }

void schedule(AvahiTimeout* timeout, const timeval* when) {
    timeout->timer = {};
    if (when == nullptr) return;
    // Avahi states deadlines on the wall clock; the loop wants a delay.
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const double delay =
        static_cast<double>(when->tv_sec - now.tv_sec) + static_cast<double>(when->tv_usec - now.tv_usec) * 1e-6;
    timeout->timer = timeout->loop->runAfter(std::max(delay, 0.0), [timeout] {
        // The timeout is spent; Avahi re-arms it with timeout_update if it wants.
        Cancellable spent = std::move(timeout->timer);
        timeout->callback(timeout, timeout->userdata);
    });
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* when, AvahiTimeoutCallback callback, void* userdata) {
    auto* poll = static_cast<AvahiMainLoopPoll*>(api->userdata);
    auto* timeout = new AvahiTimeout;
    timeout->loop = &poll->loop();
    timeout->callback = callback;
    timeout->userdata = userdata;
    schedule(timeout, when);
    return timeout;
}

void timeoutUpdate(AvahiTimeout* timeout, const timeval* when) { schedule(timeout, when); }

void timeoutFree(AvahiTimeout* timeout) { delete timeout; }

}  // namespace

AvahiMainLoopPoll::AvahiMainLoopPoll(MainLoop& loop) : loop_(loop) {
    api_.userdata = this;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

}  // namespace peakwell
