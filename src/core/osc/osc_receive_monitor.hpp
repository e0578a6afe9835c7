#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/osc/connection_preferences.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/osc/global_osc_meters.hpp"
#include "core/osc/osc_packet_capture.hpp"
#include "core/osc/osc_receive_listener.hpp"
#include "core/osc/osc_receive_status.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/published.hpp"

namespace peakwell {

// The OSC pipeline's face towards the rest of the program. Configured with
// the connection preferences, it runs the UDP listener with a packet capture
// behind it and, 30 times a second on the main loop, turns what the capture
// gathered into four observable values: the connection status, the
// diagnostics text, the current readings and the device name. On the same
// tick it passes fader requests to the listener.
//
// Lives on the main loop's thread: configure, updateChannelCounts, the tick
// and every assignment (and so every notification) happen there. Values are
// assigned only when they change, except the clearing in configure.
//
// Ticking only pays while something can change. When a tick finds nothing
// that moves with time alone (no falling peak, no status, expiry, request
// or diagnostics deadline within the next tick), the monitor rests: it
// wakes at the next such deadline (and ticks at once), or when the capture
// takes in a datagram or a state report (and ticks one interval later, as
// it would have while ticking), and ticks every 1/30 s again.
class OSCReceiveMonitor : public std::enable_shared_from_this<OSCReceiveMonitor> {
public:
    using Status = OSCReceiveStatus;

    static constexpr double tickInterval = 1.0 / 30.0;
    // The diagnostics text is rebuilt at most this often.
    static constexpr double diagnosticsInterval = 0.25;
    // A datagram accepted this recently makes the status "receiving OSC".
    static constexpr double recentPacketSeconds = 2.0;
    // Channel counts above this are refused.
    static constexpr int highestChannelCount = 1024;

    // `listener` defaults to the program's UDP listener. The loop's clock
    // times the ticks and the datagrams' arrival.
    static std::shared_ptr<OSCReceiveMonitor> create(MainLoop& loop,
                                                     std::shared_ptr<OSCReceiveListener> listener = nullptr);
    ~OSCReceiveMonitor();
    OSCReceiveMonitor(const OSCReceiveMonitor&) = delete;
    OSCReceiveMonitor& operator=(const OSCReceiveMonitor&) = delete;

    // Restarts the pipeline: a new capture and meter state, the listener
    // rebound, the published values cleared. Without a receive port the
    // status becomes "needs port" and nothing runs.
    void configure(const ConnectionPreferences& preferences);
    // How many channels of each group are shown (the channels whose faders
    // are requested). Ignored as a whole when a count is negative or above 1024.
    void updateChannelCounts(const ChannelCounts& counts);

    const ObjectWillChange& objectWillChange() const { return objectWillChange_; }
    const Published<Status>& status() const { return status_; }
    const Published<std::string>& diagnostics() const { return diagnostics_; }
    const Published<ReadingsMap>& readings() const { return readings_; }
    const Published<std::optional<std::string>>& deviceName() const { return deviceName_; }

    const ChannelCounts& channelCounts() const { return channelCounts_; }
    std::optional<std::uint16_t> totalMixPort() const { return totalMixPort_; }
    // The capture of the current configuration, if one runs.
    std::shared_ptr<OSCPacketCapture> capture() const { return capture_; }
    // True while the tick timer runs every 1/30 s.
    bool isTicking() const { return timer_.active() && !resting_; }
    // True while the ticks wait for a datagram, a state report or a deadline.
    bool isResting() const { return resting_; }

private:
    class LoopGate;

    OSCReceiveMonitor(MainLoop& loop, std::shared_ptr<OSCReceiveListener> listener);
    void tick();
    void startTicking();
    // Ticks again every 1/30 s, the first one now or one interval from now.
    void resume(bool tickNow);
    void restUntilSomethingChanges(double now, const OSCPacketCapture::Snapshot& snapshot);

    MainLoop& loop_;
    ObjectWillChange objectWillChange_;
    Published<Status> status_{objectWillChange_, Status::opening()};
    Published<std::string> diagnostics_{objectWillChange_, std::string()};
    Published<ReadingsMap> readings_{objectWillChange_, ReadingsMap()};
    Published<std::optional<std::string>> deviceName_{objectWillChange_, std::nullopt};
    std::shared_ptr<OSCReceiveListener> listener_;
    std::shared_ptr<OSCPacketCapture> capture_;
    // The repeating tick, or while resting the one-shot wake at the next deadline.
    Cancellable timer_;
    bool resting_ = false;
    // Lets the listener's queue post the wake to the loop while the monitor lives.
    std::shared_ptr<LoopGate> gate_;
    double nextDiagnosticsRefresh_ = 0;
    // What the last tick took from the capture. Kept between ticks: the
    // next frame is written over the storage of the one before it.
    OSCPacketCapture::Snapshot snapshot_;
    // The capture's intake count when the diagnostics text was last built.
    std::uint64_t diagnosedIntake_ = 0;
    std::optional<std::uint16_t> totalMixPort_;
    ChannelCounts channelCounts_;
};

}  // namespace peakwell
