// The cost of one receive-monitor tick with 3 groups of 24 channels receiving
// levels, against copying a readings map of the same size (the least any
// tick that publishes a new frame must do). The counter "tick_period_ppm" is
// the (CPU) time of one tick in millionths of the 1/30 s tick period; the
// goal is below 1000 (0.1 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/osc/osc_message.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/virtual_main_loop.hpp"

namespace {

using namespace peakwell;

constexpr int channelsPerGroup = 24;

// Delivers datagrams straight to the capture, on the benchmark's thread.
class DirectListener final : public OSCReceiveListener {
public:
    void start(std::uint16_t, std::string, OSCUDPListener::DatagramHandler onDatagram,
               OSCUDPListener::StateHandler onState) override {
        onDatagram_ = std::move(onDatagram);
        onState(OSCUDPListener::State::ready());
    }
    void stop() override { onDatagram_ = nullptr; }
    void requestFaderSnapshot(const OSCFaderRequest&, std::uint16_t) override { ++requests; }
    void deliver(const std::vector<std::uint8_t>& bytes) { onDatagram_(bytes); }

    int requests = 0;

private:
    OSCUDPListener::DatagramHandler onDatagram_;
};

// One bundle of the mixer's level stream: every channel of the three groups.
std::vector<std::uint8_t> levelBundle(int frame) {
    std::vector<OSCMessage> messages;
    for (const char* group : {"in", "pb", "out"}) {
        for (int channel = 0; channel < channelsPerGroup; ++channel) {
            const float level = static_cast<float>(-30.0 + 25.0 * std::sin(frame * 0.2 + channel));
            messages.push_back(OSCMessage{"/level/" + std::string(group) + "/" + std::to_string(channel), {level}});
        }
    }
    return *OSCPacket::encodeBundle(messages);
}

struct MonitorFixture {
    VirtualMainLoop loop;
    std::shared_ptr<DirectListener> listener = std::make_shared<DirectListener>();
    std::shared_ptr<OSCReceiveMonitor> monitor = OSCReceiveMonitor::create(loop, listener);
    std::vector<std::vector<std::uint8_t>> bundles;
    Observers observers;

    MonitorFixture() {
        for (int frame = 0; frame < 64; ++frame) bundles.push_back(levelBundle(frame));
        ConnectionPreferences preferences;
        preferences.listenPort = 9001;
        preferences.sendPort = 7001;
        monitor->updateChannelCounts({{ChannelGroup::input, channelsPerGroup},
                                      {ChannelGroup::playback, channelsPerGroup},
                                      {ChannelGroup::output, channelsPerGroup}});
        monitor->configure(preferences);
        // A subscriber like the meter feed's, so every published frame is delivered.
        observers.insert(monitor->readings().stream().sink(
            [](const ReadingsMap& readings) { benchmark::DoNotOptimize(readings.size()); }));
        listener->deliver(bundles[0]);
        loop.advance(OSCReceiveMonitor::tickInterval);
    }
};

void setTickShare(benchmark::State& state) {
    state.counters["tick_period_ppm"] =
        benchmark::Counter(OSCReceiveMonitor::tickInterval / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One tick after a new level bundle arrived (the intake itself, which runs on
// the listener's queue in the program, is not timed).
void BM_MonitorTick_Peakwell(benchmark::State& state) {
    MonitorFixture fixture;
    std::size_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.listener->deliver(fixture.bundles[++frame % fixture.bundles.size()]);
        state.ResumeTiming();
        fixture.loop.advance(OSCReceiveMonitor::tickInterval);
    }
    if (fixture.monitor->status().get() != OSCReceiveStatus::receivingLevels()) state.SkipWithError("no levels");
    setTickShare(state);
}
BENCHMARK(BM_MonitorTick_Peakwell);

// The same tick including the intake of the bundle (decoding and applying 72 levels).
void BM_MonitorTickWithIntake_Peakwell(benchmark::State& state) {
    MonitorFixture fixture;
    std::size_t frame = 0;
    for (auto _ : state) {
        fixture.listener->deliver(fixture.bundles[++frame % fixture.bundles.size()]);
        fixture.loop.advance(OSCReceiveMonitor::tickInterval);
    }
    setTickShare(state);
}
BENCHMARK(BM_MonitorTickWithIntake_Peakwell);

// Peer: copying a readings map of 3 groups of 24 channels.
void BM_CopyReadingsMap_Peer(benchmark::State& state) {
    ReadingsMap readings;
    for (ChannelGroup group : channel_group::allCases) {
        for (int channel = 0; channel < channelsPerGroup; ++channel) {
            readings[group][channel] = MeterReading{-20.0, -10.0, 0.0, 1000.7};
        }
    }
    for (auto _ : state) {
        ReadingsMap copy = readings;
        benchmark::DoNotOptimize(copy);
    }
    setTickShare(state);
}
BENCHMARK(BM_CopyReadingsMap_Peer);

}  // namespace
