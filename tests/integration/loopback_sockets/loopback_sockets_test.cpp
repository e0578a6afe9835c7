// The system's sockets, loop and queue behind the core, on loopback: the same
// tests on every system the program is built for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_udp_listener.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/serial_queue.hpp"

namespace peakwell {
namespace {

using namespace std::chrono_literals;

// Port and address go in network byte order, which the socket calls expect.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP socket bound to 127.0.0.1 (port 0: one the system picks).
struct UdpSocket {
    // Opened before the constructor's body runs. If that fails, fd is negative and port stays 0.
    int fd = native_socket::open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    std::uint16_t port = 0;
    int bindError = 0;

    explicit UdpSocket(std::uint16_t wanted = 0, bool shareThePort = false) {
        if (fd < 0) return;
        // Has to come before bind(), which is where the option takes effect.
        if (shareThePort) native_socket::setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
        sockaddr_in address = loopback(wanted);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // The error is kept for tests that expect the bind to fail. The socket stays open and
            // the destructor closes it.
            bindError = native_socket::lastError();
            return;
        }
        // For port 0 the system chooses during bind(), so the real number has to be asked for
        // afterwards.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~UdpSocket() {
        if (fd >= 0) native_socket::close(fd);
    }
    bool send(std::uint16_t to, const std::string& text) const {
        const sockaddr_in address = loopback(to);
        return native_socket::sendTo(fd, text.data(), text.size(), reinterpret_cast<const sockaddr*>(&address),
                                     sizeof address) == static_cast<long>(text.size());
    }
    // The next datagram's bytes, waiting at most `seconds`.
    std::optional<std::string> receive(int milliseconds = 10'000) const {
        pollfd entry = native_socket::pollEntry(fd, POLLIN);
        // Both a timeout (0) and an error (negative) give no value.
        if (native_socket::poll(&entry, 1, milliseconds) != 1) return std::nullopt;
        // Larger than the biggest UDP payload, so no datagram is cut short. An empty one gives an
        // empty string, which differs from no value.
        char buffer[65536];
        const long got = native_socket::receiveFrom(fd, buffer, sizeof buffer, nullptr, nullptr);
        if (got < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(got));
    }
};

// The temporary socket is closed before the caller gets the number, so the port can be bound
// again, or used as one nobody listens on.
std::uint16_t freePort() { return UdpSocket().port; }

// What a listener reported, waited for from the test's thread.
struct Reports {
    // Guards both lists, which the listener's callbacks fill while the test's thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> datagrams;
    std::vector<OSCUDPListener::State> states;

