#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/subject.hpp"

namespace peakwell {

// A description of a sequence of values that a subscriber can attach to.
// Subscribing returns the token that keeps the subscription alive. The
// operators build new streams; each subscription gets its own operator
// state (the values seen so far, pending throttled values, ...).
template <class T>
class Stream {
public:
    using Receiver = std::function<void(const T&)>;
    using Attach = std::function<Cancellable(Receiver)>;

    explicit Stream(Attach attach) : attach_(std::move(attach)) {}

    static Stream fromSubject(const Subject<T>& subject) {
        return Stream([subject](Receiver receiver) { return subject.subscribe(std::move(receiver)); });
    }

    Cancellable sink(Receiver receiver) const { return attach_(std::move(receiver)); }

    // Skips the first `count` values.
    Stream dropFirst(int count = 1) const {
        auto attach = attach_;
        return Stream([attach, count](Receiver receiver) {
            auto seen = std::make_shared<int>(0);
            return attach([receiver = std::move(receiver), seen, count](const T& value) {
                if (*seen < count) {
                    ++*seen;
                    return;
                }
                receiver(value);
            });
        });
    }

    // Skips a value equal to the one delivered before it.
    Stream removeDuplicates() const {
        auto attach = attach_;
        return Stream([attach](Receiver receiver) {
            auto last = std::make_shared<std::optional<T>>();
            return attach([receiver = std::move(receiver), last](const T& value) {
                if (*last && **last == value) return;
                *last = value;
                receiver(value);
            });
        });
    }

    template <class F>
    auto map(F transform) const -> Stream<std::decay_t<std::invoke_result_t<F, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        auto attach = attach_;
        return Stream<U>([attach, transform](typename Stream<U>::Receiver receiver) {
            return attach([receiver = std::move(receiver), transform](const T& value) { receiver(transform(value)); });
        });
    }

    // A bare change signal per value.
    Stream<Unit> signal() const {
        return map([](const T&) { return Unit{}; });
    }

    Stream filter(std::function<bool(const T&)> keep) const {
        auto attach = attach_;
        return Stream([attach, keep = std::move(keep)](Receiver receiver) {
            return attach([receiver = std::move(receiver), keep](const T& value) {
                if (keep(value)) receiver(value);
            });
        });
    }

    // Delivers every value on a later turn of `loop`. Values still queued
    // when the subscription ends are dropped.
    Stream receiveOn(MainLoop& loop) const {
        auto attach = attach_;
        MainLoop* target = &loop;
        return Stream([attach, target](Receiver receiver) {
            auto alive = std::make_shared<Receiver>(std::move(receiver));
            auto upstream =
                std::make_shared<Cancellable>(attach([target, weak = std::weak_ptr<Receiver>(alive)](const T& value) {
                    target->post([weak, value] {
                        if (auto live = weak.lock()) (*live)(value);
                    });
                }));
            return Cancellable([alive, upstream]() mutable {
                upstream->cancel();
                alive.reset();
            });
        });
    }

    // At most one value per `interval` seconds, delivered on `loop`: the
    // first value of a quiet period on the next turn, then, at the end of
    // each interval in which values arrived, the latest of them.
    Stream throttle(MainLoop& loop, double interval) const {
        auto attach = attach_;
        MainLoop* target = &loop;
        return Stream([attach, target, interval](Receiver receiver) {
            struct State {
                Receiver receiver;
                std::optional<T> pending;
                bool windowOpen = false;
                Cancellable timer;
            };
            auto state = std::make_shared<State>();
            state->receiver = std::move(receiver);
            auto openWindow = std::make_shared<std::function<void()>>();
            std::weak_ptr<State> weak = state;
            *openWindow = [target, interval, weak, openWindowWeak = std::weak_ptr<std::function<void()>>(openWindow)] {
                auto live = weak.lock();
                if (!live) return;
                live->windowOpen = true;
                live->timer = target->runAfter(interval, [weak, openWindowWeak] {
                    auto current = weak.lock();
                    if (!current) return;
                    current->windowOpen = false;
                    if (!current->pending) return;
                    T value = std::move(*current->pending);
                    current->pending.reset();
                    if (auto reopen = openWindowWeak.lock()) (*reopen)();
                    current->receiver(value);
                });
            };
            auto upstream = std::make_shared<Cancellable>(attach([target, weak, openWindow](const T& value) {
                auto live = weak.lock();
                if (!live) return;
                if (live->windowOpen) {
                    live->pending = value;
                    return;
                }
                (*openWindow)();
                target->post([weak, value] {
                    if (auto current = weak.lock()) current->receiver(value);
                });
            }));
            return Cancellable([state, upstream, openWindow]() mutable {
                upstream->cancel();
                state->timer.cancel();
                state.reset();
            });
        });
    }

    // Every value of every stream, as each arrives.
    static Stream merge(std::vector<Stream> streams) {
        return Stream([streams = std::move(streams)](Receiver receiver) {
            auto tokens = std::make_shared<std::vector<Cancellable>>();
            auto shared = std::make_shared<Receiver>(std::move(receiver));
            for (const auto& stream : streams) {
                tokens->push_back(stream.sink([shared](const T& value) { (*shared)(value); }));
            }
            return Cancellable([tokens] { tokens->clear(); });
        });
    }

private:
    Attach attach_;
};

}  // namespace peakwell
