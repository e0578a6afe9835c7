// The UDP listener over real loopback sockets. Packets go to 127.0.0.0/8
// only; the case of a host outside loopback is checked through its bind.
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <pthread.h>
#include <sys/socket.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_udp_listener.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackUdpSocket;
using testing::udpSocketsBoundTo;
using testing::waitUntil;
using Bytes = std::vector<std::uint8_t>;
using State = OSCUDPListener::State;

// What one start request's callbacks received.
struct Recorder {
    // Handlers run on the listener's queue while the test thread reads, so access goes through
    // this mutex and the tests work on copies.
    std::mutex mutex;
    std::vector<Bytes> datagrams;
    std::vector<State> states;

    // The handler copies the bytes, so the record does not depend on the listener's receive
    // buffer. It captures a bare this, so the recorder must outlive the deliveries.
    OSCUDPListener::DatagramHandler datagramHandler() {
        return [this](std::span<const std::uint8_t> bytes) {
            std::lock_guard lock(mutex);
            datagrams.emplace_back(bytes.begin(), bytes.end());
        };
    }
    OSCUDPListener::StateHandler stateHandler() {
        return [this](const State& state) {
            std::lock_guard lock(mutex);
            states.push_back(state);
        };
    }
    std::size_t datagramCount() {
        std::lock_guard lock(mutex);
        return datagrams.size();
    }
    std::vector<Bytes> datagramsCopy() {
        std::lock_guard lock(mutex);
        return datagrams;
    }
    std::vector<State> statesCopy() {
        std::lock_guard lock(mutex);
        return states;
    }
    // Returns as soon as at least count reports are in. A test that must rule out further ones
    // drains the queue and then compares the whole list.
    bool waitForStates(std::size_t count) {
        return waitUntil([&] { return statesCopy().size() >= count; });
    }
    bool waitForDatagrams(std::size_t count) {
        return waitUntil([&] { return datagramCount() >= count; });
    }
};

Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

// Runs on the listener's queue and waits there until released, so that
// datagrams pile up in the socket meanwhile.
class QueueBlocker {
public:
    // Returns only once the blocking task is running, so nothing submitted later can run before
    // release. The started promise is shared because the task may still be inside set_value when
    // this constructor has already gone on.
    explicit QueueBlocker(OSCUDPListener& listener) {
        auto started = std::make_shared<std::promise<void>>();
        auto entered = started->get_future();
        listener.performOnQueue([started, release = release_.get_future().share()] {
            started->set_value();
            release.wait();
        });
        entered.wait();
    }
    // Leaving the scope lets the queue go on, also when a failed assertion returns from the test
    // early; otherwise the queue would stay stuck.
    ~QueueBlocker() { release(); }
    void release() {
        // Setting a promise twice throws, so the flag makes an explicit release followed by the
        // destructor harmless.
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

// The bytes waiting in a socket's receive queue (datagrams with their overhead).
std::uint32_t queuedReceiveBytes(int socket) {
    // SO_MEMINFO fills an array of counters. The one returned is the memory charged to the receive
    // queue, which is larger than the payload, so the tests measure one datagram first and count
    // in multiples of it.
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    // A failed query counts as an empty queue, so a wait for queued bytes runs into its time limit
    // instead of passing by accident.
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, info, &length) != 0) return 0;
    return info[SK_MEMINFO_RMEM_ALLOC];
}

// Waits until everything submitted to the listener's queue so far has run.
void drainQueue(OSCUDPListener& listener) {
    // Capturing the promise by reference works because this function does not return before the
    // task has set it. It must not be called on the queue itself or while a QueueBlocker holds the
    // queue, since it would then wait for ever.
    std::promise<void> done;
    auto finished = done.get_future();
    listener.performOnQueue([&] { done.set_value(); });
    finished.wait();
}

