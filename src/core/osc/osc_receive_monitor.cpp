/*
 * Turns what the capture gathers on the listener's queue into status, readings, device name and
 * diagnostics text published on the main loop. configure() drops the old capture, then starts a
 * new one with the listener and a repeating timer. A tick takes one snapshot, sends a fader
 * request if one is due, publishes what differs and finally decides whether to rest. At rest the
 * repeating timer is off until a datagram, a state report, a computed deadline or new channel
 * counts start it again.
 */
#include "core/osc/osc_receive_monitor.hpp"

#include <mutex>
#include <utility>

namespace peakwell {

namespace {

bool hasLevel(const ReadingsMap& readings) {
    for (const auto& [group, channels] : readings) {
        for (const auto& [channel, reading] : channels) {
            if (reading.level) return true;
        }
    }
    return false;
}

}  // namespace

// The wake comes on the listener's queue and may race the monitor's end:
// it posts to the loop only while the monitor that owns the gate lives.
class OSCReceiveMonitor::LoopGate {
public:
    explicit LoopGate(MainLoop& loop) : loop_(&loop) {}
    void post(std::function<void()> work) {
        // Held across the post itself, so once close() returns no wake is still using the loop.
        std::lock_guard guard(lock_);
        if (loop_) loop_->post(std::move(work));
    }
    void close() {
        std::lock_guard guard(lock_);
        loop_ = nullptr;
    }

private:
    std::mutex lock_;
    MainLoop* loop_;
};

std::shared_ptr<OSCReceiveMonitor> OSCReceiveMonitor::create(MainLoop& loop,
                                                             std::shared_ptr<OSCReceiveListener> listener) {
    if (!listener) listener = OSCReceiveListener::makeUDP();
    return std::shared_ptr<OSCReceiveMonitor>(new OSCReceiveMonitor(loop, std::move(listener)));
}

OSCReceiveMonitor::OSCReceiveMonitor(MainLoop& loop, std::shared_ptr<OSCReceiveListener> listener)
    : loop_(loop), listener_(std::move(listener)), gate_(std::make_shared<LoopGate>(loop)) {}

OSCReceiveMonitor::~OSCReceiveMonitor() {
    // Closed first: a wake already running on the listener's queue shares ownership of the gate
    // and finds it shut, so it can't reach the loop through a dying monitor.
    gate_->close();
    if (capture_) capture_->sleep(0, nullptr);
    listener_->stop();
}

void OSCReceiveMonitor::configure(const ConnectionPreferences& preferences) {
    listener_->stop();
    timer_.cancel();
    resting_ = false;
    if (capture_) capture_->sleep(0, nullptr);
    capture_.reset();  // the listener's queue drops its callbacks (and with them the capture) on restart

    diagnostics_.set(std::string());
    readings_.set(ReadingsMap());
    deviceName_.set(std::nullopt);

    nextDiagnosticsRefresh_ = 0;
    diagnosedIntake_ = 0;
    totalMixPort_ = preferences.sendPort;
    if (!preferences.listenPort) {
        status_.set(Status::needsPort());
        return;
    }
    status_.set(Status::opening());

    // The callbacks own this capture, not the monitor, so a late datagram from an earlier start
    // lands in the old capture and can't mix with the new one's state.
    auto capture = std::make_shared<OSCPacketCapture>(preferences.faderSubmix, loop_.clock());
    capture_ = capture;
    listener_->start(
        *preferences.listenPort, preferences.totalMixHost,
        [capture](std::span<const std::uint8_t> datagram) { capture->receiveDatagram(datagram); },
        [capture](const OSCUDPListener::State& state) { capture->storeState(state); });

    startTicking();
}

void OSCReceiveMonitor::startTicking() {
    resting_ = false;
    timer_ = loop_.repeatEvery(tickInterval, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->tick();
    });
}

void OSCReceiveMonitor::resume(bool tickNow) {
    // A wake's work may reach the loop after a deadline or new counts have already restarted the
    // ticking; it then finds resting_ false and does nothing.
    if (!resting_ || !capture_) return;
    capture_->sleep(0, nullptr);
    startTicking();
    if (tickNow) tick();
}

