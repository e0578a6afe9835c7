/*
 * Folds a burst of announcements into one posted call, using a shared flag and callback that the
 * returned token keeps alive and the queued work holds weakly.
 */
#include "win32/platform/coalesced_change.hpp"

namespace peakwell::win32 {

Cancellable coalescedChange(MainLoop& loop, const ObjectWillChange& source, std::function<void()> changed) {
    struct State {
        bool pending = false;
        std::function<void()> changed;
    };
    auto state = std::make_shared<State>(State{false, std::move(changed)});
    auto subscription = std::make_shared<Cancellable>(source.subscribe([&loop, weak = std::weak_ptr<State>(state)] {
        const auto held = weak.lock();
        if (!held || held->pending) return;
        held->pending = true;
        loop.post([weak] {
            const auto state = weak.lock();
            if (!state) return;
            // Cleared before the call, so an announcement made inside changed() queues another
            // one.
            state->pending = false;
            state->changed();
        });
    }));
    return Cancellable([state, subscription]() mutable {
        subscription->cancel();
        state.reset();
    });
}

}  // namespace peakwell::win32