class OSCUDPListenerTest : public ::testing::Test {
protected:
    // Held by a shared pointer so that a test can drop it to trigger destruction, or pass on a
    // weak reference to it.
    std::shared_ptr<OSCUDPListener> listener = OSCUDPListener::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    // Starts on a free port and waits for the report; retries when another
    // process took the port in between.
    std::uint16_t startReady(const std::string& host, const std::shared_ptr<Recorder>& target) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::uint16_t port = testing::freeUdpPort();
            // The recorder keeps the reports of earlier attempts, so the wait is for one more than
            // it already holds and the newest report decides.
            const std::size_t before = target->statesCopy().size();
            listener->start(port, host, target->datagramHandler(), target->stateHandler());
            EXPECT_TRUE(target->waitForStates(before + 1));
            if (target->statesCopy().back().isReady()) return port;
        }
        ADD_FAILURE() << "the listener never became ready";
        // ADD_FAILURE marks the test as failed without ending it, so the caller goes on with port
        // 0.
        return 0;
    }
    std::uint16_t startReady(const std::string& host = "127.0.0.1") { return startReady(host, recorder); }
};

TEST_F(OSCUDPListenerTest, LoopbackHostBindsLoopbackOnlyWithANonBlockingCloseOnExecSocket) {
    const std::uint16_t port = startReady("127.0.0.1");
    // Finds the listener's socket by its port among the descriptors of this process, so its flags
    // and address can be examined although the listener does not expose it.
    const auto sockets = udpSocketsBoundTo(port);
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(testing::boundAddress(sockets[0]), std::make_pair(std::string("127.0.0.1"), port));
    EXPECT_EQ(::fcntl(sockets[0], F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_EQ(::fcntl(sockets[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(recorder->statesCopy(), std::vector<State>{State::ready()});
}

TEST_F(OSCUDPListenerTest, OtherHostBindsAllInterfaces) {
    // Only the bind is looked at: nothing is ever sent to this host.
    const std::uint16_t port = startReady("192.168.1.20");
    const auto sockets = udpSocketsBoundTo(port);
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(testing::boundAddress(sockets[0]), std::make_pair(std::string("0.0.0.0"), port));
}

TEST_F(OSCUDPListenerTest, LoopbackHostOtherThan127001BindsLoopbackAndAcceptsOnlyThatSender) {
    const std::uint16_t port = startReady("127.0.0.2");
    const auto sockets = udpSocketsBoundTo(port);
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(testing::boundAddress(sockets[0]), std::make_pair(std::string("127.0.0.1"), port));

    LoopbackUdpSocket host("127.0.0.2");
    LoopbackUdpSocket stranger("127.0.0.1");
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(stranger.ok());
    // The stranger sends first in both rounds, so a datagram that slipped through would appear
    // ahead of the host's and spoil the expected list.
    ASSERT_TRUE(stranger.sendTo(port, text("stranger 1")));
    ASSERT_TRUE(host.sendTo(port, text("host 1")));
    ASSERT_TRUE(recorder->waitForDatagrams(1));
    ASSERT_TRUE(stranger.sendTo(port, text("stranger 2")));
    ASSERT_TRUE(host.sendTo(port, text("host 2")));
    ASSERT_TRUE(recorder->waitForDatagrams(2));
    drainQueue(*listener);

    EXPECT_EQ(recorder->datagramsCopy(), (std::vector<Bytes>{text("host 1"), text("host 2")}));
    EXPECT_EQ(recorder->statesCopy(), std::vector<State>{State::ready()});  // drops are not reported
}

TEST_F(OSCUDPListenerTest, DeliversAnEmptyDatagramAsEmptyBytes) {
    const std::uint16_t port = startReady();
    LoopbackUdpSocket host;
    ASSERT_TRUE(host.sendTo(port, {}));
    // A read of an empty datagram returns 0, which on a stream would mean the end. The second
    // datagram shows that the listener keeps reading after it.
    ASSERT_TRUE(host.sendTo(port, text("after")));
    ASSERT_TRUE(recorder->waitForDatagrams(2));
    EXPECT_EQ(recorder->datagramsCopy(), (std::vector<Bytes>{Bytes{}, text("after")}));
}

TEST_F(OSCUDPListenerTest, BusyPortReportsTheSystemTextAndStaysIdle) {
    // The listener sets no SO_REUSEADDR, so even a holder that sets it keeps the port.
    for (const bool holderReusesAddress : {false, true}) {
        SCOPED_TRACE(holderReusesAddress ? "holder with SO_REUSEADDR" : "plain holder");
        LoopbackUdpSocket holder("127.0.0.1", 0, holderReusesAddress);
        ASSERT_TRUE(holder.ok());
        auto target = std::make_shared<Recorder>();
        listener->start(holder.port(), "127.0.0.1", target->datagramHandler(), target->stateHandler());
        ASSERT_TRUE(target->waitForStates(1));
        const std::string expected =
            "Binding UDP port " + std::to_string(holder.port()) + " failed. " + std::strerror(EADDRINUSE);
        // Exactly one failed report and no ready before it: a request that cannot bind ends with
        // that single message.
        EXPECT_EQ(target->statesCopy(), std::vector<State>{State::failed(expected)});
        drainQueue(*listener);
        // The holder's descriptor must be the only one left on the port, so the socket that failed
        // to bind has been closed again.
        EXPECT_EQ(udpSocketsBoundTo(holder.port()), std::vector<int>{holder.descriptor()});
    }
}

TEST_F(OSCUDPListenerTest, RefusedRequestsReportTheirMessageAndOpenNoSocket) {
    const std::uint16_t free = testing::freeUdpPort();
    // The bad hosts are paired with a free port, so that the refusal can only come from the
    // address. A name, the broadcast address and an IPv6 address are all turned down with the same
    // text.
    const struct {
        std::uint16_t port;
        std::string host;
        std::string message;
    } cases[] = {
        {0, "127.0.0.1", "A UDP port between 1 and 65535 is required."},
        {free, "localhost", "Enter a valid IPv4 address for the TotalMix FX host."},
        {free, "255.255.255.255", "Enter a valid IPv4 address for the TotalMix FX host."},
        {free, "::1", "Enter a valid IPv4 address for the TotalMix FX host."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + ":" + std::to_string(c.port));
        auto target = std::make_shared<Recorder>();
        listener->start(c.port, c.host, target->datagramHandler(), target->stateHandler());
        ASSERT_TRUE(target->waitForStates(1));
        // Gives work still on the queue the chance to add a second report or open a socket before
        // the two checks.
        drainQueue(*listener);
        EXPECT_EQ(target->statesCopy(), std::vector<State>{State::failed(c.message)});
        EXPECT_TRUE(udpSocketsBoundTo(c.port).empty());
    }
}

TEST_F(OSCUDPListenerTest, TwoStartsInARowEndWithOneSocketAndOnlyTheSecondCallbacks) {
    const std::uint16_t port = testing::freeUdpPort();
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    listener->start(port, "127.0.0.1", first->datagramHandler(), first->stateHandler());
    listener->start(port, "127.0.0.1", second->datagramHandler(), second->stateHandler());
    ASSERT_TRUE(second->waitForStates(1));
    // The first request does succeed and reports ready before the second replaces it. The second
    // can bind the same port only because the first socket is closed beforehand.
    EXPECT_EQ(first->statesCopy(), std::vector<State>{State::ready()});
    EXPECT_EQ(second->statesCopy(), std::vector<State>{State::ready()});
    EXPECT_EQ(udpSocketsBoundTo(port).size(), 1u);

    LoopbackUdpSocket host;
    ASSERT_TRUE(host.sendTo(port, text("one")));
    ASSERT_TRUE(host.sendTo(port, text("two")));
    ASSERT_TRUE(second->waitForDatagrams(2));
    // Without the drain, a delivery to the first recorder that was still under way would be missed
    // by the two checks that follow.
    drainQueue(*listener);
    EXPECT_EQ(first->datagramCount(), 0u);
    EXPECT_EQ(first->statesCopy().size(), 1u);
}

TEST_F(OSCUDPListenerTest, StopClosesTheSocketAndStartOpensItAgain) {
    const std::uint16_t port = startReady();
    listener->stop();
    // stop returns before the socket is closed, because the work is done on the queue, hence the
    // wait instead of a direct check.
    ASSERT_TRUE(waitUntil([&] { return udpSocketsBoundTo(port).empty(); }));

    auto again = std::make_shared<Recorder>();
    listener->start(port, "127.0.0.1", again->datagramHandler(), again->stateHandler());
    ASSERT_TRUE(again->waitForStates(1));
    EXPECT_EQ(again->statesCopy(), std::vector<State>{State::ready()});
    EXPECT_EQ(udpSocketsBoundTo(port).size(), 1u);

    LoopbackUdpSocket host;
    ASSERT_TRUE(host.sendTo(port, text("back")));
    ASSERT_TRUE(again->waitForDatagrams(1));
    // The datagram went to the new callbacks; those handed over before stop must stay untouched.
    EXPECT_EQ(recorder->datagramCount(), 0u);
}

TEST_F(OSCUDPListenerTest, StopForgetsAPendingStart) {
    const std::uint16_t port = startReady();
    auto pending = std::make_shared<Recorder>();
    {
        // With the queue held, the start cannot have run by the time stop is called. Without the
        // blocker the start might finish first and the test would show an ordinary stop.
        QueueBlocker blocker(*listener);
        listener->start(port, "127.0.0.1", pending->datagramHandler(), pending->stateHandler());
        listener->stop();
    }
    ASSERT_TRUE(waitUntil([&] { return udpSocketsBoundTo(port).empty(); }));
    drainQueue(*listener);
    // The second drain also covers work that an earlier task put on the queue behind the first
    // drain.
    drainQueue(*listener);
    EXPECT_TRUE(pending->statesCopy().empty());
    EXPECT_TRUE(udpSocketsBoundTo(port).empty());
}

TEST_F(OSCUDPListenerTest, ReadsAtMost64DatagramsPerReadinessEvent) {
    // Every readiness event's reads run back to back on the queue; a task
    // submitted from the first datagram of an event runs right after that
    // event, so it sees how many datagrams the event delivered.
    struct Batches {
        std::mutex mutex;
        std::size_t delivered = 0;
        bool markerPending = false;
        // Holds running totals, not the size of each batch: 64 followed by 70 means a batch of 64
        // and then one of 6.
        std::vector<std::size_t> marks;
    };
    auto batches = std::make_shared<Batches>();
    // The listener keeps the handler, so a strong reference inside it would form a cycle and the
    // listener would never be destroyed.
    std::weak_ptr<OSCUDPListener> weak = listener;
    auto onDatagram = [batches, weak](std::span<const std::uint8_t>) {
        std::lock_guard lock(batches->mutex);
        ++batches->delivered;
        // One marker per readiness event is enough. The flag is cleared when the marker runs, so
        // the first datagram of the next event places a new one.
        if (batches->markerPending) return;
        batches->markerPending = true;
        if (auto self = weak.lock()) {
            // The task takes the mutex that is held here, so this relies on performOnQueue putting
            // it off and not running it on the spot.
            self->performOnQueue([batches] {
                std::lock_guard inner(batches->mutex);
                batches->marks.push_back(batches->delivered);
                batches->markerPending = false;
            });
        }
    };
    const std::uint16_t port = testing::freeUdpPort();
    listener->start(port, "127.0.0.1", onDatagram, recorder->stateHandler());
    ASSERT_TRUE(recorder->waitForStates(1));
    ASSERT_TRUE(recorder->statesCopy()[0].isReady());
    const auto sockets = udpSocketsBoundTo(port);
    ASSERT_EQ(sockets.size(), 1u);
    auto queuedBytes = [&] { return queuedReceiveBytes(sockets[0]); };

    LoopbackUdpSocket host;
    {
        QueueBlocker blocker(*listener);
        // Sent alone to learn what one datagram costs in the receive queue; the 69 that follow
        // have the same payload, so 70 times that cost means all of them have arrived.
        ASSERT_TRUE(host.sendTo(port, text("datagram")));
        ASSERT_TRUE(waitUntil([&] { return queuedBytes() > 0; }));
        const std::uint32_t perDatagram = queuedBytes();
        for (int i = 1; i < 70; ++i) ASSERT_TRUE(host.sendTo(port, text("datagram")));
        // The queue must not be released before the full 70 are waiting; otherwise the first event
        // could find fewer than 64 and the batch sizes would depend on timing.
        ASSERT_TRUE(waitUntil([&] { return queuedBytes() >= 70 * perDatagram; }))
            << "queued " << queuedBytes() << " bytes, " << perDatagram << " per datagram";
    }
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(batches->mutex);
        return batches->marks.size() >= 2;
    }));
    drainQueue(*listener);
    std::lock_guard lock(batches->mutex);
    // The first event stops at its limit of 64 although 6 more are waiting, and a second event has
    // to follow for those, bringing the total to 70.
    EXPECT_EQ(batches->marks, (std::vector<std::size_t>{64, 70}));
}

TEST_F(OSCUDPListenerTest, DatagramsQueuedTogetherArriveInOrderAndOnlyFromTheHost) {
    const std::uint16_t port = startReady("127.0.0.2");
    const auto sockets = udpSocketsBoundTo(port);
    ASSERT_EQ(sockets.size(), 1u);
    LoopbackUdpSocket host("127.0.0.2");
    LoopbackUdpSocket stranger("127.0.0.1");
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(stranger.ok());
    // Taken in by one readiness event, in as few reads as the system allows.
    const std::vector<std::pair<LoopbackUdpSocket*, std::string>> sent{
        {&host, "1"}, {&stranger, "x"}, {&host, "2"}, {&host, ""},  {&stranger, "y"}, {&stranger, "z"},
        {&host, "3"}, {&host, "4"},     {&host, "5"}, {&host, "6"}, {&stranger, "w"}, {&host, "7"}};
    {
        QueueBlocker blocker(*listener);
        ASSERT_TRUE(sent[0].first->sendTo(port, text(sent[0].second)));
        ASSERT_TRUE(waitUntil([&] { return queuedReceiveBytes(sockets[0]) > 0; }));
        const std::uint32_t perDatagram = queuedReceiveBytes(sockets[0]);
        for (std::size_t i = 1; i < sent.size(); ++i) ASSERT_TRUE(sent[i].first->sendTo(port, text(sent[i].second)));
        // Counts on the other datagrams, with payloads of at most one byte, being charged no less
        // than the measured first one.
        ASSERT_TRUE(waitUntil([&] { return queuedReceiveBytes(sockets[0]) >= sent.size() * perDatagram; }));
    }
    // Eight of the twelve datagrams come from the host, counting the empty one; the other four are
    // the stranger's.
    ASSERT_TRUE(recorder->waitForDatagrams(8));
    drainQueue(*listener);
    // The stranger's datagrams sit singly and in a pair between the host's. A mistake in skipping
    // them would shift, lose or repeat a neighbouring payload, which the exact list reveals.
    EXPECT_EQ(recorder->datagramsCopy(), (std::vector<Bytes>{text("1"), text("2"), Bytes{}, text("3"), text("4"),
                                                             text("5"), text("6"), text("7")}));
}

TEST_F(OSCUDPListenerTest, ReleasedListenerClosesItsSocket) {
    const std::uint16_t port = startReady();
    ASSERT_EQ(udpSocketsBoundTo(port).size(), 1u);
    listener.reset();
    // Checked without waiting, so the socket has to be closed by the time the last reference is
    // gone, not at some later point on the queue.
    EXPECT_TRUE(udpSocketsBoundTo(port).empty());
}

TEST_F(OSCUDPListenerTest, QueueIsLabelledWithTheApplicationIdentifier) {
    EXPECT_EQ(listener->queueLabel(), "peakwell.osc");
    std::promise<std::string> name;
    auto threadName = name.get_future();
    listener->performOnQueue([&] {
        // Linux limits thread names to 15 characters and a terminating zero, which is what 16
        // bytes hold; the 12 characters of "peakwell.osc" fit uncut.
        char buffer[16] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
    });
    EXPECT_EQ(threadName.get(), "peakwell.osc");
}

// Failures the system does not produce on demand, injected through the
// listener's socket calls: each one fails once with the given errno.
struct InjectedFailures {
    // Each counter holds how many coming calls of its kind are to fail. They are atomic because
    // the test sets them on its own thread while the listener's queue uses them up.
    std::atomic<int> nonBlocking{0};
    std::atomic<int> notInherited{0};
    std::atomic<int> reads{0};
    // Not atomic, so it has to be set before the listener is started.
    int error = 0;

    // Whether a pending failure of `count` is taken now.
    bool take(std::atomic<int>& count) const {
        // With a count of 1, load sees 1 and fetch_sub returns 1, so the call fails and leaves 0;
        // the next call stops at load. Testing the value returned by fetch_sub as well gives the
        // last failure to a single caller.
        if (count.load() > 0 && count.fetch_sub(1) > 0) {
            // The real calls leave their reason in the last error, from which the listener builds
            // its text, so an injected failure has to do the same.
            native_socket::setLastError(error);
            return true;
        }
        return false;
    }

    // The returned functions share ownership of the counters, so these live as long as the
    // listener may use them.
    OSCUDPListener::SocketCalls calls(const std::shared_ptr<InjectedFailures>& self) {
        auto system = OSCUDPListener::SocketCalls::system();
        // Starts from an empty set and fills in three calls. receiveDatagrams is not taken over
        // from the system, and the read-error test relies on reads then going through receiveFrom.
        OSCUDPListener::SocketCalls injected;
        injected.setNonBlocking = [self, call = system.setNonBlocking](int descriptor) {
            // An injected failure returns false without making the system call, because the && is
            // cut short.
            return !self->take(self->nonBlocking) && call(descriptor);
        };
        injected.setNotInherited = [self, call = system.setNotInherited](int descriptor) {
            return !self->take(self->notInherited) && call(descriptor);
        };
        injected.receiveFrom = [self, call = system.receiveFrom](int descriptor, void* buffer, std::size_t size,
                                                                 sockaddr* sender, socklen_t* length) {
            if (self->take(self->reads)) return -1L;
            return call(descriptor, buffer, size, sender, length);
        };
        return injected;
    }
};

TEST(OSCUDPListenerFailureTest, ConfiguringFailuresReportTheirTextAndCloseTheSocket) {
    struct Case {
        const char* name;
        bool failNonBlocking;
        int error;
    };
    // One configuration step fails per round, with a different errno, so the expected text also
    // shows that the reported reason is that of the failing call.
    for (const Case& c : {Case{"non-blocking", true, EBADF}, Case{"not inherited", false, EINVAL}}) {
        SCOPED_TRACE(c.name);
        auto failures = std::make_shared<InjectedFailures>();
        failures->error = c.error;
        (c.failNonBlocking ? failures->nonBlocking : failures->notInherited) = 1;
        auto listener = OSCUDPListener::create(OSCUDPListener::defaultApplicationIdentifier, failures->calls(failures));
        auto recorder = std::make_shared<Recorder>();
        const std::uint16_t port = testing::freeUdpPort();
        listener->start(port, "127.0.0.1", recorder->datagramHandler(), recorder->stateHandler());
        ASSERT_TRUE(recorder->waitForStates(1));
        drainQueue(*listener);
        // There is no ready report before the failure, so the configuration is checked before the
        // request counts as started.
        EXPECT_EQ(recorder->statesCopy(),
                  std::vector<State>{
                      State::failed(std::string("Configuring the UDP socket failed. ") + std::strerror(c.error))});
        EXPECT_TRUE(udpSocketsBoundTo(port).empty());
    }
}

TEST(OSCUDPListenerFailureTest, AReadErrorIsReportedClosesTheSocketAndStartOpensANewOne) {
    auto failures = std::make_shared<InjectedFailures>();
    failures->error = ECONNREFUSED;
    auto listener = OSCUDPListener::create(OSCUDPListener::defaultApplicationIdentifier, failures->calls(failures));
    auto first = std::make_shared<Recorder>();
    const std::uint16_t port = testing::freeUdpPort();
    listener->start(port, "127.0.0.1", first->datagramHandler(), first->stateHandler());
    ASSERT_TRUE(first->waitForStates(1));
    ASSERT_EQ(first->statesCopy(), std::vector<State>{State::ready()});

    // Armed after the listener is ready and before a datagram is sent, so that the failing read is
    // the one this datagram causes.
    failures->reads = 1;
    LoopbackUdpSocket host;
    ASSERT_TRUE(host.sendTo(port, text("refused")));
    ASSERT_TRUE(first->waitForStates(2));
    EXPECT_EQ(first->statesCopy()[1],
              State::failed(std::string("Reading a UDP datagram failed. ") + std::strerror(ECONNREFUSED)));
    // The listener is idle: its socket is closed and nothing more arrives.
    ASSERT_TRUE(waitUntil([&] { return udpSocketsBoundTo(port).empty(); }));

    auto second = std::make_shared<Recorder>();
    listener->start(port, "127.0.0.1", second->datagramHandler(), second->stateHandler());
    ASSERT_TRUE(second->waitForStates(1));
    EXPECT_EQ(second->statesCopy(), std::vector<State>{State::ready()});
    EXPECT_EQ(udpSocketsBoundTo(port).size(), 1u);
    ASSERT_TRUE(host.sendTo(port, text("again")));
    ASSERT_TRUE(second->waitForDatagrams(1));
    drainQueue(*listener);
    EXPECT_EQ(second->datagramsCopy(), std::vector<Bytes>{text("again")});
    // The datagram sent as "refused" was never read and went away with the closed socket, so it
    // reaches neither the old callbacks nor the new ones.
    EXPECT_EQ(first->datagramCount(), 0u);
    EXPECT_EQ(first->statesCopy().size(), 2u);
}

TEST(OSCUDPListenerFailureTest, AFailedReadOfSeveralDatagramsIsReportedAndClosesTheSocket) {
    auto calls = OSCUDPListener::SocketCalls::system();
    if (!calls.receiveDatagrams) GTEST_SKIP() << "this system reads one datagram per call";
    auto failures = std::make_shared<std::atomic<int>>(0);
    // Wraps the system's read of several datagrams. The original is copied into the lambda before
    // the member is overwritten, so the wrapper calls the system and not itself.
    calls.receiveDatagrams = [failures, read = calls.receiveDatagrams](
                                 int descriptor, std::span<native_socket::DatagramSlot> slots) -> long {
        if (failures->load() > 0 && failures->fetch_sub(1) > 0) {
            native_socket::setLastError(ENOBUFS);
            return -1;
        }
        return read(descriptor, slots);
    };
    auto listener = OSCUDPListener::create(OSCUDPListener::defaultApplicationIdentifier, calls);
    auto recorder = std::make_shared<Recorder>();
    const std::uint16_t port = testing::freeUdpPort();
    listener->start(port, "127.0.0.1", recorder->datagramHandler(), recorder->stateHandler());
    ASSERT_TRUE(recorder->waitForStates(1));
    LoopbackUdpSocket host;
    ASSERT_TRUE(host.sendTo(port, text("read")));
    // One successful delivery first shows that the wrapper passes reads through, so the later
    // report can be put down to the injected failure.
    ASSERT_TRUE(recorder->waitForDatagrams(1));

    *failures = 1;
    ASSERT_TRUE(host.sendTo(port, text("refused")));
    ASSERT_TRUE(recorder->waitForStates(2));
    EXPECT_EQ(recorder->statesCopy(),
              (std::vector<State>{State::ready(), State::failed(std::string("Reading a UDP datagram failed. ") +
                                                                std::strerror(ENOBUFS))}));
    ASSERT_TRUE(waitUntil([&] { return udpSocketsBoundTo(port).empty(); }));
    EXPECT_EQ(recorder->datagramsCopy(), std::vector<Bytes>{text("read")});
}

// Fader requests, sent from the receive socket to a stand-in mixer socket.
class FaderRequestSendingTest : public OSCUDPListenerTest {
protected:
    // Stands in for the mixer on a port of its own, so that requests arriving here can be told
    // apart from traffic to the listener's port.
    LoopbackUdpSocket mixer{"127.0.0.1"};

    // Collects the addresses in arrival order and checks that each request left from the
    // listener's receive port. It returns fewer than count when 10 s pass without a datagram,
    // which the caller's comparison then reports.
    std::vector<std::string> receivedAddresses(std::size_t count, std::uint16_t expectedSenderPort) {
        std::vector<std::string> addresses;
        while (addresses.size() < count) {
            auto datagram = mixer.receive(10s);
            if (!datagram) break;
            EXPECT_EQ(datagram->senderAddress, "127.0.0.1");
            EXPECT_EQ(datagram->senderPort, expectedSenderPort);
            const auto messages = OSCPacket::decode(datagram->bytes);
            if (!messages || messages->size() != 1) {
                ADD_FAILURE() << "not one OSC message";
                continue;
            }
            EXPECT_EQ((*messages)[0].arguments, std::vector<OSCArgument>{OSCArgument(1.0f)});
            addresses.push_back((*messages)[0].address);
        }
        return addresses;
    }
};

TEST_F(FaderRequestSendingTest, SendsChannelsInGroupOrderThenTheSubmixFromTheReceivePort) {
    const std::uint16_t port = startReady();
    // Groups and channels are given out of order on purpose: output before input and 12 before 0.
    // They are expected sorted, with input before output and rising channel numbers, and the
    // submix last.
    OSCFaderRequest request({{ChannelGroup::output, {12, 0}}, {ChannelGroup::input, {1, 0}}}, 3);
    listener->requestFaderSnapshot(request, mixer.port());
    EXPECT_EQ(receivedAddresses(4, port), (std::vector<std::string>{"/sendchan/input/0", "/sendchan/input/1",
                                                                    "/sendchan/output/0", "/sendchan/output/12"}));
    EXPECT_EQ(receivedAddresses(1, port), std::vector<std::string>{"/sendsubmix/3"});

    // Without a second argument no submix message follows. Channel 1023 is the highest that is
    // accepted; the next test shows 1024 being refused.
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::playback, {1023}}}), mixer.port());
    EXPECT_EQ(receivedAddresses(1, port), std::vector<std::string>{"/sendchan/playback/1023"});
}

