// Intake throughput over loopback: the mixer's level stream sent to the
// program's receive socket and taken in by Peakwell's listener, capture and
// meters (BM_Intake_Peakwell), against a bare blocking recvfrom() loop on a
// thread of its own that only counts the datagrams (BM_Intake_BareRecvfrom).
//
// In both, the benchmark's thread is the mixer: it sends the datagrams from
// a loopback socket and keeps at most a window of them in flight (so the
// socket never drops one), and an iteration ends when the receiver has taken
// in every datagram of the batch. "datagrams/s" is the wall-clock rate, which
// on a small or busy machine mostly measures the sender and the scheduler;
// "capacity/s" is the receiver's own rate: datagrams per second of CPU time
// of the receiving thread (system time included), which is what the intake
// can sustain. BM_Intake_Compare alternates the two receivers batch by batch
// in one loop and reports both capacities and their ratio.
#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "thread_cpu_time.hpp"
#include "core/osc/osc_bundle_writer.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_packet_capture.hpp"
#include "core/osc/osc_udp_listener.hpp"
#include "core/platform/clock.hpp"

namespace {

using namespace peakwell;
using Bytes = std::vector<std::uint8_t>;

constexpr int batch = 512;    // datagrams per iteration
constexpr int window = 48;    // datagrams in flight at most, well inside the receive buffer
constexpr int channels = 24;  // per group

// The level stream of 3 groups of 24 channels as the mixer sends it: bundles
// of level messages of at most 1,400 bytes each.
std::vector<Bytes> levelStream() {
    std::vector<OSCMessage> messages;
    int n = 0;
    for (const char* group : {"in", "pb", "out"}) {
        for (int channel = 0; channel < channels; ++channel, ++n) {
            messages.push_back(
                OSCMessage{std::string("/level/") + group + "/" + std::to_string(channel), {-50.0f + n * 0.5f}});
        }
    }
    return OSCBundleWriter(1400).pack(messages);
}

clockid_t currentThreadClock() {
    clockid_t clock{};
    ::pthread_getcpuclockid(::pthread_self(), &clock);
    return clock;
}

int loopbackSocket(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t portOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

// The mixer's side: a loopback socket sending the stream to one port.
class Mixer {
public:
    explicit Mixer(std::uint16_t port) : fd_(loopbackSocket(0)), stream_(levelStream()) {
        destination_.sin_family = AF_INET;
        destination_.sin_port = htons(port);
        destination_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Mixer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // Sends `count` datagrams, never more than `window` ahead of `received()`,
    // and waits until all have been received. `sent` counts across calls.
    template <class Received>
    void sendBatch(int count, std::uint64_t& sent, Received received) {
        const std::uint64_t end = sent + static_cast<std::uint64_t>(count);
        while (sent < end) {
            if (sent - received() >= static_cast<std::uint64_t>(window)) {
                std::this_thread::yield();
                continue;
            }
            const Bytes& datagram = stream_[sent % stream_.size()];
            ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&destination_),
                     sizeof destination_);
            ++sent;
        }
        while (received() < end) std::this_thread::yield();
    }

private:
    int fd_;
    std::vector<Bytes> stream_;
    sockaddr_in destination_{};
};

// Peakwell's intake: the UDP listener on its queue, handing every datagram
// to a packet capture that decodes it and applies it to the meters.
class PeakwellIntake {
public:
    PeakwellIntake() {
        // Bind a free port: take one the system picks, then start on it.
        const int probe = loopbackSocket(0);
        port_ = portOf(probe);
        ::close(probe);
        std::promise<OSCUDPListener::State> ready;
        auto state = ready.get_future();
        auto capture = capture_;
        auto count = count_;
        listener_->start(
            port_, "127.0.0.1",
            [capture, count](std::span<const std::uint8_t> bytes) {
                capture->receiveDatagram(bytes);
                count->fetch_add(1, std::memory_order_release);
            },
            [capture, promise = std::make_shared<std::promise<OSCUDPListener::State>>(std::move(ready))](
                const OSCUDPListener::State& s) mutable {
                capture->storeState(s);
                if (promise) promise->set_value(s);
                promise.reset();
            });
        ok_ = state.get().isReady();
        std::promise<clockid_t> clock;
        auto queueClock = clock.get_future();
        listener_->performOnQueue([&clock] { clock.set_value(currentThreadClock()); });
        queueClock_ = queueClock.get();
    }
    // The CPU time of the listener's queue thread.
    double receiverCpuSeconds() const { return bench::threadCpuSeconds(queueClock_); }
    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }
    // Counted after the capture has taken the datagram in, the same way the
    // bare loop counts (the capture's own counts would contend for its lock).
    std::uint64_t received() const { return count_->load(std::memory_order_acquire); }
    const OSCPacketCapture& capture() const { return *capture_; }

private:
    SystemClock clock_;
    std::shared_ptr<OSCPacketCapture> capture_ = std::make_shared<OSCPacketCapture>(0, clock_);
    std::shared_ptr<std::atomic<std::uint64_t>> count_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<OSCUDPListener> listener_ = OSCUDPListener::create();
    std::uint16_t port_ = 0;
    bool ok_ = false;
    clockid_t queueClock_{};
};

