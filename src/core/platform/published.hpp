#pragma once

#include <memory>
#include <utility>

#include "core/platform/stream.hpp"
#include "core/platform/subject.hpp"

namespace peakwell {

// The "about to change" announcement of an observable object. Views and
// owners subscribe to it; every observable property of the object sends it
// before its new value becomes visible.
class ObjectWillChange {
public:
    void send() const { subject_.send(Unit{}); }
    Cancellable subscribe(std::function<void()> receiver) const {
        return subject_.subscribe([receiver = std::move(receiver)](const Unit&) { receiver(); });
    }
    Stream<Unit> stream() const { return Stream<Unit>::fromSubject(subject_); }

private:
    Subject<Unit> subject_;
};

// An observable property. Assigning announces the owner's change first,
// then stores the value, then delivers it to the property's stream. The
// stream gives a new subscriber the current value at once.
template <class T>
class Published {
public:
    Published(const ObjectWillChange& owner, T initial)
        : owner_(&owner), state_(std::make_shared<State>(State{std::move(initial), {}})) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return state_->value; }
    const T& operator*() const { return state_->value; }
    const T* operator->() const { return &state_->value; }

    void set(T value) {
        change([&value](T& current) { current = std::move(value); });
    }

    // Assigns through `modify`, which changes the value in place (so a large
    // value can reuse its own storage), with the same announcement before
    // and delivery after as set().
    template <class Modify>
    void change(Modify&& modify) {
        owner_->send();
        std::forward<Modify>(modify)(state_->value);
        auto state = state_;
        state->subject.send(state->value);
    }

    // Assigns only when the value differs from the current one; answers
    // whether it assigned.
    bool setIfChanged(T value) {
        if (state_->value == value) return false;
        set(std::move(value));
        return true;
    }

    Stream<T> stream() const {
        std::weak_ptr<State> weak = state_;
        return Stream<T>([weak](typename Stream<T>::Receiver receiver) {
            auto state = weak.lock();
            if (!state) return Cancellable();
            receiver(state->value);
            return state->subject.subscribe(std::move(receiver));
        });
    }

private:
    struct State {
        T value;
        Subject<T> subject;
    };
    const ObjectWillChange* owner_;
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