void OSCReceiveMonitor::restUntilSomethingChanges(double now, const OSCPacketCapture::Snapshot& snapshot) {
    std::optional<double> next = snapshot.nextChange;
    const auto consider = [&next](double time) {
        if (!next || time < *next) next = time;
    };
    // "Receiving OSC" lapses merely because time passes, so the moment the last packet stops being
    // recent is a deadline too.
    if (snapshot.lastPacket && now - *snapshot.lastPacket < recentPacketSeconds) {
        consider(*snapshot.lastPacket + recentPacketSeconds);
    }
    // Datagrams taken in since the last diagnostics text leave it stale, so a tick is needed at
    // its next refresh; with equal counts none is.
    if (snapshot.intake != diagnosedIntake_) consider(nextDiagnosticsRefresh_);
    // Resting pays only when the next change is at least one tick away. Were tickInterval 0.05, a
    // change due at now + 0.03, or already past, would keep the ticking, while one at now + 0.4
    // would set a single timer for 0.4 seconds.
    if (next && *next < now + tickInterval) return;

    auto wake = [gate = gate_, weak = weak_from_this()] {
        gate->post([weak] {
            // The first tick comes one interval after the datagram, as
            // it would have while ticking: a burst of datagrams is shown
            // together.
            if (auto self = weak.lock()) self->resume(false);
        });
    };
    // Something arrived since the snapshot: keep ticking.
    if (!capture_->sleep(snapshot.intake, std::move(wake))) return;
    resting_ = true;
    timer_.cancel();
    if (next) {
        // This deadline is itself the moment something changes, so resume ticks at once instead of
        // waiting another interval.
        timer_ = loop_.runAfter(*next - now, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->resume(true);
        });
    }
}

void OSCReceiveMonitor::updateChannelCounts(const ChannelCounts& counts) {
    for (const auto& [group, count] : counts) {
        // One count out of range rejects the whole map and keeps the previous counts; zero is
        // accepted.
        if (count < 0 || count > highestChannelCount) return;
    }
    channelCounts_ = counts;
    // New counts may be due a request.
    if (resting_ && capture_) {
        capture_->sleep(0, nullptr);
        startTicking();
    }
}

void OSCReceiveMonitor::tick() {
    if (!capture_) return;
    const double now = loop_.now();
    const bool refreshDue = now >= nextDiagnosticsRefresh_;
    // Without a port no request could be sent, so none is decided.
    static const ChannelCounts none;
    const ChannelCounts& counts = totalMixPort_ ? channelCounts_ : none;

    OSCPacketCapture::Snapshot& snapshot = snapshot_;
    capture_->snapshot(now, refreshDue, counts, snapshot);

    if (refreshDue) {
        nextDiagnosticsRefresh_ = now + diagnosticsInterval;
        // Remembers which intake the text covers, so the rest decision can tell whether newer
        // datagrams are still to be shown.
        diagnosedIntake_ = snapshot.intake;
    }
    if (snapshot.request && totalMixPort_) listener_->requestFaderSnapshot(*snapshot.request, *totalMixPort_);

    // The first matching case wins: a failed listener hides everything after it, awaiting a level
    // change outranks levels already present, and a recent packet counts only when no reading has
    // a level.
    Status next = Status::waiting();
    if (!snapshot.listenerState) {
        next = Status::opening();
    } else if (snapshot.listenerState->isFailed()) {
        next = Status::failed(snapshot.listenerState->message);
    } else if (snapshot.awaitingLevelChange) {
        next = Status::awaitingLevelChange();
    } else if (hasLevel(snapshot.readings)) {
        next = Status::receivingLevels();
    } else if (snapshot.lastPacket && now - *snapshot.lastPacket < recentPacketSeconds) {
        next = Status::receivingOSC();
    }

    status_.setIfChanged(std::move(next));
    // The new frame trades places with the published one, whose storage the
    // next frame reuses.
    if (snapshot.readings != readings_.get()) {
        readings_.change([&snapshot](ReadingsMap& published) { published.swap(snapshot.readings); });
    }
    deviceName_.setIfChanged(std::move(snapshot.deviceName));
    if (snapshot.diagnostics) diagnostics_.setIfChanged(std::move(*snapshot.diagnostics));
    // Comes last because it needs the refresh time set above; it reads only snapshot fields that
    // the swap and moves left alone.
    restUntilSomethingChanges(now, snapshot);
}

}  // namespace peakwell
