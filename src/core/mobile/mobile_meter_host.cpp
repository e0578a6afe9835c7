/*
 * Runs the sharing of meters as a small state machine driven by callbacks on the main loop. A
 * listener hands over connections, each becomes a peer in a map, and the first ready peer starts a
 * timer that lasts until no ready peer is left. Frames go out on a meter change or a timer tick,
 * through one send path that keeps a single send in flight per peer. Callbacks hold the host
 * weakly and find their listener by identity or their peer by id, so late ones for something
 * already dropped do nothing.
 */
#include "core/mobile/mobile_meter_host.hpp"

#include <algorithm>
#include <cstdio>

#include "core/mobile/tcp_mobile_meter_transport.hpp"

namespace peakwell {

using StateKind = MobileMeterTransportState::Kind;

std::shared_ptr<MobileMeterHost> MobileMeterHost::create(MainLoop& loop, SettingsStore& settings,
                                                         std::shared_ptr<MobileMeterTransport> transport,
                                                         FrameProvider currentFrame, StartListener startListener,
                                                         Log log) {
    if (!transport) transport = TcpMobileMeterTransport::makeStandard(loop);
    // The constructor is private, so make_shared cannot be used; shared ownership is needed
    // because the callbacks rely on weak_from_this().
    return std::shared_ptr<MobileMeterHost>(new MobileMeterHost(
        loop, settings, std::move(transport), std::move(currentFrame), std::move(startListener), std::move(log)));
}

MobileMeterHost::MobileMeterHost(MainLoop& loop, SettingsStore& settings,
                                 std::shared_ptr<MobileMeterTransport> transport, FrameProvider currentFrame,
                                 StartListener startListener, Log log)
    : loop_(loop),
      settings_(settings),
      transport_(std::move(transport)),
      startListener_(std::move(startListener)),
      currentFrame_(std::move(currentFrame)),
      log_(std::move(log)),
      streamStartedAt_(loop.now()) {}

MobileMeterHost::~MobileMeterHost() {
    // Handlers hold the host weakly, so nothing calls back from here on.
    if (listener_) std::exchange(listener_, nullptr)->cancel();
    for (auto& [id, peer] : std::exchange(peers_, {})) peer->connection->cancel();
}

bool MobileMeterHost::isEnabled() const { return settings_.boolForKey(sharingKey); }

void MobileMeterHost::startIfEnabled() {
    // A waiting retry counts as running, so calling this again neither cuts the delay short nor
    // makes a second listener.
    if (isEnabled() && !listener_ && !listenerRetry_.active()) startNetwork();
}

void MobileMeterHost::toggle() {
    const bool enabled = !isEnabled();
    // Stored before anything starts, because scheduling a retry reads the setting again and would
    // give up if it were still off.
    settings_.setBool(sharingKey, enabled);
    if (!enabled) {
        stop();
    } else if (!listener_ && !listenerRetry_.active()) {
        startNetwork();
    }
}

// Leaves the stored setting alone, so startIfEnabled() can start again later. The retry delay goes
// back to its first value.
void MobileMeterHost::stop() {
    listenerRetry_.cancel();
    listenerRetrySeconds_ = firstRetrySeconds;
    stopNetworkPublishing();
    // Cleared before it is cancelled, so its cancellation schedules no retry.
    advertisement_.reset();
    if (auto listener = std::exchange(listener_, nullptr)) listener->cancel();
    for (auto& [id, peer] : std::exchange(peers_, {})) peer->connection->cancel();
    notifyStatus();
}

void MobileMeterHost::meterStateDidChange() {
    if (networkTimer_.active()) publishNetworkFrame();
}

std::optional<std::uint16_t> MobileMeterHost::listeningPort() const {
    if (!listener_) return std::nullopt;
    return listener_->port();
}

std::size_t MobileMeterHost::readyPeerCount() const {
    return static_cast<std::size_t>(
        std::count_if(peers_.begin(), peers_.end(), [](const auto& entry) { return entry.second->isReady; }));
}

std::vector<MobileMeterHost::PeerStatus> MobileMeterHost::peerStatuses() const {
    std::vector<PeerStatus> statuses;
    for (const auto& [id, peer] : peers_) {
        statuses.push_back(PeerStatus{peer->connection->remoteEndpoint(), peer->isReady, peer->sendStartedAt,
                                      peer->pending != nullptr});
    }
    return statuses;
}

// MARK: - Listener

void MobileMeterHost::startNetwork() {
    // A new listener begins with nothing known about its advertisement, so its first report always
    // differs and reaches the user.
    advertisement_.reset();
    auto made = transport_->makeListener();
    if (auto* error = std::get_if<std::string>(&made)) {
        logFailure(*error);
        // Scheduled before the status is announced, so an observer already sees the retry as
        // pending.
        scheduleListenerRetry();
        notifyStatus();
        return;
    }
    auto listener = std::get<std::shared_ptr<MobileMeterListener>>(std::move(made));
    listener->setService(MobileMeterService{serviceName, transport_->serviceType()});

    // The handlers are stored in the listener itself; weak pointers keep them from holding it, or
    // the host, alive.
    std::weak_ptr<MobileMeterHost> weakHost = weak_from_this();
    std::weak_ptr<MobileMeterListener> weakListener = listener;
    listener->setNewConnectionHandler([weakHost, weakListener](std::shared_ptr<MobileMeterConnection> connection) {
        auto host = weakHost.lock();
        auto current = weakListener.lock();
        // A connection from a listener that has since been replaced or stopped is closed rather
        // than served.
        if (host && current && host->listener_ == current) {
            host->accept(std::move(connection));
        } else {
            connection->cancel();
        }
    });
    listener->setStateHandler([weakHost, weakListener](const MobileMeterTransportState& state) {
        auto host = weakHost.lock();
        auto current = weakListener.lock();
        if (host && current && host->listener_ == current) host->listenerEvent(current, state);
    });
    listener->setAdvertisementHandler([weakHost, weakListener](const MobileMeterAdvertisement& advertisement) {
        auto host = weakHost.lock();
        auto current = weakListener.lock();
        if (!host || !current || host->listener_ != current || host->advertisement_ == advertisement) return;
        host->advertisement_ = advertisement;
        host->notifyStatus();
    });

    // Set before starting, since the handlers ignore a listener that is not the current one.
    listener_ = listener;
    if (startListener_) {
        startListener_(*listener);
    } else {
        listener->start();
    }
    notifyStatus();
}

void MobileMeterHost::listenerEvent(const std::shared_ptr<MobileMeterListener>& listener,
                                    const MobileMeterTransportState& state) {
    switch (state.kind) {
        case StateKind::failed:
            logFailure(state.error);
            // Dropped before cancel(), so the `cancelled` state that follows no longer matches the
            // current listener and is not handled as a second loss. The caller's own pointer keeps
            // the listener alive meanwhile.
            listener_ = nullptr;
            advertisement_.reset();
            listener->cancel();
            scheduleListenerRetry();
            notifyStatus();
            break;
        case StateKind::ready: listenerRetrySeconds_ = firstRetrySeconds; break;
        // Gets here only while the listener is still current, so not after stop() or a handled
        // failure; it is retried like a failure, but without a log line.
        case StateKind::cancelled:
            listener_ = nullptr;
            advertisement_.reset();
            scheduleListenerRetry();
            notifyStatus();
            break;
        case StateKind::setup:
        case StateKind::waiting: break;
    }
}

void MobileMeterHost::scheduleListenerRetry() {
    if (!isEnabled() || listenerRetry_.active()) return;
    const int delay = listenerRetrySeconds_;
    // The doubled delay is kept for the next failure: after a wait of 4 it is min(8, 8) = 8, and
    // after 8 it is min(16, 8) = 8. Only a ready listener or stop() resets it.
    listenerRetrySeconds_ = std::min(2 * delay, longestRetrySeconds);
    listenerRetry_ = loop_.runAfter(delay, [weak = weak_from_this()] {
        auto host = weak.lock();
        if (!host) return;
        // Cleared first, so that if this attempt fails too, the check for an active retry lets the
        // next one be scheduled.
        host->listenerRetry_ = Cancellable();
        if (host->isEnabled() && !host->listener_) host->startNetwork();
    });
}

// MARK: - Peers

void MobileMeterHost::accept(std::shared_ptr<MobileMeterConnection> connection) {
    // Peers that are not ready yet count as well: with eight in the map, a ninth connection is
    // closed at once.
    if (peers_.size() >= maximumPeers) {
        connection->cancel();
        return;
    }
    auto peer = std::make_shared<Peer>();
    // Ids are not reused, so a late callback for a removed peer cannot reach a newer one.
    peer->id = nextPeerId_++;
    peer->connection = std::move(connection);
    peers_.emplace(peer->id, peer);
    peer->connection->setStateHandler([weak = weak_from_this(), id = peer->id](const MobileMeterTransportState& state) {
        if (auto host = weak.lock()) host->connectionEvent(id, state);
    });
    peer->connection->start();
}

void MobileMeterHost::connectionEvent(std::uint64_t id, const MobileMeterTransportState& state) {
    const auto found = peers_.find(id);
    if (found == peers_.end()) return;
    auto peer = found->second;
    switch (state.kind) {
        case StateKind::failed:
        case StateKind::cancelled: removePeer(id); break;
        case StateKind::ready:
            // A repeated `ready` must not start a second one-byte wait or send an extra frame.
            if (peer->isReady) break;
            peer->isReady = true;
            watchForPeerClosure(peer);
            if (networkTimer_.active()) {
                // Already serving others: this one gets the current frame at once,
                // without touching the shared heartbeat bookkeeping.
                if (auto line = lineFor(frame(), loop_.now())) send(*line, peer);
            } else {
                startNetworkPublishing();
            }
            break;
        case StateKind::setup:
        case StateKind::waiting: break;
    }
}

void MobileMeterHost::watchForPeerClosure(const std::shared_ptr<Peer>& peer) {
    // Peers never send anything; a byte, the end of the stream or an error
    // all end the connection.
    peer->connection->receiveOneByte([weak = weak_from_this(), id = peer->id] {
        if (auto host = weak.lock()) host->removePeer(id);
    });
}

// May be called more than once for the same peer, for instance by a failed send and then by its
// `cancelled` state; the later calls find no entry.
void MobileMeterHost::removePeer(std::uint64_t id) {
    const auto found = peers_.find(id);
    if (found == peers_.end()) return;
    auto peer = found->second;
    peers_.erase(found);
    peer->connection->cancel();
    // Counted after the erase. A peer that never became ready has no part in keeping the timer
    // going.
    if (peer->isReady && readyPeerCount() == 0) stopNetworkPublishing();
}

// MARK: - Publishing

void MobileMeterHost::startNetworkPublishing() {
    networkTimer_ = loop_.repeatEvery(heartbeatTimerInterval, [weak = weak_from_this()] {
        auto host = weak.lock();
        if (!host) return;
        // Measured from the last send, not the last tick: with ticks each quarter second and a
        // send at 10.1, the tick at 11.0 is too early and the one at 11.25 sends.
        if (!host->lastNetworkSend_ || host->loop_.now() - *host->lastNetworkSend_ >= heartbeatAfter) {
            host->publishNetworkFrame();
        }
    });
    publishNetworkFrame();
}

void MobileMeterHost::stopNetworkPublishing() {
    networkTimer_.cancel();
    // Forgotten so that the next first peer gets a frame at once, even an unchanged one.
    lastNetworkFrame_.reset();
    lastNetworkSend_.reset();
}

void MobileMeterHost::publishNetworkFrame() {
    const double now = loop_.now();

    // Collected first, because removePeer() erases from the map being walked.
    std::vector<std::uint64_t> stalled;
    for (const auto& [id, peer] : peers_) {
        if (peer->sendStartedAt && now - *peer->sendStartedAt >= stalledSendSeconds) stalled.push_back(id);
    }
    for (auto id : stalled) removePeer(id);

    std::vector<std::shared_ptr<Peer>> ready;
    for (const auto& [id, peer] : peers_) {
        if (peer->isReady) ready.push_back(peer);
    }
    // Dropping stalled peers may have removed the last ready one, which has also stopped the
    // timer.
    if (ready.empty()) return;

    auto current = frame();
    if (lastNetworkFrame_ && *lastNetworkFrame_ == current && lastNetworkSend_ &&
        now - *lastNetworkSend_ < heartbeatAfter) {
        return;
    }
    auto line = lineFor(current, now);
    // Nothing is recorded when encoding fails, so the next tick or meter change tries again.
    if (!line) return;
    lastNetworkFrame_ = std::move(current);
    lastNetworkSend_ = now;
    for (const auto& peer : ready) send(*line, peer);
}

void MobileMeterHost::send(const MobileMeterLine& line, const std::shared_ptr<Peer>& peer) {
    // A set start time means a send is in flight. Replacing the waiting line leaves that time
    // alone, so newer frames do not extend a stalled peer's limit.
    if (peer->sendStartedAt) {
        // Frames are snapshots: only the newest waiting line matters.
        peer->pending = line;
        return;
    }
    peer->sendStartedAt = loop_.now();
    peer->connection->send(line, [weak = weak_from_this(), id = peer->id](const std::optional<std::string>& error) {
        if (auto host = weak.lock()) host->sendCompleted(id, error);
    });
}

void MobileMeterHost::sendCompleted(std::uint64_t id, const std::optional<std::string>& error) {
    const auto found = peers_.find(id);
    if (found == peers_.end()) return;
    if (error) {
        removePeer(id);
        return;
    }
    auto peer = found->second;
    // Cleared before the waiting line is sent; otherwise send() would only queue it again. That
    // send then gets its own start time.
    peer->sendStartedAt.reset();
    if (auto pending = std::exchange(peer->pending, nullptr)) send(pending, peer);
}

// MARK: - Helpers

MobileMeterFrame MobileMeterHost::frame() const { return currentFrame_ ? currentFrame_() : MobileMeterFrame(); }

std::optional<MobileMeterLine> MobileMeterHost::lineFor(const MobileMeterFrame& frame, double now) const {
    // Time is counted from the host's creation, not from the peer's arrival: created at 100.0, a
    // line made at 103.5 carries 3.5 for everyone, and restarting the listener does not reset it.
    auto line = frame.encodedLine(now - streamStartedAt_);
    if (!line) return std::nullopt;
    return std::make_shared<const std::string>(std::move(*line));
}

void MobileMeterHost::notifyStatus() const {
    if (statusChanged) statusChanged();
}

void MobileMeterHost::logFailure(const std::string& error) const {
    const std::string line = "Mobile meter hosting failed: " + error;
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

}  // namespace peakwell
