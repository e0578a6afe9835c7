#include "core/osc/osc_receive_monitor.hpp"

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

std::shared_ptr<OSCReceiveMonitor> OSCReceiveMonitor::create(MainLoop& loop,
                                                             std::shared_ptr<OSCReceiveListener> listener) {
    if (!listener) listener = OSCReceiveListener::makeUDP();
    return std::shared_ptr<OSCReceiveMonitor>(new OSCReceiveMonitor(loop, std::move(listener)));
}

OSCReceiveMonitor::OSCReceiveMonitor(MainLoop& loop, std::shared_ptr<OSCReceiveListener> listener)
    : loop_(loop), listener_(std::move(listener)) {}

OSCReceiveMonitor::~OSCReceiveMonitor() { listener_->stop(); }

void OSCReceiveMonitor::configure(const ConnectionPreferences& preferences) {
    listener_->stop();
    timer_.cancel();
    capture_.reset();  // the listener's queue drops its callbacks (and with them the capture) on restart

    diagnostics_.set(std::string());
    readings_.set(ReadingsMap());
    deviceName_.set(std::nullopt);

    nextDiagnosticsRefresh_ = 0;
    totalMixPort_ = preferences.sendPort;
    if (!preferences.listenPort) {
        status_.set(Status::needsPort());
        return;
    }
    status_.set(Status::opening());

    auto capture = std::make_shared<OSCPacketCapture>(preferences.faderSubmix, loop_.clock());
    capture_ = capture;
    listener_->start(
        *preferences.listenPort, preferences.totalMixHost,
        [capture](std::span<const std::uint8_t> datagram) { capture->receiveDatagram(datagram); },
        [capture](const OSCUDPListener::State& state) { capture->storeState(state); });

    timer_ = loop_.repeatEvery(tickInterval, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->tick();
    });
}

void OSCReceiveMonitor::updateChannelCounts(const ChannelCounts& counts) {
    for (const auto& [group, count] : counts) {
        if (count < 0 || count > highestChannelCount) return;
    }
    channelCounts_ = counts;
}

void OSCReceiveMonitor::tick() {
    if (!capture_) return;
    const double now = loop_.now();
    const bool refreshDue = now >= nextDiagnosticsRefresh_;
    // Without a port no request could be sent, so none is decided.
    static const ChannelCounts none;
    const ChannelCounts& counts = totalMixPort_ ? channelCounts_ : none;

    OSCPacketCapture::Snapshot snapshot = capture_->snapshot(now, refreshDue, counts);

    if (refreshDue) nextDiagnosticsRefresh_ = now + diagnosticsInterval;
    if (snapshot.request && totalMixPort_) listener_->requestFaderSnapshot(*snapshot.request, *totalMixPort_);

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
    readings_.setIfChanged(std::move(snapshot.readings));
    deviceName_.setIfChanged(std::move(snapshot.deviceName));
    if (snapshot.diagnostics) diagnostics_.setIfChanged(std::move(*snapshot.diagnostics));
}

}  // namespace peakwell
