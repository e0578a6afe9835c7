#include "core/platform/serial_queue.hpp"

#include "core/platform/native_socket.hpp"
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/wake_pipe.hpp"

namespace peakwell {

struct SerialQueue::ReadSource::Impl {
    int descriptor = -1;
    // Touched only on the queue's thread.
    std::function<void()> onEvent;
    std::function<void()> onCancel;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<SerialQueue::State> queue;
};

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;  // guards everything below except `wake` and `threadId`
    std::deque<std::function<void()>> tasks;
    std::vector<std::shared_ptr<ReadSource::Impl>> sources;  // resumed, not cancelled
    bool stopping = false;
    bool finished = false;
    WakePipe wake;
    std::thread thread;
    std::atomic<std::thread::id> threadId{};

    // Queues the cancel handler of a source just marked cancelled. Caller holds `mutex`.
    void queueCancelLocked(const std::shared_ptr<ReadSource::Impl>& source) {
        std::erase(sources, source);
        tasks.emplace_back([source] {
            auto handler = std::move(source->onCancel);
            source->onCancel = nullptr;
            source->onEvent = nullptr;
            if (handler) handler();
        });
    }

    // Runs the tasks queued so far; returns whether more are waiting.
    bool runTasks() {
        std::unique_lock lock(mutex);
        // Most turns of a read source's thread find no task: they make no
        // batch (a deque allocates as it is made).
        if (tasks.empty()) return false;
        std::deque<std::function<void()>> batch;
        batch.swap(tasks);
        lock.unlock();
        for (auto& task : batch) task();
        // The tasks go before the lock is taken again: what they hold may
        // queue more work as it is released.
        batch.clear();
        lock.lock();
        return !tasks.empty();
    }

    static void run(const std::shared_ptr<State>& state) {
        const std::string name = state->label.substr(0, 15);
        ::pthread_setname_np(::pthread_self(), name.c_str());

        std::vector<pollfd> set;
        std::vector<std::shared_ptr<ReadSource::Impl>> watched;
        for (;;) {
            const bool moreTasks = state->runTasks();
            {
                std::unique_lock lock(state->mutex);
                if (state->stopping) {
                    // Cancel what is still watched so every cancel handler runs,
                    // then finish the queued work.
                    auto live = state->sources;
                    for (auto& source : live) {
                        if (!source->cancelled.exchange(true)) state->queueCancelLocked(source);
                    }
                    state->sources.clear();
                    while (!state->tasks.empty()) {
                        lock.unlock();
                        state->runTasks();
                        lock.lock();
                    }
                    state->finished = true;
                    return;
                }
                watched = state->sources;
            }

            set.clear();
            set.push_back(native_socket::pollEntry(state->wake.readEnd(), POLLIN));
            for (const auto& source : watched) set.push_back(native_socket::pollEntry(source->descriptor, POLLIN));
            const int ready = native_socket::poll(set.data(), set.size(), moreTasks ? 0 : -1);
            if (ready <= 0) continue;
            if (set[0].revents != 0) state->wake.drain();
            for (std::size_t i = 1; i < set.size(); ++i) {
                if (set[i].revents == 0) continue;
                const auto& source = watched[i - 1];
                if (source->cancelled.load()) continue;
                if (source->onEvent) source->onEvent();
            }
            watched.clear();
        }
    }
};

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    std::lock_guard lock(state_->mutex);
    state_->thread = std::thread([state = state_] { State::run(state); });
    state_->threadId = state_->thread.get_id();
}

SerialQueue::~SerialQueue() { shutdown(); }

const std::string& SerialQueue::label() const { return state_->label; }

void SerialQueue::async(std::function<void()> task) {
    // Once the task is queued it may run, and release this queue, at once:
    // only the shared state is touched after that.
    const auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->finished) return;
        state->tasks.push_back(std::move(task));
    }
    state->wake.wakeUp();
}

bool SerialQueue::isCurrent() const { return state_->threadId.load() == std::this_thread::get_id(); }

std::shared_ptr<SerialQueue::ReadSource> SerialQueue::makeReadSource(int descriptor, std::function<void()> onEvent,
                                                                     std::function<void()> onCancel) {
    auto impl = std::make_shared<ReadSource::Impl>();
    impl->descriptor = descriptor;
    impl->onEvent = std::move(onEvent);
    impl->onCancel = std::move(onCancel);
    impl->queue = state_;
    return std::make_shared<ReadSource>(std::move(impl));
}

void SerialQueue::shutdown() {
    std::thread thread;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->stopping = true;
        thread = std::move(state_->thread);
    }
    state_->wake.wakeUp();
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // the current task returns, then the thread winds down on its own
    } else {
        thread.join();
    }
}

int SerialQueue::ReadSource::handle() const { return impl_->descriptor; }

void SerialQueue::ReadSource::resume() {
    auto queue = impl_->queue.lock();
    if (!queue) return;
    {
        std::lock_guard lock(queue->mutex);
        if (impl_->cancelled.load() || queue->finished) return;
        for (const auto& source : queue->sources) {
            if (source == impl_) return;
        }
        queue->sources.push_back(impl_);
    }
    queue->wake.wakeUp();
}

void SerialQueue::ReadSource::cancel() {
    if (impl_->cancelled.exchange(true)) return;
    auto queue = impl_->queue.lock();
    if (!queue) return;
    {
        std::lock_guard lock(queue->mutex);
        if (queue->finished) return;
        queue->queueCancelLocked(impl_);
    }
    queue->wake.wakeUp();
}

bool SerialQueue::ReadSource::isCancelled() const { return impl_->cancelled.load(); }

}  // namespace peakwell
