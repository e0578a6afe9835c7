#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell {

// Shares the meters with companion apps on the local network. While sharing
// is on it listens on a port the system chooses, advertises itself as
// "Peakwell" / "_peakwell._tcp", accepts up to eight peers and streams one
// frame line to every ready peer whenever the meters change, and the
// unchanged frame again after a second of silence. A slow peer has at most
// one send in flight and one (the newest) line waiting; a peer that stalls
// for 3 s, errs, closes or sends anything is dropped. A listener that cannot
// be made or fails is retried after 1, 2, 4, 8, 8 ... seconds. A listener
// that is not advertised (no DNS-SD daemon) keeps serving; the host only
// notes why, for the user to see.
//
// Everything happens on the main loop's thread. Create with create(); the
// loop and the settings store must outlive the host.
class MobileMeterHost : public std::enable_shared_from_this<MobileMeterHost> {
public:
    using FrameProvider = std::function<MobileMeterFrame()>;
    using StartListener = std::function<void(MobileMeterListener&)>;
    using Log = std::function<void(const std::string& line)>;

    static constexpr const char* sharingKey = settings_keys::sharesMobileMeters.key;
    static constexpr const char* serviceName = "Peakwell";
    static constexpr std::size_t maximumPeers = 8;
    static constexpr int firstRetrySeconds = 1;
    static constexpr int longestRetrySeconds = 8;
    static constexpr double heartbeatTimerInterval = 0.25;
    static constexpr double heartbeatAfter = 1.0;
    static constexpr double stalledSendSeconds = 3.0;

    // `transport` makes the listeners (by default the program's own: TCP on
    // every interface, advertised through DNS-SD). `currentFrame` is asked
    // whenever a line is to be written (an empty frame when none is given).
    // `startListener` starts a newly configured listener (by default:
    // start()). `log` receives the host's single kind of log line (by
    // default: standard error).
    static std::shared_ptr<MobileMeterHost> create(MainLoop& loop, SettingsStore& settings,
                                                   std::shared_ptr<MobileMeterTransport> transport,
                                                   FrameProvider currentFrame, StartListener startListener = {},
                                                   Log log = {});
    ~MobileMeterHost();
    MobileMeterHost(const MobileMeterHost&) = delete;
    MobileMeterHost& operator=(const MobileMeterHost&) = delete;

    // Whether sharing is switched on (read from the settings each time).
    bool isEnabled() const;
    // Starts the network if sharing is on and nothing runs or waits yet.
    void startIfEnabled();
    // Switches sharing and stores the choice; starts or stops accordingly.
    void toggle();
    // Stops everything: retry, publishing, listener and every peer.
    void stop();
    // Publishes at once while any peer is being served.
    void meterStateDidChange();

    // What the host is doing, for diagnostics and tests.
    struct PeerStatus {
        std::string endpoint;
        bool isReady = false;
        std::optional<double> sendStartedAt;
        bool hasPending = false;
    };
    double streamStartedAt() const { return streamStartedAt_; }
    bool isListening() const { return listener_ != nullptr; }
    std::optional<std::uint16_t> listeningPort() const;
    bool isRetryPending() const { return listenerRetry_.active(); }
    int nextRetrySeconds() const { return listenerRetrySeconds_; }
    bool isPublishing() const { return networkTimer_.active(); }
    std::size_t peerCount() const { return peers_.size(); }
    std::size_t readyPeerCount() const;
    std::vector<PeerStatus> peerStatuses() const;
    // What the local network is told about the current listener; nothing
    // while there is no listener or nothing has been heard of it yet.
    const std::optional<MobileMeterAdvertisement>& advertisement() const { return advertisement_; }

    // Called on the loop after anything of the above that the user sees may
    // have changed: listening or not, the port, the advertisement.
    std::function<void()> statusChanged;

private:
    struct Peer {
        std::uint64_t id = 0;
        std::shared_ptr<MobileMeterConnection> connection;
        bool isReady = false;
        std::optional<double> sendStartedAt;
        MobileMeterLine pending;
    };

    MobileMeterHost(MainLoop& loop, SettingsStore& settings, std::shared_ptr<MobileMeterTransport> transport,
                    FrameProvider currentFrame, StartListener startListener, Log log);

    void startNetwork();
    void listenerEvent(const std::shared_ptr<MobileMeterListener>& listener, const MobileMeterTransportState& state);
    void scheduleListenerRetry();
    void accept(std::shared_ptr<MobileMeterConnection> connection);
    void connectionEvent(std::uint64_t id, const MobileMeterTransportState& state);
    void removePeer(std::uint64_t id);
    void startNetworkPublishing();
    void stopNetworkPublishing();
    void publishNetworkFrame();
    void send(const MobileMeterLine& line, const std::shared_ptr<Peer>& peer);
    void sendCompleted(std::uint64_t id, const std::optional<std::string>& error);
    void watchForPeerClosure(const std::shared_ptr<Peer>& peer);
    MobileMeterFrame frame() const;
    std::optional<MobileMeterLine> lineFor(const MobileMeterFrame& frame, double now) const;
    void logFailure(const std::string& error) const;
    void notifyStatus() const;

    MainLoop& loop_;
    SettingsStore& settings_;
    std::shared_ptr<MobileMeterTransport> transport_;
    StartListener startListener_;
    FrameProvider currentFrame_;
    Log log_;
    double streamStartedAt_;
    std::shared_ptr<MobileMeterListener> listener_;
    std::optional<MobileMeterAdvertisement> advertisement_;
    Cancellable listenerRetry_;
    int listenerRetrySeconds_ = firstRetrySeconds;
    std::map<std::uint64_t, std::shared_ptr<Peer>> peers_;
    std::uint64_t nextPeerId_ = 1;
    Cancellable networkTimer_;
    std::optional<MobileMeterFrame> lastNetworkFrame_;
    std::optional<double> lastNetworkSend_;
};

}  // namespace peakwell
