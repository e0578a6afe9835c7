// The serial queue with real threads and descriptors.
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/serial_queue.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell {
namespace {

using testing::waitUntil;

// A pipe whose read end a source can watch.
struct Pipe {
    // Both ends start at -1 so that the destructor closes nothing if pipe2 fails.
    int fds[2] = {-1, -1};
    // Non-blocking mode matters to the read handlers: a read on an empty pipe returns -1 at once
    // instead of stalling the queue's thread.
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    void write(char byte = 'x') const { EXPECT_EQ(::write(fds[1], &byte, 1), 1); }
    int readEnd() const { return fds[0]; }
};

// Blocks until a task queued now has run, which on a serial queue means that everything queued
// earlier has finished too. Calling it from one of the queue's own tasks would deadlock, because
// the marker could not start until that task returned.
void drain(SerialQueue& queue) {
    std::promise<void> done;
    auto finished = done.get_future();
    queue.async([&] { done.set_value(); });
    finished.wait();
}

TEST(SerialQueueTest, RunsTasksInOrderOnItsOwnThreadOneAtATime) {
    SerialQueue queue("peakwell.test");
    std::vector<int> order;  // touched only on the queue
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onOtherThread{true};
    const auto caller = std::this_thread::get_id();

    std::vector<std::thread> submitters;
    submitters.reserve(4);
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                queue.async([&, t, i] {
                    // fetch_add returns the count before the increment, so a task that overlaps
                    // another sees at least 1 here.
                    if (running.fetch_add(1) != 0) overlapped = true;
                    if (std::this_thread::get_id() == caller || !queue.isCurrent()) onOtherThread = false;
                    // The value packs submitter and index: task 37 of submitter 2 stores 2037.
                    // Indexes stay below 250, so dividing by 1000 recovers both parts.
                    order.push_back(t * 1000 + i);
                    running.fetch_sub(1);
                });
            }
        });
    }
    // Once the submitters are joined, all 1000 tasks are queued ahead of drain's marker, so order
    // can then be read on this thread without a lock.
    for (auto& submitter : submitters) submitter.join();
    drain(queue);

    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(onOtherThread);
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(order.size(), 1000u);
    std::vector<int> last(4, -1);  // each submitter's tasks keep their order
    for (int value : order) {
        const int t = value / 1000;
        EXPECT_GT(value % 1000, last[t]);
        last[t] = value % 1000;
    }
}

TEST(SerialQueueTest, ReadSourceFiresWhileReadableAndStopsAfterCancel) {
    SerialQueue queue("peakwell.test");
    Pipe pipe;
    std::atomic<int> events{0};
    std::atomic<int> cancels{0};
    std::atomic<bool> eventAfterCancel{false};
    // Declared before it is assigned because the event handler captures it by reference. The
    // handler reads it once events flow, which is after resume(), when the assignment is complete.
    std::shared_ptr<SerialQueue::ReadSource> source;
    source = queue.makeReadSource(
        pipe.readEnd(),
        [&] {
            if (source->isCancelled()) eventAfterCancel = true;
            char byte;
            if (::read(pipe.readEnd(), &byte, 1) == 1) ++events;
        },
        [&] { ++cancels; });
    EXPECT_EQ(source->handle(), pipe.readEnd());

    pipe.write();  // nothing is delivered before resume()
    drain(queue);
    EXPECT_EQ(events.load(), 0);

    source->resume();
    ASSERT_TRUE(waitUntil([&] { return events.load() == 1; }));
    pipe.write();
    pipe.write();
    ASSERT_TRUE(waitUntil([&] { return events.load() == 3; }));

    // The second call checks that cancelling is idempotent: the cancel count must still be 1 at
    // the end.
    source->cancel();
    source->cancel();
    EXPECT_TRUE(source->isCancelled());
    ASSERT_TRUE(waitUntil([&] { return cancels.load() == 1; }));
    // The pipe is readable again, yet the count must stay at 3. The two drains give a late event
    // time to show up.
    pipe.write();
    drain(queue);
    drain(queue);
    EXPECT_EQ(events.load(), 3);
    EXPECT_EQ(cancels.load(), 1);
    EXPECT_FALSE(eventAfterCancel);
}

TEST(SerialQueueTest, TasksRunBetweenEventsOfABusySource) {
    SerialQueue queue("peakwell.test");
    Pipe pipe;
    std::atomic<int> events{0};
    std::atomic<bool> taskRan{false};
    // The handler never drains the pipe, so the source stays readable.
    auto source = queue.makeReadSource(
        pipe.readEnd(), [&] { ++events; }, [] {});
    pipe.write();
    source->resume();
    ASSERT_TRUE(waitUntil([&] { return events.load() > 0; }));
    // A queue that kept serving the ready descriptor before its tasks would starve this one.
    queue.async([&] { taskRan = true; });
    EXPECT_TRUE(waitUntil([&] { return taskRan.load(); }));
    source->cancel();
}

TEST(SerialQueueTest, ShutdownRunsQueuedTasksAndCancelsLiveSources) {
    Pipe pipe;
    std::atomic<int> tasks{0};
    std::atomic<int> cancels{0};
    {
        SerialQueue queue("peakwell.test");
        auto source = queue.makeReadSource(
            pipe.readEnd(), [] {}, [&] { ++cancels; });
        source->resume();
        // The counters outlive this scope because work may still run while the queue is destroyed.
        // The checks after the brace do not wait, so all 100 tasks and the cancel handler must be
        // done by then.
        for (int i = 0; i < 100; ++i) queue.async([&] { ++tasks; });
    }
    EXPECT_EQ(tasks.load(), 100);
    EXPECT_EQ(cancels.load(), 1);
}

TEST(SerialQueueTest, ReleasedFromItsOwnTaskTheQueueStillRunsWhatWasQueued) {
    auto queue = std::make_unique<SerialQueue>("peakwell.test");
    std::atomic<bool> laterTaskRan{false};
    std::promise<void> released;
    auto releasedFuture = released.get_future();
    // The move into the capture empties the unique_ptr, so the call has to go through a raw
    // pointer.
    SerialQueue* raw = queue.get();
    // The last owner goes away on the queue's own thread, with a task still queued.
    raw->async([&, owned = std::shared_ptr<SerialQueue>(std::move(queue))]() mutable {
        // Queued while the current task is still running, so it cannot have started when reset()
        // drops the last owner.
        owned->async([&] { laterTaskRan = true; });
        owned.reset();
        released.set_value();
    });
    releasedFuture.wait();
    EXPECT_TRUE(waitUntil([&] { return laterTaskRan.load(); }));
}

TEST(SerialQueueTest, NamesItsThreadAfterTheLabel) {
    SerialQueue queue("peakwell.a-very-long-label.osc");
    EXPECT_EQ(queue.label(), "peakwell.a-very-long-label.osc");
    std::promise<std::string> name;
    auto threadName = name.get_future();
    queue.async([&] {
        // Linux limits a thread name to 15 characters plus the terminating null, so the thread
        // carries the first 15 of the label while label() returns it whole.
        char buffer[16] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
    });
    EXPECT_EQ(threadName.get(), "peakwell.a-very");
}

}  // namespace
}  // namespace peakwell
