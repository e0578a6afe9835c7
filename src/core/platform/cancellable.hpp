#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace peakwell {

// A move-only token for a subscription, a timer or a scheduled task.
// Destroying the token (or calling cancel()) ends what it stands for; the
// cancel action runs at most once. A default-constructed token holds nothing.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    Cancellable(Cancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Cancellable& operator=(Cancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~Cancellable() { cancel(); }

    void cancel() {
        if (auto action = std::exchange(cancel_, nullptr)) action();
    }
    // True while the token still holds something to cancel.
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// The set of tokens an owner keeps for its subscriptions; clearing it or
// destroying it ends them all.
class Observers {
public:
    void insert(Cancellable token) { tokens_.push_back(std::move(token)); }
    void clear() { tokens_.clear(); }
    bool empty() const { return tokens_.empty(); }
    std::size_t size() const { return tokens_.size(); }

private:
    std::vector<Cancellable> tokens_;
};

}  // namespace peakwell
