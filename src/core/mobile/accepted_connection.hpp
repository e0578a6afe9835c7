#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// The part of an accepted peer connection that is the same whatever carries
// it: it is ready as soon as it is started (an accepted connection is
// connected already), and after cancel() it reports nothing but `cancelled`.
// States, send completions and the peer's departure are delivered on a later
// turn of the loop, never from inside the call that caused them, and not at
// all once the connection is cancelled or gone.
//
// A transport's connection derives from it and says how it closes. Like
// every connection it lives in a shared_ptr.
class AcceptedConnection : public MobileMeterConnection, public std::enable_shared_from_this<AcceptedConnection> {
public:
    void setStateHandler(StateHandler handler) final { stateHandler_ = std::move(handler); }
    void start() final;
    void cancel() final;

protected:
    explicit AcceptedConnection(MainLoop& loop) : loop_(loop) {}

    // Closes the connection at once and forgets any pending completion; runs
    // once, on cancel().
    virtual void closeForCancel() = 0;

    void deliverState(MobileMeterTransportState state);
    void deliverCompletion(SendCompletion completion, std::optional<std::string> error);
    void deliverClosure(std::function<void()> closure);

    bool isStarted() const { return started_; }
    bool isCancelled() const { return cancelled_; }
    MainLoop& loop() const { return loop_; }

private:
    MainLoop& loop_;
    StateHandler stateHandler_;
    bool started_ = false;
    bool cancelled_ = false;
};

}  // namespace peakwell