TEST_F(FaderRequestSendingTest, SendsNothingInvalidNorToItsOwnPort) {
    const std::uint16_t port = startReady();
    const OSCFaderRequest submixOnly({}, 0);
    // Submix 0 would be valid by itself, but one bad channel blocks the whole request. The next
    // call is the reverse case, a valid channel with a bad submix.
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::input, {1024}}}, 0), mixer.port());
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::input, {0}}}, -1), mixer.port());
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::output, {-1}}}), mixer.port());
    listener->requestFaderSnapshot(OSCFaderRequest({}, 1024), mixer.port());
    listener->requestFaderSnapshot(OSCFaderRequest(), mixer.port());
    listener->requestFaderSnapshot(submixOnly, 0);
    listener->requestFaderSnapshot(submixOnly, port);  // loopback host, own port: would reach itself
    // A valid request sent last: had an earlier one produced a message for the mixer, that message
    // would arrive before "/sendsubmix/7" and fail the comparison.
    listener->requestFaderSnapshot(OSCFaderRequest({}, 7), mixer.port());
    EXPECT_EQ(receivedAddresses(1, port), std::vector<std::string>{"/sendsubmix/7"});
    EXPECT_FALSE(mixer.receive(200ms).has_value());
    drainQueue(*listener);
    // Covers the request aimed at the listener's own port, which the mixer socket could not have
    // seen.
    EXPECT_EQ(recorder->datagramCount(), 0u);
}

TEST_F(FaderRequestSendingTest, SendsNothingWithoutAnOpenSocket) {
    // Covers both ways of having no socket: here the listener was never started, and further down
    // it has been stopped again.
    listener->requestFaderSnapshot(OSCFaderRequest({}, 0), mixer.port());
    startReady();
    listener->stop();
    listener->requestFaderSnapshot(OSCFaderRequest({}, 1), mixer.port());
    drainQueue(*listener);
    drainQueue(*listener);
    // Absence can only be shown by waiting. The drains make sure that the requests have been
    // handled, so a short wait is enough for a loopback datagram to turn up.
    EXPECT_FALSE(mixer.receive(200ms).has_value());
}

}  // namespace
}  // namespace peakwell