// The peer: a thread in a blocking recvfrom() loop that only counts.
class BareReceiver {
public:
    BareReceiver() : fd_(loopbackSocket(0)) {
        if (fd_ < 0) return;
        std::promise<clockid_t> clock;
        auto threadClock = clock.get_future();
        thread_ = std::thread([this, &clock] {
            clock.set_value(currentThreadClock());
            std::vector<std::uint8_t> buffer(65'507);
            while (!stopping_.load(std::memory_order_acquire)) {
                sockaddr_in sender{};
                socklen_t length = sizeof sender;
                if (::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length) >=
                    0) {
                    count_.fetch_add(1, std::memory_order_release);
                }
            }
        });
        clock_ = threadClock.get();
    }
    ~BareReceiver() {
        if (thread_.joinable()) {
            // Wake the blocked recvfrom() with one more datagram.
            stopping_.store(true, std::memory_order_release);
            const int waker = loopbackSocket(0);
            sockaddr_in destination{};
            destination.sin_family = AF_INET;
            destination.sin_port = htons(port());
            destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const char byte = 0;
            ::sendto(waker, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
            thread_.join();
            ::close(waker);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return portOf(fd_); }
    std::uint64_t received() const { return count_.load(std::memory_order_acquire); }
    double receiverCpuSeconds() const { return bench::threadCpuSeconds(clock_); }

private:
    int fd_;
    clockid_t clock_{};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> count_{0};
    std::thread thread_;
};

template <class Receiver>
void runIntake(benchmark::State& state) {
    Receiver receiver;
    Mixer mixer(receiver.port());
    if (!receiver.ok() || !mixer.ok()) {
        state.SkipWithError("could not open the loopback sockets");
        return;
    }
    std::uint64_t sent = 0;
    const double cpuBefore = receiver.receiverCpuSeconds();
    for (auto _ : state) mixer.sendBatch(batch, sent, [&] { return receiver.received(); });
    const double cpu = receiver.receiverCpuSeconds() - cpuBefore;
    if constexpr (std::is_same_v<Receiver, PeakwellIntake>) {
        if (receiver.capture().accepted() != sent) state.SkipWithError("the capture did not accept every datagram");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    state.counters["capacity/s"] = static_cast<double>(sent) / cpu;
    state.counters["messages/datagram"] = 3.0 * channels / static_cast<double>(levelStream().size());
}

void BM_Intake_Peakwell(benchmark::State& state) { runIntake<PeakwellIntake>(state); }
void BM_Intake_BareRecvfrom(benchmark::State& state) { runIntake<BareReceiver>(state); }

// Both receivers in one loop, batch by batch, so that both see the same load.
void BM_Intake_Compare(benchmark::State& state) {
    PeakwellIntake peakwell;
    BareReceiver bare;
    Mixer toPeakwell(peakwell.port());
    Mixer toBare(bare.port());
    if (!peakwell.ok() || !bare.ok() || !toPeakwell.ok() || !toBare.ok()) {
        state.SkipWithError("could not open the loopback sockets");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::uint64_t sentPeakwell = 0;
    std::uint64_t sentBare = 0;
    Clock::duration peakwellTime{};
    Clock::duration bareTime{};
    double peakwellCpu = 0;
    double bareCpu = 0;
    for (auto _ : state) {
        const double peakwellBefore = peakwell.receiverCpuSeconds();
        const auto start = Clock::now();
        toPeakwell.sendBatch(batch, sentPeakwell, [&] { return peakwell.received(); });
        const auto middle = Clock::now();
        peakwellCpu += peakwell.receiverCpuSeconds() - peakwellBefore;
        const double bareBefore = bare.receiverCpuSeconds();
        toBare.sendBatch(batch, sentBare, [&] { return bare.received(); });
        const auto end = Clock::now();
        bareCpu += bare.receiverCpuSeconds() - bareBefore;
        peakwellTime += middle - start;
        bareTime += end - middle;
    }
    if (peakwell.capture().accepted() != sentPeakwell) {
        state.SkipWithError("the capture did not accept every datagram");
        return;
    }
    const double peakwellCapacity = static_cast<double>(sentPeakwell) / peakwellCpu;
    const double bareCapacity = static_cast<double>(sentBare) / bareCpu;
    state.counters["peakwell capacity/s"] = peakwellCapacity;
    state.counters["bare capacity/s"] = bareCapacity;
    state.counters["capacity peakwell/bare"] = peakwellCapacity / bareCapacity;
    state.counters["wall peakwell/bare"] =
        (static_cast<double>(sentPeakwell) / std::chrono::duration<double>(peakwellTime).count()) /
        (static_cast<double>(sentBare) / std::chrono::duration<double>(bareTime).count());
}

// The capture's share of the intake, without sockets: decoding the same
// level datagrams and applying them to the meters.
void BM_Intake_CaptureOnly_Peakwell(benchmark::State& state) {
    SystemClock clock;
    OSCPacketCapture capture(0, clock);
    const auto stream = levelStream();
    std::size_t next = 0;
    for (auto _ : state) {
        capture.receiveDatagram(stream[next]);
        next = (next + 1) % stream.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["datagrams/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Intake_Peakwell)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Intake_BareRecvfrom)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Intake_Compare)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_Intake_CaptureOnly_Peakwell);

}  // namespace
