/*
 * Turns start() and cancel() into state reports posted to the loop, each task holding only a weak
 * pointer to the connection. The cancelled flag is tested again when a task runs, so work queued
 * before cancel() is dropped while the `cancelled` state still gets through.
 */
#include "core/mobile/accepted_connection.hpp"

namespace peakwell {

using State = MobileMeterTransportState;

void AcceptedConnection::start() {
    if (cancelled_ || started_) return;
    started_ = true;
    deliverState(State{State::Kind::ready, {}});
}

void AcceptedConnection::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    // The flag is already set, so a cancel() made from inside closeForCancel() returns at once.
    closeForCancel();
    deliverState(State{State::Kind::cancelled, {}});
}

void AcceptedConnection::deliverState(State state) {
    loop_.post([weak = weak_from_this(), state = std::move(state)] {
        auto self = weak.lock();
        if (!self || (self->cancelled_ && state.kind != State::Kind::cancelled)) return;
        if (auto handler = self->stateHandler_) handler(state);
    });
}

void AcceptedConnection::deliverCompletion(SendCompletion completion, std::optional<std::string> error) {
    loop_.post([weak = weak_from_this(), completion = std::move(completion), error = std::move(error)] {
        auto self = weak.lock();
        if (self && !self->cancelled_ && completion) completion(error);
    });
}

void AcceptedConnection::deliverClosure(std::function<void()> closure) {
    loop_.post([weak = weak_from_this(), closure = std::move(closure)] {
        auto self = weak.lock();
        if (self && !self->cancelled_ && closure) closure();
    });
}

}  // namespace peakwell
