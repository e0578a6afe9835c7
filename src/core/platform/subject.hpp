#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/platform/cancellable.hpp"

namespace peakwell {

// The value of a bare change signal.
struct Unit {
    bool operator==(const Unit&) const = default;
};

// A multicast point: every value sent reaches every current subscriber, in
// the order they subscribed, on the sending thread. A receiver that
// unsubscribes (or is unsubscribed) during a delivery gets nothing more.
// Tokens may outlive the subject.
template <class T>
class Subject {
public:
    using Receiver = std::function<void(const T&)>;

    Subject() : state_(std::make_shared<State>()) {}

    Cancellable subscribe(Receiver receiver) const {
        const auto id = state_->nextId++;
        state_->receivers.emplace(id, std::make_shared<Receiver>(std::move(receiver)));
        return Cancellable([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) state->receivers.erase(id);
        });
    }

    void send(const T& value) const {
        auto state = state_;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Receiver>>> snapshot(state->receivers.begin(),
                                                                                  state->receivers.end());
        for (const auto& [id, receiver] : snapshot) {
            if (state->receivers.count(id) != 0) (*receiver)(value);
        }
    }

    bool hasSubscribers() const { return !state_->receivers.empty(); }

private:
    struct State {
        std::map<std::uint64_t, std::shared_ptr<Receiver>> receivers;
        std::uint64_t nextId = 1;
    };
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