    template <class Done>
    bool waitFor(Done done) {
        std::unique_lock lock(mutex);
        // The condition runs with the mutex held, so it must not lock it again. After 10 seconds
        // its last result is returned.
        return changed.wait_for(lock, 10s, [&] { return done(*this); });
    }
};

std::shared_ptr<OSCUDPListener> startListener(std::uint16_t port, const std::shared_ptr<Reports>& reports) {
    auto listener = OSCUDPListener::create();
    listener->start(
        port, "127.0.0.1",
        [reports](std::span<const std::uint8_t> bytes) {
            std::lock_guard lock(reports->mutex);
            // Copies the bytes, since the span only views the listener's memory.
            reports->datagrams.emplace_back(bytes.begin(), bytes.end());
            reports->changed.notify_all();
        },
        [reports](const OSCUDPListener::State& state) {
            std::lock_guard lock(reports->mutex);
            reports->states.push_back(state);
            reports->changed.notify_all();
        });
    return listener;
}

TEST(LoopbackSockets, TheListenerReceivesFromLoopbackAndHoldsItsPortAlone) {
    const std::uint16_t port = freePort();
    auto reports = std::make_shared<Reports>();
    auto listener = startListener(port, reports);
    ASSERT_TRUE(reports->waitFor([](Reports& r) { return !r.states.empty(); }));
    ASSERT_EQ(reports->states.front(), OSCUDPListener::State::ready());

    // No other socket gets the port, not even one that asks to share it.
    const UdpSocket thief(port, true);
    EXPECT_NE(thief.bindError, 0) << "a second socket bound the receive port";

    const UdpSocket mixer;
    ASSERT_TRUE(mixer.send(port, "first"));
    ASSERT_TRUE(mixer.send(port, "second"));
    ASSERT_TRUE(reports->waitFor([](Reports& r) { return r.datagrams.size() == 2; }));
    EXPECT_EQ(reports->datagrams, (std::vector<std::string>{"first", "second"}));
}

TEST(LoopbackSockets, FaderRequestsLeaveFromTheReceivePortAndAPortNobodyHearsDoesNotEndTheReceiving) {
    const std::uint16_t port = freePort();
    auto reports = std::make_shared<Reports>();
    auto listener = startListener(port, reports);
    ASSERT_TRUE(reports->waitFor([](Reports& r) { return !r.states.empty(); }));

    // A request to a port nobody listens on brings back "port unreachable".
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::input, {0}}}, std::nullopt), freePort());
    const UdpSocket mixer;
    listener->requestFaderSnapshot(OSCFaderRequest({{ChannelGroup::input, {0}}}, std::nullopt), mixer.port);
    const auto request = mixer.receive();
    ASSERT_TRUE(request);
    const auto messages = OSCPacket::decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(request->data()), request->size()));
    ASSERT_TRUE(messages && messages->size() == 1);
    // Input channel 0 of the request becomes the last part of the address.
    EXPECT_EQ((*messages)[0].address, "/sendchan/input/0");

    ASSERT_TRUE(mixer.send(port, "after"));
    ASSERT_TRUE(reports->waitFor([](Reports& r) { return !r.datagrams.empty(); }));
    EXPECT_EQ(reports->datagrams, std::vector<std::string>{"after"});
    // Had the unreachable port ended or restarted the receiving, a second state would be listed
    // here.
    EXPECT_EQ(reports->states, std::vector<OSCUDPListener::State>{OSCUDPListener::State::ready()});
}

TEST(LoopbackSockets, TheSerialQueueWakesForTasksAndForReadableSockets) {
    SerialQueue queue("peakwell.test");
    // Atomic because the queue's thread counts while the test's thread reads.
    std::atomic<int> tasks{0};
    std::atomic<int> events{0};
    const UdpSocket socket;
    auto source = queue.makeReadSource(
        socket.fd,
        [&] {
            char byte[64];
            // The datagram must be taken out: poll() reports the socket as readable while one is
            // waiting, and the handler would run again and count past 1.
            native_socket::receive(socket.fd, byte, sizeof byte);
            ++events;
        },
        [] {});
    source->resume();
    // The queue now waits in poll(); work from another thread wakes it.
    std::this_thread::sleep_for(50ms);
    queue.async([&] { ++tasks; });
    const UdpSocket sender;
    ASSERT_TRUE(sender.send(socket.port, "x"));
    // Checks every 10 milliseconds, for at least 10 seconds before giving up.
    for (int i = 0; i < 1000 && (tasks.load() == 0 || events.load() == 0); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(tasks.load(), 1);
    EXPECT_EQ(events.load(), 1);
    // The handler uses the socket and the counters, which are destroyed before the queue because
    // they were declared after it.
    source->cancel();
}

TEST(LoopbackSockets, TheToolsLoopWakesForPostedWorkAndReadableSockets) {
    PollMainLoop loop;
    const UdpSocket socket;
    // Needs no lock, since the loop runs both the handler and the posted work on the test's
    // thread.
    std::vector<std::string> seen;
    auto watch = loop.watchReadable(socket.fd, [&] {
        char byte[64];
        const long got = native_socket::receive(socket.fd, byte, sizeof byte);
        if (got > 0) seen.emplace_back(byte, static_cast<std::size_t>(got));
    });
    std::thread other([&] {
        // Gives the loop time to be waiting already, so that the post has to wake it.
        std::this_thread::sleep_for(50ms);
        loop.post([&] { seen.emplace_back("posted"); });
        const UdpSocket sender;
        sender.send(socket.port, "datagram");
    });
    const bool done = loop.runUntil([&] { return seen.size() == 2; }, 10.0);
    // Joined before the assertion, because a failed one returns from the test, and destroying a
    // thread not yet joined ends the whole program.
    other.join();
    ASSERT_TRUE(done);
    // Which of the two arrives first is not fixed, so they are put in order before comparing.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"datagram", "posted"}));
}

}  // namespace
}  // namespace peakwell
