#pragma once

#include <functional>
#include <memory>
#include <string>

namespace peakwell {

// A private serial queue with its own thread: tasks submitted with async()
// run one after another, in submission order, and so do the event and cancel
// handlers of its read sources; nothing on the queue ever runs concurrently
// with anything else on it.
//
// A read source watches one descriptor with poll(): while the descriptor is
// readable its event handler runs on the queue, again and again (level-
// triggered), with the queue's other work interleaved between the calls.
// Cancelling a source stops its events; its cancel handler then runs once on
// the queue, after any event handler already running has returned.
//
// Destroying the queue (or shutdown()) runs the tasks still queued, cancels
// every live source (so cancel handlers close their descriptors) and ends the
// thread. Called from another thread it waits for the thread to finish;
// called from a task on the queue itself it lets the thread finish on its own
// once that task returns.
class SerialQueue {
public:
    class ReadSource;

    // `label` names the queue and, cut to 15 bytes, its thread.
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    // Runs `task` on the queue after everything submitted before it. Safe to
    // call from any thread, the queue's own included. Tasks submitted after
    // shutdown are dropped.
    void async(std::function<void()> task);

    // True when called from the queue's thread.
    bool isCurrent() const;

    // Creates a suspended read source for `descriptor`. It delivers nothing
    // until resume(). The source never closes the descriptor itself.
    std::shared_ptr<ReadSource> makeReadSource(int descriptor, std::function<void()> onEvent,
                                               std::function<void()> onCancel);

    void shutdown();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A read-readiness source on one descriptor, delivering on its queue. All
// operations are safe from any thread.
class SerialQueue::ReadSource {
public:
    int handle() const;
    // Starts delivering events. Has no effect once cancelled.
    void resume();
    // No event handler starts after this; the cancel handler runs once, on
    // the queue. Further calls do nothing.
    void cancel();
    bool isCancelled() const;

    struct Impl;
    explicit ReadSource(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace peakwell
